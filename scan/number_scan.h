// The decimal real at the start of a text, read without the locale, and the digit test.
#pragma once

#include <cstdint>  // uint64_t

// An ASCII decimal digit, whatever the locale.
inline bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// Reads the longest prefix of [text, end) that is a decimal real: an optional sign, digits with
// at most one point among or after them and at least one digit, then, when `exponent` is set,
// an optional exponent ("e" or "E", an optional sign, digits). Returns the number of bytes
// read; 0 when no number starts there, and `out` is then untouched. A value too large for a
// double becomes an infinity of its sign, one too small a zero of its sign, as the C library's
// conversion does.
int ScanReal(const char* text, const char* end, bool exponent, double& out);

// The value of digits x 10^power when one operation gives it exactly rounded (an integer up
// to 2^53 and a power of ten up to 10^22, on a machine that rounds each operation once): 1 and
// `out` set then, 0 otherwise.
int ExactDecimal(uint64_t digits, long power, double& out);
