// The picture of an output table: its curves drawn as GSAS draws them, as an SVG file.
#pragma once

#include <cstdint>  // int32_t, int64_t
#include <string>

#include "output/plot_description.h"

// The picture's size and its plot area, in pixels (y grows downwards, as in every SVG).
constexpr int kSvgWidth = 1120;
// Above the frame: room for four title lines; below it, the axis's numbers and its name.
constexpr int kSvgHeight = 660;
constexpr double kSvgPlotLeft = 80.0;
constexpr double kSvgPlotTop = 84.0;
constexpr double kSvgPlotRight = 940.0;
constexpr double kSvgPlotBottom = 600.0;
constexpr int kSvgTitleLines = 4;  // the title lines drawn above the frame, at most

// An axis from low to high in whole steps: low = first x step, high = last x step.
struct SvgAxis {
    double step;
    int64_t first;
    int64_t last;
    double Low() const { return static_cast<double>(first) * step; }
    double High() const { return static_cast<double>(last) * step; }
};
// The axis that shows the data from low to high: about eight steps of 1, 2 or 5 times a power
// of ten, rounded outwards, except within a step of the largest double, where the axis comes
// in by that step so that it stays finite. A single value gets a range around it; no value
// (low > high) the range 0 to 1.
SvgAxis ChooseSvgAxis(double low, double high);

// Draws the table at tablePath into svgPath, titled `title`: observed points as crosses, the
// calculated and difference curves and the zero line as lines, a row of ticks per phase, the
// numbered marks along the top, numbered axes in data units and a legend of the table's
// columns. The table may be in either layout, tab- or comma-separated, as this program writes
// it. It is read once for the axes and again for each curve of more than a few points, and
// never held, so a table of any length takes the same memory. A line keeps, per tenth of a
// pixel, only the points that change what is drawn, and marks only those on a pixel no mark of
// their curve holds yet, so that the file stays small for hundreds of thousands of points.
// The picture takes its name only when whole. 1 when written; 0 otherwise, with the reason
// (no line end) in `problem`.
//
// With the description of the plot the table was converted from (null: the table alone), the
// picture says what the plot says: its title lines, decoded, above the frame (the source's
// name then stands in the corner), the X axis's name under the frame and the Y axis's beside
// it, the plot's own numbered ticks where they lie within the axes, and a band with its factor
// for each range GSAS drew larger. Each phase's row of ticks is named beside it ("Phase 1")
// in its colour.
int WriteSvg(const char* tablePath, const char* svgPath, const char* title,
             const PlotDescription* description, std::string& problem);

// The colour of phase `index` (from 0) in the picture: its tick row, its name and its legend
// entry; a fixed palette of colours told apart at a glance, taken in turn.
const char* PhaseColour(int32_t index);
constexpr int32_t kPhaseColours = 4;
