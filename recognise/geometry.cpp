// Small geometric helpers of the shape tests.
#include "recognise/geometry.h"

#include <algorithm>  // min, max
#include <cmath>      // isfinite, fabs
#include <limits>     // quiet_NaN

namespace {

// The shares of the frame a candidate must exceed to be the plot frame rather than a legend.
constexpr double kFrameCover = 0.65;

}  // namespace

bool PointInRect(const RECT& rect, int32_t x, int32_t y) {
    const int32_t xLow = std::min(rect.left, rect.right);
    const int32_t xHigh = std::max(rect.left, rect.right);
    const int32_t yLow = std::min(rect.top, rect.bottom);
    const int32_t yHigh = std::max(rect.top, rect.bottom);
    return xLow <= x && x <= xHigh && yLow <= y && y <= yHigh;
}

int32_t MinOf4(int32_t a, int32_t b, int32_t c, int32_t d) {
    return std::min(std::min(a, b), std::min(c, d));
}

int32_t MaxOf4(int32_t a, int32_t b, int32_t c, int32_t d) {
    return std::max(std::max(a, b), std::max(c, d));
}

void RectFromCorners(RECT& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    rect.left = std::min(x1, x2);
    rect.right = std::max(x1, x2);
    rect.top = std::max(y1, y2);
    rect.bottom = std::min(y1, y2);
}

bool FrameCoverCheck(const RECT& bounds, const RECT& candidate) {
    // Signed spans: a candidate or bounds given the wrong way round covers nothing.
    const double width = static_cast<double>(candidate.right) - candidate.left;
    const double height = static_cast<double>(candidate.top) - candidate.bottom;
    const double boundsWidth = static_cast<double>(bounds.right) - bounds.left;
    const double boundsHeight = static_cast<double>(bounds.top) - bounds.bottom;
    return Share(width, boundsWidth) > kFrameCover && Share(height, boundsHeight) > kFrameCover;
}

double Share(double a, double b) {
    const double share = a / b;
    return std::isfinite(share) ? share : std::numeric_limits<double>::quiet_NaN();
}

double Distance(int32_t a, int32_t b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b));
}
