// Number text. The digits come from std::to_chars, which rounds the exact binary value
// correctly and is the C++ library's own code on every platform, unlike printf's "%g".
#include "support/number_text.h"

#include <charconv>  // to_chars
#include <cmath>     // isnan, isinf, frexp, ldexp
#include <cstring>   // memcpy

namespace {

constexpr int kDigits = 6;

// The significant digits and the decimal exponent of a positive finite value.
struct Decimal {
    char digits[kDigits];  // ASCII, the first one not '0'
    int exponent;          // the power of ten of the first digit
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
    Decimal d;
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

Decimal SixDigits(double value) {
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

char* Put(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

char* PutDigits(char* out, const char* digits, int n) {
    std::memcpy(out, digits, static_cast<std::size_t>(n));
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
