// Labelled ticks of one axis, their printed numbers, and the straight line a reader fits.
#pragma once

#include <cstdint>  // int32_t, int64_t
#include <string>
#include <vector>

#include "tools/plot.h"  // Axis

namespace gsasplot {

// A decimal number as printed: mantissa / 10^decimals.
struct Decimal {
    int64_t mantissa = 0;
    int decimals = 0;

    double Value() const;      // the double nearest the decimal, as a correct parser gives
    std::string Text() const;  // "-12.5", "0.05", "20"
};

// Reads "12.5", "-3", "7." or ".5"; false for anything else.
bool ParseDecimal(const std::string& text, Decimal& out);

struct Tick {
    int32_t device;  // along the axis
    Decimal label;   // the number printed, in units of 10^exponent
};

// Device coordinates of one axis: `low` at the frame edge where the value is axis.min.
struct AxisPlacement {
    Axis axis;
    int32_t low;
    int32_t length;

    double Ideal(double value) const;  // the exact device coordinate of a value
    // The nearest integer device coordinate; false when it lies beyond +-10^9.
    bool Device(double value, int32_t& out) const;
};

// The labelled ticks of an axis, from low to high value; false (with a reason) when the axis
// cannot carry two of them.
bool MakeTicks(const AxisPlacement& place, std::vector<Tick>& ticks, std::string& why);

// How a reader maps a device coordinate: the straight line through the labels with the
// smallest and the largest value, computed from the end farther from the coordinate.
struct LabelLine {
    double firstValue = 0, firstDevice = 0;
    double lastValue = 1, lastDevice = 1;

    double Map(double device) const;
    double Unit() const { return (lastValue - firstValue) / (lastDevice - firstDevice); }
};

}  // namespace gsasplot
