// The rules by which a reader turns the drawn elements of a plot into curves.
#pragma once

#include <cstdint>  // int32_t
#include <vector>

#include "tools/plot.h"  // Truth, Curve, Point

namespace gsasplot {

// A run of crosses or a polyline keeps one X direction; the first step that is not zero sets
// it, in device units. Returns true when the step to x turns back against it.
class RunDirection {
public:
    bool TurnsBack(int32_t x) const;
    void Take(int32_t x);
    void Restart() { count = 0; }

private:
    int count = 0;
    int32_t previous = 0;
    int32_t firstStep = 0;
};

// The X direction of a finished curve, from the first step that is not zero.
Direction DirectionOf(const std::vector<Point>& points);

// A curve of the given category with its direction and top filled in.
Curve MakeCurve(Category category, std::vector<Point> points);

// Lowest point more than half a percent of the frame height below zero: a difference-type
// curve (PLOT for crosses, DIF for polylines).
bool BelowZero(const Curve& curve, const Truth& truth);

// Files a page's readable polylines (THE) and its level lines strictly inside the frame's height
// (ZLINE), each in drawing order, into the truth, once its observed points are in it. Each is
// kept when it spans three quarters of the reach (Truth), a zero line strictly more. Where a
// kept polyline is drawn around a zero line (points on both sides of it, the middle of its
// points within 2 % of the frame's height of it) that one is DIF and every other THE; where
// none is, a polyline below zero is DIF.
void FileDrawnCurves(Truth& truth, const std::vector<Curve>& polylines,
                     const std::vector<Curve>& levels);

// Drops the curves a reader refuses because an earlier curve of the same category reached the
// same top; `rotated_notes` marks the AUX curves that come from rotated notes, which a reader
// collects after all plain ones. Then sets the common direction.
void Settle(Truth& truth, const std::vector<bool>& rotated_notes);

}  // namespace gsasplot
