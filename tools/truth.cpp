/*
 * Turns drawn points into classified curves and derives their common X direction. MakeCurve fills
 * in a curve's direction and highest Y; FileDrawnCurves then sorts polylines and level lines into
 * the truth by their width, their place around a zero line and their depth below zero. It measures
 * widths against the observed points, so those have to be in the truth first. Settle belongs last,
 * because it drops repeated tops and sets the orientation from the curves present at that moment.
 */
#include "tools/truth.h"

#include <algorithm>  // min, max, min_element, max_element, any_of
#include <cstddef>    // size_t

namespace gsasplot {

// Only asks; Take records the step. While no step other than zero is recorded, the new step is
// compared with itself and so cannot turn back. In a fresh object that took 10, 10 and 12, a step
// to 11 does.
bool RunDirection::TurnsBack(int32_t x) const {
    if (count == 0) {
        return false;
    }
    const int64_t step = static_cast<int64_t>(x) - previous;
    const int64_t first = firstStep != 0 ? firstStep : step;
    return (step > 0 && first < 0) || (step < 0 && first > 0);
}

void RunDirection::Take(int32_t x) {
    if (count > 0 && firstStep == 0) {
        firstStep = x - previous;
    }
    previous = x;
    ++count;
}

Direction DirectionOf(const std::vector<Point>& points) {
    int first = 0;
    Direction direction = Direction::UNKNOWN;
    double last = points.empty() ? 0.0 : points[0].x;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = points[i].x - last;
        const int sign = d > 0 ? 1 : (d == 0 ? 0 : -1);
        // Steps of zero leave first at 0 until a real step comes: X 1, 1, 2 is INCREASING, 1, 2,
        // 2, 1 is MIXED, and equal X throughout stays UNKNOWN.
        if (first == 0) {
            first = sign;
            direction = sign > 0 ? Direction::INCREASING
                                 : (sign < 0 ? Direction::DECREASING : Direction::UNKNOWN);
        } else if (sign * first < 0) {
            return Direction::MIXED;
        }
        last = points[i].x;
    }
    return direction;
}

Curve MakeCurve(Category category, std::vector<Point> points) {
    Curve curve{category, std::move(points), Direction::UNKNOWN, -1.0};
    // Read from curve.points, as points has been moved from. A curve without points keeps UNKNOWN
    // and the top -1.
    curve.direction = DirectionOf(curve.points);
    if (!curve.points.empty()) {
        curve.top =
            std::max_element(curve.points.begin(), curve.points.end(), [](Point a, Point b) {
                return a.y < b.y;
            })->y;
    }
    return curve;
}

bool BelowZero(const Curve& curve, const Truth& truth) {
    // The curve must have at least one point, since the result of min_element is dereferenced.
    // With a frame height of 9000 the limit below is -45.
    const double lowest =
        std::min_element(curve.points.begin(), curve.points.end(), [](Point a, Point b) {
            return a.y < b.y;
        })->y;
    return lowest < -0.005 * (truth.top - truth.bottom);
}

namespace {

void XSpan(const Curve& curve, double& low, double& high) {
    low = high = curve.points.front().x;
    for (const Point& p : curve.points) {
        low = std::min(low, p.x);
        high = std::max(high, p.x);
    }
}

double Width(const Curve& curve) {
    double low = 0, high = 0;
    XSpan(curve, low, high);
    return high - low;
}

// What the curves of one kind are measured against (Truth): the frame's width without observed
// points; with them their span, or the widest curve of the kind where wider.
double Reach(const Truth& truth, const std::vector<Curve>& kind) {
    bool observed = false;
    double left = 0, right = 0;
    for (Category category : {Category::EXP, Category::PLOT}) {
        for (const Curve& curve : truth.of(category)) {
            double low = 0, high = 0;
            XSpan(curve, low, high);
            left = observed ? std::min(left, low) : low;
            right = observed ? std::max(right, high) : high;
            observed = true;
        }
    }
    if (!observed || right <= left) {
        return truth.right - truth.left;  // no observed points that span some X
    }
    double widest = 0;
    for (const Curve& curve : kind) {
        widest = std::max(widest, Width(curve));
    }
    return std::max(right - left, widest);
}

bool DrawnAround(const Curve& curve, double level, double band) {
    double lowest = curve.points.front().y, highest = lowest;
    std::size_t below = 0, above = 0;
    for (const Point& p : curve.points) {
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
        below += p.y < level - band ? 1 : 0;
        above += p.y > level + band ? 1 : 0;
    }
    const std::size_t n = curve.points.size();
    // Fewer than half of the points may lie beyond the band on either side, which puts the middle
    // one inside it: of 10 points, 4 below and 4 above pass, 5 below do not.
    return lowest < level && level < highest && 2 * below < n && 2 * above < n;
}

// Keeps, in place and in order, the curves whose top no earlier-collected curve reached.
void DropRepeatedTops(std::vector<Curve>& curves, const std::vector<bool>& late) {
    std::vector<bool> keep(curves.size(), true);
    std::vector<double> tops;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < curves.size(); ++i) {
            // Plain curves claim their tops in the first pass and late ones in the second, so a
            // late curve loses even to a plain one that follows it: of the tops 5 (late), 5 and 7,
            // the second and third are kept.
            if ((i < late.size() && late[i]) != (pass == 1)) {
                continue;
            }
            if (std::find(tops.begin(), tops.end(), curves[i].top) != tops.end()) {
                keep[i] = false;
            } else {
                tops.push_back(curves[i].top);
            }
        }
    }
    std::vector<Curve> kept;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(curves[i]));
        }
    }
    curves = std::move(kept);
}

}  // namespace

void FileDrawnCurves(Truth& truth, const std::vector<Curve>& polylines,
                     const std::vector<Curve>& levels) {
    const double curveReach = Reach(truth, polylines), lineReach = Reach(truth, levels);
    std::vector<double> zeroLines;
    // The zero lines come first, since the polylines further down are judged by their levels.
    for (const Curve& line : levels) {
        if (Width(line) / lineReach > 0.75) {
            zeroLines.push_back(line.points.front().y);
            truth.curves[static_cast<int>(Category::ZLINE)].push_back(line);
        }
    }
    const double band = 0.02 * (truth.top - truth.bottom);
    std::vector<Curve> kept;
    std::vector<bool> around;
    bool any = false;
    for (const Curve& curve : polylines) {
        if (Width(curve) / curveReach >= 0.75) {
            kept.push_back(curve);
            around.push_back(std::any_of(zeroLines.begin(), zeroLines.end(), [&](double level) {
                return DrawnAround(curve, level, band);
            }));
            any = any || around.back();
        }
    }
    // This needs a second loop, because any is final only once every polyline has been looked at.
    // A single curve around a zero line switches the below-zero test off for those that are not
    // around one, and they become THE.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const bool difference = any ? around[i] : BelowZero(kept[i], truth);
        kept[i].category = difference ? Category::DIF : Category::THE;
        truth.curves[static_cast<int>(kept[i].category)].push_back(std::move(kept[i]));
    }
}

// rotated_notes goes by position in the AUX list as it stands on entry. Dropping curves shifts the
// positions, so the same flags need not fit a second call.
void Settle(Truth& truth, const std::vector<bool>& rotated_notes) {
    bool increasing = false;
    bool decreasing = false;
    bool mixed = false;
    for (int c = 0; c < kCategoryCount; ++c) {
        DropRepeatedTops(truth.curves[c], c == static_cast<int>(Category::AUX)
                                              ? rotated_notes
                                              : std::vector<bool>());
        // Looked at after the drop, so that a refused curve has no say in the orientation. A curve
        // of UNKNOWN direction sets no flag: one INCREASING and one UNKNOWN curve give INCREASING.
        for (const Curve& curve : truth.curves[c]) {
            increasing = increasing || curve.direction == Direction::INCREASING;
            decreasing = decreasing || curve.direction == Direction::DECREASING;
            mixed = mixed || curve.direction == Direction::MIXED;
        }
    }
    if (mixed || (increasing && decreasing)) {
        truth.orientation = Direction::MIXED;
    } else if (increasing) {
        truth.orientation = Direction::INCREASING;
    } else if (decreasing) {
        truth.orientation = Direction::DECREASING;
    } else {
        truth.orientation = Direction::UNKNOWN;
    }
}

}  // namespace gsasplot
