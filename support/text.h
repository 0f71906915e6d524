// Text helpers shared by the readers of every kind of file.
#pragma once

#include <cstdint>  // int32_t

// Trims bytes 1..32 from the front and everything outside 33..127 from the back, in place;
// returns the new length, 0 for a blank text.
int32_t TrimBlanks(char* text);
