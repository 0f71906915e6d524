// The scale ranges of a GSAS plot: from which X on POWPLOT drew its profile larger (its V
// command), as the third title line says, and where each range begins along a curve.
#pragma once

#include <cstdint>  // int32_t
#include <string>
#include <vector>

struct ScaleRange {
    double from;    // the X from which on the range holds, up to the next range's
    double factor;  // how many times as large the profile is drawn there
};

// The ranges of a title's text, "Scaling: 40.0(  2.0X)  60.0(  4.0X) ...": 1 with `ranges`
// filled, in increasing X; 0 (ranges empty) for any other text, a factor that is not positive,
// or starts that do not increase.
int ParseScaleRanges(const std::string& text, std::vector<ScaleRange>& ranges);

// "x2 from 40, x4 from 60", the numbers in the tables' six-digit form.
std::string DescribeScaleRanges(const std::vector<ScaleRange>& ranges);

// The factor each point of one curve was drawn with, found in two readings of its points in
// their order. A point's X is its device column's, so the points about a range's start that
// share a column cannot be told apart by X. There the range begins at the one place among them
// where the plot's smoothest curve (its calculated profile), divided back, runs smoothest: the
// least sum of its steps. X along a curve runs one way, so that place is one. The other curves
// drawn from the same points (the observed ones, the difference, whose noise no smoothness
// can tell) take the same place in each column where they hold as many points as that curve.
class RangeStarts {
public:
    // `xUnit`: one device unit in X; `decreasing`: X falls along the curve; `base`: the value
    // the factor is measured from (the zero line for a difference curve, else 0).
    RangeStarts(const std::vector<ScaleRange>& ranges, double xUnit, bool decreasing, double base);

    void See(int32_t index, double x, double y);  // the first reading: every point, in order
    // Between the two readings: by this curve's own smoothness, or as `guide` (a curve of the
    // same plot and ranges, settled) settled each column; where a column's points differ in
    // number from the guide's, by X alone.
    void Settle();
    void SettleLike(const RangeStarts& guide);
    double FactorOf(int32_t index, double x) const;  // the second reading, 1 before every range
    double DividedBack(int32_t index, double x, double y) const {
        return base + (y - base) / FactorOf(index, x);
    }

private:
    struct Seen {
        int32_t index;
        double x;
        double y;
    };
    // A device column about a range's start: its X (as every curve of the plot has it), its
    // points and how many of them lie beyond the start.
    struct Column {
        double x;
        std::size_t points;
        std::size_t beyond;
    };
    // The points of range k that X cannot place, in the order of their X as drawn.
    std::vector<Seen> Doubtful(std::size_t k) const;
    // Takes the last `beyond` of the doubtful points as beyond range k's start.
    void Keep(std::size_t k, const std::vector<Seen>& doubtful, std::size_t beyond);
    // Whether X alone tells that the point lies before (-1) or at or beyond (1) the start of
    // range k; 0 where it cannot.
    int SideByX(std::size_t k, double x) const;
    // Whether the point lies at or beyond the start of range k: by X where X tells, else as
    // Settle decided (by X alone for a range not settled yet).
    bool Beyond(std::size_t k, int32_t index, double x) const;
    // The factor of a point, with `beyond` (for range k) in place of what Beyond says.
    double FactorWith(std::size_t k, bool beyond, int32_t index, double x) const;
    void SettleRange(std::size_t k);

    std::vector<ScaleRange> ranges;
    double unit;
    bool decreasing;
    double base;
    std::vector<std::vector<Seen>> near;            // per range: the points about its start
    std::vector<std::vector<int32_t>> beyondIndex;  // per range: its doubtful points beyond it
    std::vector<std::vector<Column>> columns;       // per range: its doubtful columns, settled
    std::vector<bool> settled;
};
