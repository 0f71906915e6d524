// Writes GSAS-style PostScript Rietveld plots from data, and tells what a reader must get back.
//
// Every test and demo of ZELK reads plots made here. A plot is described in data units, drawn
// line for line the way GSAS draws it (short operators n m l st Cf sf s gct r gr defined in the
// prolog, so that a PostScript interpreter shows the same picture), and its Truth lists, for
// each element drawn, the curve a correct converter returns.
//
//     gsasplot::Options options;
//     options.x = {10.0, 80.0, 0};       // data range of the frame, power of ten of the labels
//     options.y = {-2000.0, 14000.0, 3};  // labels print 0, 2, 4 ... under "X10E3"
//     gsasplot::Plot plot(options);
//     plot.add_crosses(observed);         // std::vector<gsasplot::Point>, or a Series
//     plot.add_curve(calculated);
//     plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
//     plot.add_reflections({20.86, 26.64, 36.54}, -600.0, "Quartz");
//     plot.add_zero_line();
//     ASSERT_TRUE(plot.write(path)) << plot.error();
//     const gsasplot::Truth& truth = plot.truth();
//     for (const gsasplot::Curve& c : truth.of(gsasplot::Category::EXP)) { ... }
//
// Device units are thousandths of an inch, y grows upwards. Points are placed at the nearest
// integer device coordinate, and the truth is computed from those coordinates through the
// straight line that the first and last tick labels of each axis imply (value = printed
// number times the axis's power of ten), so a converter that reads the plot correctly returns
// the truth up to the six significant digits of its tables; Truth::unit_x and unit_y give the
// size of one device unit for a tolerance.
//
// Options::dialect = Dialect::GSAS writes the file the way GSAS's own POWPLOT and FITSPEC do
// (fixed-width number fields, padded texts, "(X10\u 3 ) s", black and white unless `colour`);
// a Book puts several such plots into one file, one per page.
#pragma once

#include <array>
#include <cstddef>  // size_t
#include <cstdint>  // int32_t, int64_t
#include <functional>
#include <initializer_list>
#include <memory>  // unique_ptr
#include <string>
#include <vector>

namespace gsasplot {

struct Point {
    double x;
    double y;
};

// The points of one element: a vector, or a generator for plots too large to hold.
class Series {
public:
    Series(std::vector<Point> points = {});  // implicit, as is the next: a vector converts,
    Series(std::initializer_list<Point> points) : Series(std::vector<Point>(points)) {}  // a list
    Series(std::size_t count, std::function<Point(std::size_t)> at);

    std::size_t size() const { return count; }
    Point operator[](std::size_t i) const { return at ? at(i) : points[i]; }

private:
    std::vector<Point> points;
    std::function<Point(std::size_t)> at;
    std::size_t count;
};

// One axis of the frame.
struct Axis {
    double min;        // data value at the frame's left (bottom) edge
    double max;        // data value at the frame's right (top) edge
    int exponent = 0;  // labels print value / 10^exponent; a "X10E<n>" label is drawn when n != 0
    double step = 0;   // distance of labelled ticks in data units; 0 picks 1, 2 or 5 times 10^k
};

// Where the frame lies on the page, in device units; at least 200 units each way.
struct Frame {
    int32_t left = 1400;
    int32_t bottom = 1100;
    int32_t width = 9000;
    int32_t height = 6400;
};

enum class LineEnd { LF, CRLF };

// A scale range of POWPLOT's V command: from X `from` on (up to the next range's start) the
// profile is drawn `factor` times as large.
struct ScaleRange {
    double from;
    double factor;
};

// How the lines are written. ZELK: this writer's own form, with a colour and a line width before
// every element and numbers written without padding. GSAS: the form of GSAS's own programs
// (POWPLOT, FITSPEC): their prolog and page set-up, numbers in fixed-width fields ("n  2304  433
// m", " 2304  484 l", "Cf  71 sf", "  90 r"), tick labels of at least one decimal padded to eight
// characters ("( 0.5    ) s"), padded titles, the power of ten as "(X10\u 3 ) s" (\u is GSAS's
// superscript escape), the Y power of ten before the Y ticks, elements directly one after the
// other unless `colour`, and the zero line dashed.
enum class Dialect { ZELK, GSAS };

// The order of the two strokes of a data-point cross.
enum class Arms { VERTICAL_FIRST, HORIZONTAL_FIRST };

// What a polyline stands for; it picks the colour only (what a reader makes of it follows from
// where it lies: drawn around a zero line, or where no curve is, below zero, it is a difference
// curve).
enum class Role { CALCULATED, DIFFERENCE };

// Deliberate defects, for error tests.
struct Faults {
    bool no_frame = false;          // the frame rectangle is not drawn
    bool one_y_label = false;       // only the lowest Y tick carries a number
    bool repeated_x_label = false;  // the second X tick prints the number of the first
    bool titles_only = false;       // only the title lines are drawn: a page that is no plot
};

struct Options {
    Axis x{0.0, 100.0};
    Axis y{0.0, 100.0};
    Frame frame;
    LineEnd line_end = LineEnd::LF;
    int blank_every = 0;      // a blank line after every n-th line (n > 0); 0: none
    bool long_lines = false;  // adds a comment line and a title piece past 79 bytes
    // Draws the points of crosses, curves and tick rows last to first, and the zero line from
    // the right edge; with points given in ascending X everything then runs from high X down.
    bool right_to_left = false;
    bool frame_vertical_first = false;  // the frame's path goes up the left edge first
    bool legend = false;  // a small box naming the phases of the tick rows, before the frame
    std::string title;    // above the frame; empty: none
    std::string x_name;   // under the X labels, e.g. "2-Theta, deg"
    std::string y_name;   // beside the Y labels, rotated, e.g. "Counts"
    Dialect dialect = Dialect::ZELK;
    std::string subtitle;  // GSAS: the second title line, e.g. "Lambda 1.5406 A"
    // In the GSAS dialect the titles and axis names keep their backslashes, GSAS's escapes:
    // "2\gH, deg" is drawn as GSAS draws two-theta.
    bool colour = false;        // GSAS: an "r g b srgb" line before each element
    bool encapsulated = false;  // GSAS: encapsulated PostScript of one page, unrotated
    // GSAS: the ranges in which the observed points and the curves are drawn larger, named in
    // the third title line ("Scaling: 40.0(  2.0X) ..."). Points are given as counted; a
    // difference curve is drawn larger about the first zero line added (about 0 without one),
    // and the truth holds the values as drawn. In increasing X, each factor above 0.
    std::vector<ScaleRange> scale_ranges;
    Faults faults;
    bool keep_truth = true;  // false: no truth and no spans (streamed plots of millions of lines)
};

// Categories of the curves a converter returns, numbered as the converter's table numbers them.
enum class Category { EXP = 0, THE = 1, DIF = 2, REF = 3, AUX = 4, PLOT = 5, ZLINE = 6 };
constexpr int kCategoryCount = 7;
const char* CategoryName(Category c);  // "EXP", "THE", "DIF", "REF", "AUX", "PLOT", "Z-LINE"

// The way X runs along a curve, as the converter numbers it.
enum class Direction { UNKNOWN = 0, INCREASING = 1, DECREASING = 2, MIXED = 3 };

struct Curve {
    Category category;
    std::vector<Point> points;  // in drawing order, in data units
    Direction direction;
    double top;  // the largest Y
};

// What a correct converter gives back for a written plot. Left out, as a reader leaves them:
// a lone cross or dot; a polyline with a point outside the frame, one that turns back in X or one
// narrower than three quarters of the data's reach; a zero line on or beyond the frame's edge,
// or no longer than three quarters of the reach; and a curve whose category and top equal those
// of a curve collected before it (plain notes are collected before rotated ones). The reach is
// the X span of the observed points (crosses and dots), or of the widest polyline (for curves)
// or zero line (for zero lines) where that is wider; on a plot without observed points, the
// frame's width. A run of crosses that turns back in X splits where it does. Without keep_truth
// nothing is filled in.
struct Truth {
    bool readable = false;  // a correct converter converts the plot and writes a table
    std::string problem;    // why not, when not readable
    double unit_x = 0;      // data value of one device unit along X
    double unit_y = 0;
    double scale_x = 1;  // the power of ten the converter applies to the X labels
    double scale_y = 1;
    double left = 0, right = 0, bottom = 0, top = 0;        // the frame in data units
    Direction orientation = Direction::UNKNOWN;             // common X direction of all curves
    std::array<std::vector<Curve>, kCategoryCount> curves;  // per category, in drawing order

    const std::vector<Curve>& of(Category c) const { return curves[static_cast<int>(c)]; }
};

// The parts of a written file, so that a test can find (or damage) an element's lines.
enum class Element {
    PROLOG,        // header comments and operator definitions: other records only
    LEGEND,        // the legend box: M L L L L ST
    FRAME,         // M L L L L ST
    X_TICK,        // one labelled X tick: M L ST M L ST M FONT LABEL
    Y_TICK,        // one labelled Y tick: M L ST M L ST M FONT GCT ROT LABEL GR
    BARE_TICK,     // a Y tick without number (one_y_label): M L ST M L ST
    X_EXPONENT,    // M FONT EXP
    Y_EXPONENT,    // M FONT GCT ROT EXP GR
    TEXT,          // M FONT OTHER, or rotated M FONT GCT ROT OTHER GR
    CROSSES,       // M L ST M L ST M per point
    DOTS,          // M RLINETO ST M per point (POWPLOT's dot mode)
    CURVE,         // M L ... L ST
    REFLECTIONS,   // M L ST M per tick
    ZERO_LINE,     // M L ST
    NOTE,          // M FONT LABEL M L ST M L ST M
    ROTATED_NOTE,  // M FONT GCT ROT LABEL GR M L ST M L ST M
    RAW,           // a line given to add_raw
    COMMENT,       // the long comment of long_lines
    TRAILER,       // ZELK: showpage and the end comments; GSAS: "%%Trailer": other records only
    // The GSAS dialect only, each of other records only:
    PAGE_SETUP,  // "%%Page:", scale, translation and rotation, line width, no dash (and black)
    PAGE_END,    // the page's showpage
    COLOUR,      // the "r g b srgb" line before an element, in colour output
    DASH,        // "[32 8 8 8] 16 sd" before the zero line, or "[] 0 sd" after it
};

struct Span {
    Element element;
    int64_t begin;  // byte offset of the element's first line
    int64_t end;    // byte offset just past its last line end
};

class Plot {
public:
    explicit Plot(const Options& options);
    ~Plot();
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    // Elements are drawn in the order they are added, after the legend, frame, axes and texts.
    void add_crosses(Series points, Arms arms = Arms::VERTICAL_FIRST);  // one run of crosses
    // One run of observed points in POWPLOT's dot mode: "n x y m", "1 1 rlineto", "st", and
    // the move again; the truth takes them as it takes a run of crosses.
    void add_dots(Series points);
    void add_curve(Series points, Role role = Role::CALCULATED);  // a polyline of >= 6 points
    // One row of reflection ticks, centred on data height y; phase names the row in the legend.
    void add_reflections(std::vector<double> positions, double y, std::string phase);
    void add_zero_line(double y = 0.0);  // across the whole frame
    // The zero line from data X `from` to `to`, as GSAS draws it across its data on a plot range
    // wider than the data (right_to_left draws it from `to`).
    void add_zero_line(double y, double from, double to);
    // A numbered mark: a cross at `at` under the label `number` (a decimal such as "12.5").
    void add_note(Point at, std::string number, bool rotated = false,
                  Arms arms = Arms::VERTICAL_FIRST);
    // A text line at device (x, y); it must not read as a number ("12") or a power of ten.
    void add_text(int32_t x, int32_t y, std::string text, bool rotated = false);
    void add_raw(std::string line);  // written as it is, without its line end

    // Writes the file; false (and error() says why) when the plot cannot be drawn as asked
    // or the file cannot be written.
    bool write(const std::string& path);
    const std::string& error() const { return problem; }
    const Truth& truth() const { return result; }
    const std::vector<Span>& spans() const { return layout; }

    struct Item;  // one added element, as written by write()

private:
    friend class Book;
    // Writes the plots into one file, one per page; `why` says what failed.
    static bool WritePages(const std::vector<Plot*>& pages, const std::string& path,
                           std::string& why);

    Options options;
    std::vector<Item> items;
    std::string problem;
    Truth result;
    std::vector<Span> layout;
};

// Several plots in one file, one per page, first to last, as GSAS's printer files hold them
// (FITSPEC writes four). Every page is in the GSAS dialect and not encapsulated; the first
// page's line_end and blank_every hold for the whole file. A page with Faults::titles_only is
// one that is no plot.
class Book {
public:
    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    Plot& add_page(const Options& options);  // drawn after the pages added before it
    bool write(const std::string& path);     // false, and error() says why, as Plot::write
    const std::string& error() const { return problem; }
    std::vector<Truth> truths() const;  // one per page, first to last
    // The parts of the whole file in file order: the prolog among the first page's, the
    // trailer among the last's.
    std::vector<Span> spans() const;

private:
    std::vector<std::unique_ptr<Plot>> pages;
    std::string problem;
};

// A PostScript page that is no GSAS plot: it draws with the full operator names only.
bool WriteNotAPlot(const std::string& path, LineEnd line_end = LineEnd::LF);

}  // namespace gsasplot
