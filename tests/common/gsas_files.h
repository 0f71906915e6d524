// Readers for the files of a conversion of a real GSAS plot: POWPLOT's ASCII dump of the plotted
// data, the axes of a page as GSAS draws them (frame, numbered ticks, power of ten), and an
// X-Y-Y-Y table as ZELK writes it. Each is read independently of the converter, so that a test
// can hold the converter's reading against them.
#pragma once

#include <string>
#include <vector>

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& line);

// The folder of real GSAS plots: ZELK_GSAS_REAL when set, else shared/gsas-real beside the
// source tree.
std::string GsasRealDirectory();
// The paths of the plots in it (its .PS and .EPS files), sorted; none when it is missing.
std::vector<std::string> GsasRealPlots();
// The second folder of real GSAS plots, other data sets and views: ZELK_GSAS_REAL_2 when set,
// else gsas-real-2 beside the first folder.
std::string GsasRealSecondDirectory();

// One line of the dump: the point's number, X, YOBS, YCALC, YDIFF (counts, not scaled by the
// axis's power of ten) and its code.
struct GsasDumpPoint {
    int index;
    double x, obs, calc, diff;
    int code;
};

// The points in their order; a line that is neither a `#` header nor a point fails the test.
std::vector<GsasDumpPoint> ReadGsasDump(const std::string& bytes, const std::string& name);

// The pages of a printer file (the text after each `%%Page:` line); the whole file when it has
// no such line.
std::vector<std::string> SplitPages(const std::string& source);

// value = offset + slope * device coordinate, fitted through the numbered ticks of one axis.
struct AxisScale {
    double offset = 0.0;
    double slope = 0.0;
    int ticks = 0;
    double At(double device) const { return offset + slope * device; }
    double Unit() const { return slope < 0 ? -slope : slope; }  // data units per device unit
};

struct PageAxes {
    bool framed = false;
    double left = 0, right = 0, bottom = 0, top = 0;  // the frame, in device coordinates
    AxisScale x, y;                                   // y already scaled by the power of ten
    int yPower = 0;
};

// The axes of one page; `framed` stays false when the page draws no frame.
PageAxes ReadPageAxes(const std::string& page);

// What one page draws, counted in its lines: data points (crosses, and the dots of POWPLOT's
// dot mode), reflection ticks, and the vertices of each polyline of six or more.
struct PageMarks {
    int markers = 0;
    int ticks = 0;
    std::vector<int> polylines;  // in drawing order
    bool sharedX = false;        // two markers in a row, or two vertices, at one device X
};
PageMarks ReadPageMarks(const std::string& page);

struct TablePoint {
    double x, y;
};
struct TableColumn {
    std::string label;  // without the header's trailing blanks
    std::vector<TablePoint> points;
};
struct Table {
    std::vector<double> rowX;
    std::vector<TableColumn> columns;
};

// An X-Y-Y-Y table; line ends other than CR LF, rows of the wrong width and cells that are not
// numbers fail the test, named by `name`.
Table ReadXyyyTable(const std::string& bytes, const std::string& name);
