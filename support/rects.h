// The rectangles of device space (RECT) and of data space (dRECT).
//
// The core's RECT is its own type: a file that includes <windows.h> must not include this one.
#pragma once

#include <cstdint>  // int32_t

// Device units; device y grows upwards, so top holds the larger y.
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Data units: l the smallest X, r the largest, b the smallest Y, t the largest.
struct dRECT {
    double l;
    double r;
    double b;
    double t;
};
