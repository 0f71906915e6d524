// The decimal real scanner shared by the line classifier and the curve-file reader.
#include "scan/number_scan.h"

#include <charconv>      // from_chars: the correctly rounded double of a decimal text, no locale
#include <cmath>         // HUGE_VAL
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

}  // namespace

int ScanReal(const char* text, const char* end, bool exponent, double& out) {
    const char* p = text;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
    }
    const char* mantissa = p;
    int digits = 0;
    bool point = false;
    for (; p < end; ++p) {
        if (IsDigit(*p)) {
            ++digits;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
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
    if (std::from_chars(mantissa, p, magnitude).ec == std::errc::result_out_of_range) {
        magnitude = Magnitude(mantissa, mantissaEnd, power) > 0 ? HUGE_VAL : 0.0;
    }
    out = negative ? -magnitude : magnitude;
    return static_cast<int>(p - text);
}
