// Number text. The digits come from std::to_chars, which rounds the exact binary value
// correctly and is the C++ library's own code on every platform, unlike printf's "%g".
#include "support/number_text.h"

#include <charconv>  // to_chars
#include <cmath>     // isnan, isinf, frexp, ldexp
#include <cstring>   // memcpy

namespace {

constexpr int kDigits = 6;

// The significant digits and the decimal exponent of a positive finite value.
// Digits are copied eight bytes at a time, from any of the six on; the bytes after the sixth
// are room for that copy (every text and its copy fit in kNumberTextSize bytes).
constexpr int kCopyBytes = 8;

struct Decimal {
    char digits[kDigits + kCopyBytes];  // ASCII, the first one not '0'; then room
    int exponent;                       // the power of ten of the first digit
};

// Reads "d.ddd...e+XX" as written by to_chars in scientific form.
int ScientificExponent(const char* text, const char* end) {
    const char* e = text;
    while (*e != 'e') {
        ++e;
    }
    const bool negative = e[1] == '-';
    int value = 0;
    for (const char* p = e + 2; p < end; ++p) {
        value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

// True when `value` is exactly digits7 x 10^exponent, digits7 being a seven-digit integer
// ending in 5, that is when the value lies exactly halfway between two six-digit decimals.
// Compares odd parts and powers of two, both exact in integers.
bool IsExactTie(double value, uint64_t digits7, int exponent) {
    int binaryExponent = 0;
    const double fraction = std::frexp(value, &binaryExponent);
    // The 53-bit significand as an integer: value = significand x 2^power.
    uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int power = binaryExponent - 53;
    while ((significand & 1) == 0) {
        significand >>= 1;
        ++power;
    }
    // digits7 ends in 5, so it is odd: the odd part of the tie is digits7 x 5^exponent
    // and its power of two is the exponent itself.
    uint64_t odd = digits7;
    constexpr uint64_t kLimit = uint64_t{1} << 53;  // no odd part of a double reaches it
    for (int i = 0; i < exponent; ++i) {
        if (odd >= kLimit) {
            return false;
        }
        odd *= 5;
    }
    for (int i = 0; i > exponent; --i) {
        if (odd % 5 != 0) {
            return false;  // a tenth-power denominator with a factor 5 is no binary fraction
        }
        odd /= 5;
    }
    return odd == significand && power == exponent;
}

// The first six digits and the exponent of a text "d.ddddd...e+XX" that to_chars wrote in
// scientific form with at least six significant digits.
Decimal LeadingDigits(const char* text, const char* end) {
    Decimal d{};
    d.digits[0] = text[0];
    std::memcpy(d.digits + 1, text + 2, kDigits - 1);
    d.exponent = ScientificExponent(text, end);
    return d;
}

// Adds one unit in the sixth digit; a carry out of the first digit makes 100000 of the next
// power of ten.
void RoundUp(Decimal& d) {
    for (int i = kDigits - 1; i >= 0; --i) {
        if (d.digits[i] != '9') {
            ++d.digits[i];
            return;
        }
        d.digits[i] = '0';
    }
    d.digits[0] = '1';
    ++d.exponent;
}

// The six digits by way of to_chars' text: any positive finite value.
Decimal SixDigitsFromText(double value) {
    // Seven correctly rounded digits decide the sixth unless the seventh is 5: then the value
    // may lie below, on or above the halfway point, which only the exact value tells.
    char text[40];
    const char* end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, kDigits).ptr;
    Decimal d = LeadingDigits(text, end);
    const char seventh = text[kDigits + 1];
    if (seventh > '5') {
        RoundUp(d);
    } else if (seventh == '5') {
        uint64_t digits7 = static_cast<uint64_t>(text[0] - '0');
        for (int i = 2; i <= kDigits + 1; ++i) {
            digits7 = digits7 * 10 + static_cast<uint64_t>(text[i] - '0');
        }
        if (IsExactTie(value, digits7, d.exponent - kDigits)) {
            RoundUp(d);  // away from zero
        } else {
            // Not a tie, so to_chars' own rounding to six digits is the one wanted.
            end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific,
                                kDigits - 1)
                      .ptr;
            d = LeadingDigits(text, end);
        }
    }
    return d;
}

// 5^k for k = 0 to 27, the largest power of five below 2^64 / 2^2.
constexpr int kMaxFivePower = 27;
struct FivePowers {
    uint64_t of[kMaxFivePower + 1];
};
constexpr FivePowers MakeFivePowers() {
    FivePowers p{};
    p.of[0] = 1;
    for (int k = 1; k <= kMaxFivePower; ++k) {
        p.of[k] = 5 * p.of[k - 1];
    }
    return p;
}
constexpr FivePowers kFive = MakeFivePowers();
inline uint64_t FivePower(int k) {
    return kFive.of[k];
}

// The two digits of 0 to 99, for writing a number two digits at a time.
struct DigitPairs {
    char of[200];
};
constexpr DigitPairs MakeDigitPairs() {
    DigitPairs p{};
    for (int i = 0; i < 100; ++i) {
        p.of[2 * i] = static_cast<char>('0' + i / 10);
        p.of[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return p;
}
constexpr DigitPairs kPairs = MakeDigitPairs();

// The 128-bit product of two 64-bit integers, from 32-bit halves so that every target has it.
struct Wide {
    uint64_t high, low;
};
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Product;  // one multiplication where the target has it
Wide Multiply(uint64_t a, uint64_t b) {
    const Product p = static_cast<Product>(a) * b;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
}
#else
Wide Multiply(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
    const uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
    const uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xffffffffu)};
}
#endif

// The value significand x 2^power scaled by 10^scale, cut to an integer: `whole` is the
// integer part and `roundUp` says whether the part cut off is one half or more, both exact.
// 0 when the scale lies outside what 64-bit integers hold exactly here.
int ScaledWhole(uint64_t significand, int power, int scale, uint64_t& whole, bool& roundUp) {
    if (scale >= 0) {
        // significand x 5^scale x 2^(power + scale): the product is exact in 128 bits, and
        // the shift leaves the integer part, the first bit shifted out being the half.
        const int shift = -(power + scale);
        if (scale > kMaxFivePower || shift <= 0 || shift > 127) {
            return 0;
        }
        const Wide p = Multiply(significand, FivePower(scale));
        if (shift >= 64) {
            whole = shift == 64 ? p.high : p.high >> (shift - 64);
            roundUp = shift == 64 ? (p.low >> 63) != 0 : ((p.high >> (shift - 65)) & 1) != 0;
        } else {
            whole = (p.low >> shift) | (p.high << (64 - shift));
            roundUp = ((p.low >> (shift - 1)) & 1) != 0;
            if ((p.high >> shift) != 0) {
                return 0;  // no six-digit integer part
            }
        }
        return 1;
    }
    // significand / (10^-scale x 2^-power): an integer division with its remainder.
    const int tens = -scale;
    if (power >= 0 || -power > 63 || tens > kMaxFivePower) {
        return 0;
    }
    const uint64_t fives = FivePower(tens);
    const int twos = tens - power;  // the denominator is 5^tens x 2^twos
    if (twos > 63 || fives > (~uint64_t{0} >> twos)) {
        return 0;
    }
    const uint64_t denominator = fives << twos;
    whole = significand / denominator;
    const uint64_t rest = significand % denominator;
    roundUp = rest >= denominator - rest;  // rest >= denominator / 2, without overflow
    return 1;
}

// The six digits by integer arithmetic alone, for normal values from about 10^-22 to 2^53,
// which holds the numbers of any plot; 0 outside that range.
int SixDigitsByIntegers(double value, Decimal& d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    if (biased == 0) {
        return 0;  // subnormal: left to the general path
    }
    const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int power = biased - 1075;   // value = significand x 2^power
    const int binary = biased - 1023;  // value lies in [2^binary, 2^(binary + 1))
    // floor(binary x log10 2) (78913 / 2^18 is log10 2 to better than 10^-6): the decimal
    // exponent of the value or one less, so that the value scaled to six digits before the
    // point at this exponent has six or seven.
    int exponent = binary >= 0 ? (binary * 78913) >> 18 : -((-binary * 78913 + 262143) >> 18);
    uint64_t whole = 0;
    bool roundUp = false;
    if (!ScaledWhole(significand, power, kDigits - 1 - exponent, whole, roundUp)) {
        return 0;
    }
    constexpr uint64_t kLow = 100000, kHigh = 1000000;
    if (whole >= kHigh) {
        // Seven digits: the exponent is one more, and the seventh digit alone decides the
        // rounding, since the part already cut off is less than one unit of it.
        roundUp = whole % 10 >= 5;
        whole /= 10;
        ++exponent;
    }
    if (whole < kLow || whole >= kHigh) {
        return 0;  // not reached: the estimate is never off by more
    }
    if (roundUp) {
        ++whole;  // an exact half rounds away from zero too
        if (whole == kHigh) {
            whole = kLow;
            ++exponent;
        }
    }
    uint32_t rest = static_cast<uint32_t>(whole);
    for (int i = kDigits - 2; i >= 0; i -= 2) {
        const char* pair = kPairs.of + 2 * (rest % 100);
        d.digits[i] = pair[0];
        d.digits[i + 1] = pair[1];
        rest /= 100;
    }
    d.exponent = exponent;
    return 1;
}

Decimal SixDigits(double value) {
    Decimal d{};
    if (SixDigitsByIntegers(value, d)) {
        return d;
    }
    return SixDigitsFromText(value);
}

char* Put(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

// At most six digits, copied as eight: the bytes past the n-th are written over or past the
// end of the text.
char* PutDigits(char* out, const char* digits, int n) {
    std::memcpy(out, digits, kCopyBytes);
    return out + n;
}

char* PutExponent(char* out, int exponent) {
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 324
    *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

// The general format of the rounded digits: exponent notation below 10^-4 and from 10^6 on.
char* PutDecimal(char* out, const Decimal& d) {
    int used = kDigits;  // significant digits left once trailing zeros go
    while (used > 1 && d.digits[used - 1] == '0') {
        --used;
    }
    if (d.exponent < -4 || d.exponent >= kDigits) {
        *out++ = d.digits[0];
        if (used > 1) {
            *out++ = '.';
            out = PutDigits(out, d.digits + 1, used - 1);
        }
        return PutExponent(out, d.exponent);
    }
    if (d.exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > d.exponent; --i) {
            *out++ = '0';
        }
        return PutDigits(out, d.digits, used);
    }
    const int whole = d.exponent + 1;  // at most all six digits
    out = PutDigits(out, d.digits, whole);
    if (used > whole) {
        *out++ = '.';
        out = PutDigits(out, d.digits + whole, used - whole);
    }
    return out;
}

}  // namespace

int FormatInt(int32_t value, char* out) {
    char* end = std::to_chars(out, out + kNumberTextSize - 1, value).ptr;
    *end = '\0';
    return static_cast<int>(end - out);
}

int FormatReal(double value, char* out) {
    char* p = out;
    if (std::isnan(value)) {
        p = Put(p, "nan");
    } else if (value == 0) {
        p = Put(p, "0");  // also the negative zero
    } else {
        if (value < 0) {
            *p++ = '-';
            value = -value;
        }
        p = std::isinf(value) ? Put(p, "inf") : PutDecimal(p, SixDigits(value));
    }
    *p = '\0';
    return static_cast<int>(p - out);
}
