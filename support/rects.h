// The rectangles of device space (RECT) and of data space (DataRect).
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

// Takes the point (x, y) into the extent of `points` points before it: the rectangle is the
// point itself for the first, and grows to hold each one after it.
inline void ExtendRect(RECT& rect, int32_t points, int32_t x, int32_t y) {
    if (points == 0) {
        rect.left = rect.right = x;
        rect.bottom = rect.top = y;
        return;
    }
    rect.left = x < rect.left ? x : rect.left;
    rect.right = x > rect.right ? x : rect.right;
    rect.bottom = y < rect.bottom ? y : rect.bottom;
    rect.top = y > rect.top ? y : rect.top;
}

// Data units: l the smallest X, r the largest, b the smallest Y, t the largest.
struct DataRect {
    double l;
    double r;
    double b;
    double t;
};
