// What a converted plot says of itself: its words (titles, axis names, others) as written and
// decoded, what GSAS's fixed words in them tell, and the figures of its calibrated axes. The
// conversion fills it; the picture, the JSON record and the CIF read it.
#pragma once

#include <cstdint>  // int32_t
#include <string>
#include <vector>

// One text the page shows: as written between its parentheses (GSAS's escapes kept, trailing
// blanks gone) and decoded into UTF-8.
struct PlotLabel {
    std::string raw;
    std::string text;
    int32_t x = 0;  // where it starts, in device units
    int32_t y = 0;
    bool rotated = false;  // drawn upwards, as GSAS draws the Y axis's name
};

// A number a title says; `known` false where it says none.
struct StatedNumber {
    bool known = false;
    double value = 0;
};

// A range of X from which on GSAS drew the profile `factor` times as large (its title's
// "Scaling:" line).
struct StatedRange {
    double from;
    double factor;
};

// What an axis's name says, and how the axis was calibrated.
struct AxisDescription {
    bool named = false;  // false: the page names no quantity along this axis
    PlotLabel title;
    std::string quantity;   // "2-theta", "time of flight", ..., "unknown" for a name not known
    std::string unit;       // "deg", "ms", "Å", ...; empty for none or not known
    bool hasPower = false;  // the axis's labels were multiplied by 10^power
    int32_t power = 0;
    double low = 0;  // the data values at the frame's left and right (bottom and top) edges
    double high = 0;
    double deviceUnit = 0;      // what one device unit is worth along the axis, in its unit
    std::vector<double> ticks;  // the data values of its numbered ticks, increasing
};

struct PlotDescription {
    std::string source;  // the file name part of the source
    int32_t page = 0;    // 1-based, and the source's page count; 0 for a source taken whole
    int32_t pages = 0;
    std::string table;  // the file name part of the table written beside it

    std::vector<PlotLabel> titles;  // the title lines, top to bottom
    std::vector<PlotLabel> others;  // every other word of the page, in drawing order
    AxisDescription x;
    AxisDescription y;

    // What GSAS's title lines say: its "Hist  n", "Lambda w A" or "Bank  n, 2-Theta  t",
    // "L-S cycle  n", the plot's kind and the scale ranges.
    std::string experiment;  // the first line before "Hist"
    StatedNumber histogram;
    StatedNumber wavelength;  // in angstrom
    StatedNumber bank;
    StatedNumber bankAngle;  // the bank's 2-theta, in degrees
    StatedNumber cycle;
    std::string kind;  // "Obsd. and Diff. Profiles", ...; empty when the title names none
    std::vector<StatedRange> scaleRanges;
    bool dividedBack = false;  // the table holds the scale ranges divided back
};

// A kind that is a profile: observed points against X, with or without a fit, as POWPLOT
// names its profile plots ("Observed Profile", "Obsd. and Diff. Profiles").
bool IsProfileKind(const std::string& kind);
