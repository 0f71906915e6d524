// Number text: decimal integers and the general format of reals with six significant digits,
// written by this program's own code so that every platform writes the same bytes.
#pragma once

#include <cstdint>  // int32_t

// The longest text ("-2147483648", "-2.22507e-308") and its terminating zero fit with room.
constexpr int kNumberTextSize = 32;

// Each writes the text and a terminating zero into `out` (kNumberTextSize bytes) and returns
// the length of the text.

// Decimal, "-" for negatives, no "+" and no padding.
int FormatInt(int32_t value, char* out);

// Six significant digits; an exact tie rounds away from zero (1234565 gives "1.23457e+006").
// Fixed notation for decimal exponents -4 to 5 ("0.0001", "123456"), otherwise exponent
// notation with a signed exponent of at least three digits ("1e-005", "1e+100"). Trailing zeros
// and a bare "." are dropped; either zero gives "0"; "nan", "inf" and "-inf" otherwise.
int FormatReal(double value, char* out);
