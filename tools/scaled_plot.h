// A GSAS-style plot drawn larger in two ranges, as POWPLOT's V command draws one: what it
// holds as counted and what its file holds as drawn.
#pragma once

#include <string>
#include <vector>

#include "tools/plot.h"

struct ScaledPlot {
    // From X 40 on twice as large, from 60 on four times.
    std::vector<gsasplot::ScaleRange> ranges = {{40.0, 2.0}, {60.0, 4.0}};
    double zero = -1500.0;  // the zero line, which the difference is drawn about
    // As counted, every 0.025 degree from 10 to 90: more points than the frame has device
    // columns, so that some share a column about each range's start.
    std::vector<gsasplot::Point> observed, calculated, difference;  // difference about `zero`
    gsasplot::Truth truth;                                          // as drawn
    std::vector<gsasplot::Span> spans;
};

// Writes the plot (GSAS's dialect and frame; crosses, curves, zero line, one row of ticks);
// false, with `problem`, when the writer refuses it.
bool WriteScaledPlot(const std::string& path, ScaledPlot& plot, std::string& problem);

// The factor of the range a point of X `x` was drawn in (1 before every range).
double ScaleFactorAt(const ScaledPlot& plot, double x);
