// The words a window shows for the file a batch is converting: "2 of 5: run2.ps".
#pragma once

#include <cstdint>  // int32_t
#include <string>

// File `unit` of `units`, counted as the batch counts them (1-based; each page of a source of
// several pages is one), named `name` as its log block names it.
std::string FileInProgressText(int32_t unit, int32_t units, const char* name);
