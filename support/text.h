// Text helpers shared by the readers of every kind of file.
#pragma once

#include <cstdint>  // int32_t

// Trims bytes 1..32 from the front and everything outside 33..127 from the back, in place;
// returns the new length, 0 for a blank text.
int32_t TrimBlanks(char* text);

// A letter in lower case in the ASCII range only: the bytes above it belong to a code page this
// code does not know, and stay as they are; so does every other byte.
inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
