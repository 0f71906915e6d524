// Small geometric helpers of the shape tests, on device coordinates.
#pragma once

#include <cstdint>  // int32_t

#include "support/rects.h"

// Whether (x, y) lies between the rectangle's sides, edges included, whichever side of each
// pair is the larger.
bool PointInRect(const RECT& rect, int32_t x, int32_t y);

int32_t MinOf4(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t MaxOf4(int32_t a, int32_t b, int32_t c, int32_t d);

// The rectangle with the two corners, top holding the larger y.
void RectFromCorners(RECT& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Whether the candidate covers strictly more than 0.65 of the bounds in width and in height.
bool FrameCoverCheck(const RECT& bounds, const RECT& candidate);

// The share a/b, or a NaN when it is not finite (b zero): a share that is not finite must
// fail every comparison, "less than" and "more than" alike.
double Share(double a, double b);

// |a - b| without overflow: device coordinates span the whole 32-bit range.
double Distance(int32_t a, int32_t b);
