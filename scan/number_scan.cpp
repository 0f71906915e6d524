// The decimal real scanner shared by the line classifier and the curve-file reader.
#include "scan/number_scan.h"

#include <cfloat>        // FLT_EVAL_METHOD
#include <charconv>      // from_chars: the correctly rounded double of a decimal text, no locale
#include <cmath>         // HUGE_VAL
#include <cstdint>       // uint64_t
#include <system_error>  // errc

namespace {

// Saturates an exponent far past any double's range (about 10^±324), where the conversion
// is out of range whatever the mantissa.
constexpr long kExponentCap = 1000000;

// The power of ten just above the leading digit of a mantissa [p, end) with an exponent:
// positive for a value of 1 or more, far negative for a tiny one. Tells an overflow from an
// underflow when the conversion is out of range, where the two lie hundreds of powers of ten
// apart.
long Magnitude(const char* p, const char* end, long exponent) {
    while (p < end && *p == '0') {
        ++p;
    }
    long integerDigits = 0;
    for (; p < end && *p != '.'; ++p) {
        ++integerDigits;
    }
    if (integerDigits > 0) {
        return integerDigits + exponent;
    }
    long zeros = 0;
    for (p = p < end ? p + 1 : p; p < end && *p == '0'; ++p) {
        ++zeros;
    }
    return exponent - zeros;
}

// Every integer up to 2^53 and every power of ten up to 10^22 is exact in a double, so one
// multiplication or division of the two is the correctly rounded value of the text, as
// from_chars would give it. Where the compiler evaluates doubles in a wider type (the x87
// unit), that one operation would round twice, so the shortcut is left out there.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kExactShortcut = true;
#else
constexpr bool kExactShortcut = false;
#endif
constexpr uint64_t kExactIntegerLimit = uint64_t{1} << 53;
constexpr int kExactPowerLimit = 22;
constexpr double kPowersOfTen[kExactPowerLimit + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

int ExactDecimal(uint64_t digits, long power, double& out) {
    if (!kExactShortcut || digits > kExactIntegerLimit || power > kExactPowerLimit ||
        power < -kExactPowerLimit) {
        return 0;
    }
    const double d = static_cast<double>(digits);
    out = power >= 0 ? d * kPowersOfTen[power] : d / kPowersOfTen[-power];
    return 1;
}

int ScanReal(const char* text, const char* end, bool exponent, double& out) {
    const char* p = text;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
    }
    const char* mantissa = p;
    // The digits as an integer while it stays below the exact limit, and how many of them
    // stand after the point; the integer part and the fraction are read by a loop each.
    uint64_t value = 0;
    long fraction = 0;
    bool exact = true;
    int digits = 0;
    for (; p < end && IsDigit(*p); ++p, ++digits) {
        if (value < kExactIntegerLimit) {
            value = value * 10 + static_cast<uint64_t>(*p - '0');
        } else {
            exact = false;
        }
    }
    if (p < end && *p == '.') {
        for (++p; p < end && IsDigit(*p); ++p, ++digits) {
            if (value < kExactIntegerLimit) {
                value = value * 10 + static_cast<uint64_t>(*p - '0');
                ++fraction;
            } else {
                exact = false;
            }
        }
    }
    if (digits == 0) {
        return 0;
    }
    const char* mantissaEnd = p;
    long power = 0;
    if (exponent && p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool powerNegative = q < end && *q == '-';
        if (q < end && (*q == '+' || *q == '-')) {
            ++q;
        }
        if (q < end && IsDigit(*q)) {  // an "e" without digits is no part of the number
            for (; q < end && IsDigit(*q); ++q) {
                if (power < kExponentCap) {
                    power = power * 10 + (*q - '0');
                }
            }
            power = powerNegative ? -power : power;
            p = q;
        }
    }
    // The sign is left out: from_chars takes a "-" but no "+".
    double magnitude = 0.0;
    const bool shortcut = exact && ExactDecimal(value, power - fraction, magnitude);
    if (!shortcut && std::from_chars(mantissa, p, magnitude).ec == std::errc::result_out_of_range) {
        magnitude = Magnitude(mantissa, mantissaEnd, power) > 0 ? HUGE_VAL : 0.0;
    }
    out = negative ? -magnitude : magnitude;
    return static_cast<int>(p - text);
}
