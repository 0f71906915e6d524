// Real GSAS plots held against GSAS's own numbers. Every plot of the two folders of real plots
// (ZELK_GSAS_REAL, else shared/gsas-real beside the source tree; ZELK_GSAS_REAL_2, else
// gsas-real-2 beside the first) goes through the batch in the X-Y-Y-Y layout: each POWPLOT
// profile point by point against POWPLOT's ASCII dump of the same plot, each error-analysis page
// against the values computed from GSAS's profile file, each FITSPEC table against what its file
// draws. Each case prints, per column, its points and its largest difference from GSAS. The
// pictures of two of them say what their plots say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>   // isalnum
#include <cmath>    // fabs
#include <cstdlib>  // getenv
#include <filesystem>
#include <iomanip>  // setprecision
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "common/curves.h"  // ConvertCopy
#include "common/gsas_files.h"
#include "common/log_text.h"
#include "common/svg_elements.h"
#include "common/testing.h"
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_SVG
#include "output/svg_writer.h"     // the picture's frame, PhaseColour

namespace {

namespace fs = std::filesystem;

// What a page is held against: what its file draws (FITSPEC), POWPLOT's dump of the plot, or
// the values computed from GSAS's profile file for its error-analysis pages (POWPLOT has no dump
// of them): X and delta/sigma for the error distribution, the expected quantile and the sorted
// delta/sigma for the normal probability plot.
enum class Reference { DRAWN, DUMP, COMPUTED };

// What GSAS drew on one page: the table's columns in order and, where the reference does not
// give them, the points of each as counted in the file (its crosses, ticks, the vertices of its
// polylines); the file holding its reference values and, for a page held against computed
// values, its kind as its second title line names it.
struct PageDrawn {
    std::vector<std::string> columns;
    std::vector<int> points;  // empty: counted from the file
    Reference reference = Reference::DRAWN;
    const char* values = nullptr;  // the dump or the computed values, in the case's folder
    const char* kind = nullptr;    // Reference::COMPUTED: "Normalized Error Distr.", ...
};

enum class Folder { FIRST, SECOND };

// How the drawn points stand to the dump's: GSAS draws every point of the dump in order; or it
// draws a chosen part of them, up to 5000, spread over the whole range (5000 of FAP's 5750).
enum class Sampling { EVERY_POINT, CHOSEN_POINTS };

struct Case {
    Folder folder;
    const char* file;
    std::vector<PageDrawn> pages;
    Sampling sampling = Sampling::EVERY_POINT;
};

const std::vector<std::string> kProfileColumns = {"EXP", "THE", "DIF", "REF", "Z-LINE"};
const std::vector<std::string> kFitColumns = {"EXP", "THE", "DIF", "Z-LINE"};

PageDrawn Profile(const std::vector<std::string>& columns, const char* dump) {
    return {columns, {}, Reference::DUMP, dump, nullptr};
}

const Case kCases[] = {
    {Folder::FIRST,
     "powplot_GARNET_obs.PS",
     {Profile({"EXP", "REF"}, "powplot_GARNET_obs.gsas-ascii.TXT")}},
    {Folder::FIRST,
     "powplot_GARNET_diff.PS",
     {Profile(kProfileColumns, "powplot_GARNET_diff.gsas-ascii.TXT")}},
    {Folder::FIRST,
     "powplot_GARNET_2phase_diff.PS",
     {Profile({"EXP", "THE", "DIF", "REF1", "REF2", "Z-LINE"},
              "powplot_GARNET_2phase_diff.gsas-ascii.TXT")}},
    {Folder::FIRST,
     "powplot_GARNET_diff_color.PS",
     {Profile(kProfileColumns, "powplot_GARNET_diff_color.gsas-ascii.TXT")}},
    {Folder::FIRST,
     "powplot_GARNET_dots.PS",
     {Profile(kProfileColumns, "powplot_GARNET_dots.gsas-ascii.TXT")}},
    // The observed spectrum; with the Maxwellian term's curve; the fit with its difference;
    // the ratio of observed to calculated, one curve without crosses.
    {Folder::FIRST,
     "fitspec_VANADIUM_4pages.PS",
     {{{"EXP"}, {886}},
      {{"EXP", "THE"}, {886, 884}},
      {kFitColumns, {883, 883, 883, 2}},
      {{"THE"}, {883}}}},
    {Folder::FIRST, "fitspec_vfit.EPS", {{kFitColumns, {883, 883, 883, 2}}}},
    {Folder::SECOND,
     "fitspec_VNB_bank1_maxcheb_6pages.PS",
     // The raw spectrum; the Maxwellian term; the fit with its difference; the ratio of
     // observed to calculated, which dips below zero, and the normalized error, both single
     // curves without a zero line, so DIF by how far below zero they reach; the normal
     // probability plot, crosses below zero.
     {{{"EXP"}, {803}},
      {{"EXP", "THE"}, {525, 523}},
      {kFitColumns, {838, 838, 838, 2}},
      {{"DIF"}, {838}},
      {{"DIF"}, {838}},
      {{"PLOT"}, {838}}}},
    // A plot range wider than the 15 to 130 degrees of data: the curves and the zero line span
    // 71 % of the frame. GSAS draws 5000 of the 5750 points.
    {Folder::SECOND,
     "powplot_FAP_diff_widerange.PS",
     {Profile(kProfileColumns, "powplot_FAP_diff_widerange.gsas-ascii.TXT")},
     Sampling::CHOSEN_POINTS},
    // The profile; the error distribution, a polyline of delta/sigma with the reflection ticks;
    // the normal probability plot, crosses.
    {Folder::SECOND,
     "powplot_NICKEL_h2_diff_errors_3pages.PS",
     {Profile(kProfileColumns, "powplot_NICKEL_h2_diff_errors_3pages_page1.gsas-ascii.TXT"),
      {{"DIF", "REF"},
       {4182, 62},
       Reference::COMPUTED,
       "powplot_NICKEL_h2_diff_errors_3pages_page2.computed-ref.TXT",
       "Normalized Error Distr."},
      {{"PLOT"},
       {3834},
       Reference::COMPUTED,
       "powplot_NICKEL_h2_diff_errors_3pages_page3.computed-ref.TXT",
       "Normal Probability Plot"}}},
    // A zoom on 40 points of the dump's 4182: the Y axis does not reach zero, and the
    // difference curve and its zero line lie at 2877 counts.
    {Folder::SECOND,
     "powplot_NICKEL_h2_narrowzoom.PS",
     {Profile(kProfileColumns, "powplot_NICKEL_h2_narrowzoom.gsas-ascii.TXT")}},
    // Scale ranges: from 40 degrees on the profile is drawn 2 times as large, from 60 4 times,
    // and so on; the table holds the values as drawn, as GSAS's dump does. GSAS draws 5000 of
    // the 6000 points.
    {Folder::SECOND,
     "powplot_PBSO4_4scales.PS",
     {Profile(kProfileColumns, "powplot_PBSO4_4scales.gsas-ascii.TXT")},
     Sampling::CHOSEN_POINTS},
};

// Names the case in the test's listing, in place of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.file;
}

// Every value within this share of the data's Y span of GSAS's.
constexpr double kShare = 0.003;
// Failures listed one by one per column; the rest are counted.
constexpr int kShown = 5;

// A name for a test or a property: letters, digits and underscores.
std::string Identifier(std::string text) {
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return text;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return Identifier(info.param.file);
}

std::string Stem(const std::string& file) {
    return file.substr(0, file.rfind('.'));
}

std::string TableName(const Case& c, std::size_t page) {
    return c.pages.size() == 1 ? Stem(c.file) + ".txt"
                               : Stem(c.file) + "_page" + std::to_string(page + 1) + ".txt";
}

std::string InputName(const Case& c, std::size_t page) {
    return c.pages.size() == 1 ? std::string(c.file)
                               : std::string(c.file) + " (page " + std::to_string(page + 1) +
                                     " of " + std::to_string(c.pages.size()) + ")";
}

std::string Fixed(double value, int digits) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(digits);
    text << value;
    return text.str();
}

// In significant digits, for quantities of any size (a device unit in counts or in a ratio).
std::string General(double value) {
    std::ostringstream text;
    text.precision(5);
    text << value;
    return text.str();
}

// A line of the test's output about a page's column, kept as well among the test's properties.
void Report(const std::string& what, const std::string& column, const std::string& line) {
    ::testing::Test::RecordProperty(Identifier(what + "_" + column), line);
    std::cout << "[ GsasReal ] " << line << std::endl;
}

const TableColumn* Find(const Table& table, const std::string& label) {
    for (const TableColumn& column : table.columns) {
        if (column.label == label) {
            return &column;
        }
    }
    return nullptr;
}

// Pairs each table point with a GSAS point within xTol of its X, both in ascending X. GSAS's
// device rounds X to about one point spacing (0.05 degree is 1.02 device units in the POWPLOT
// files), and the tick positions ZELK calibrates on are rounded too, so a table's X lies up to a
// device unit from GSAS's: the nearest GSAS X names a neighbour for about one point in seven,
// and GSAS's value interpolated at the table's X takes up to half of a peak's step between
// neighbours. The order names the point: GSAS draws its points in ascending X, one cross or
// vertex each, so where it draws every point the partner is the next GSAS point within xTol.
// Where it draws a chosen part of them (CHOSEN_POINTS), and a device unit holds several, the
// points it drew are still in order: the pairs are those that keep both orders, using each
// GSAS point once, whose values (the table's less `base`) differ least in sum. A point left
// without a partner is null.
std::vector<const GsasDumpPoint*> PairInOrder(const std::vector<TablePoint>& points,
                                              const std::vector<const GsasDumpPoint*>& gsas,
                                              double xTol, Sampling sampling,
                                              double GsasDumpPoint::*value, double base) {
    const std::size_t n = points.size();
    std::vector<const GsasDumpPoint*> partner(n, nullptr);
    std::size_t j = 0;
    if (sampling == Sampling::EVERY_POINT) {
        for (std::size_t i = 0; i < n; ++i) {
            while (j < gsas.size() && gsas[j]->x < points[i].x - xTol) {
                ++j;
            }
            if (j < gsas.size() && gsas[j]->x <= points[i].x + xTol) {
                partner[i] = gsas[j++];
            }
        }
        return partner;
    }
    // The candidates of point i are the GSAS points first[i] to end[i] - 1; cost[i][k] is the
    // least sum up to point i with candidate k, from[i][k] the candidate of point i - 1 it
    // follows (none: the chain starts over, at a cost that no pairing of two orders reaches).
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> first(n), end(n);
    std::vector<std::vector<double>> cost(n);
    std::vector<std::vector<std::size_t>> from(n);
    double restart = 0;
    for (const GsasDumpPoint* g : gsas) {
        restart += std::fabs(g->*value);
    }
    restart = 2 * restart + 1;
    for (std::size_t i = 0; i < n; ++i) {
        while (j < gsas.size() && gsas[j]->x < points[i].x - xTol) {
            ++j;
        }
        first[i] = end[i] = j;
        while (end[i] < gsas.size() && gsas[end[i]]->x <= points[i].x + xTol) {
            ++end[i];
        }
        for (std::size_t g = first[i]; g < end[i]; ++g) {
            double best = i > 0 && !cost[i - 1].empty() ? restart : 0;
            std::size_t after = kNone;
            if (i > 0 && !cost[i - 1].empty()) {
                double least = cost[i - 1][0];
                for (std::size_t k = 0; k < cost[i - 1].size(); ++k) {
                    least = std::min(least, cost[i - 1][k]);
                    if (first[i - 1] + k < g && cost[i - 1][k] < best) {
                        best = cost[i - 1][k];
                        after = k;
                    }
                }
                best = after != kNone ? best : least + restart;
            }
            cost[i].push_back(best + std::fabs(gsas[g]->*value - (points[i].y - base)));
            from[i].push_back(after);
        }
    }
    // Back from the last point, along the chain; where it starts over, the best candidate of
    // the point before that lies before the one taken.
    std::size_t limit = gsas.size();
    for (std::size_t i = n; i-- > 0;) {
        std::size_t pick = kNone;
        for (std::size_t k = 0; k < cost[i].size(); ++k) {
            if (first[i] + k < limit && (pick == kNone || cost[i][k] < cost[i][pick])) {
                pick = k;
            }
        }
        if (pick == kNone) {
            continue;
        }
        partner[i] = gsas[first[i] + pick];
        limit = first[i] + pick;
        // Follow the chain down while it holds: the next point takes the candidate it follows.
        while (i > 0 && from[i][pick] != kNone) {
            pick = from[i][pick];
            --i;
            partner[i] = gsas[first[i] + pick];
            limit = first[i] + pick;
        }
    }
    return partner;
}

// The dump's codes are bit sets, as these files show: 2 marks an excluded point (the last one,
// all zeros, still drawn at zero), 4 and 8 the point nearest a reflection of the first and the
// second phase (one per tick in that phase's row), 1 a point that no reflection reaches. The
// points coded 1 alone leave out every peak, so the span is taken over all points but the
// excluded ones.
constexpr int kExcluded = 2;
int ReflectionBit(int phase) {
    return 4 << phase;
}

struct Quantity {
    const char* column;
    const char* name;
    double GsasDumpPoint::*value;
};
const Quantity kQuantities[] = {{"EXP", "YOBS", &GsasDumpPoint::obs},
                                {"THE", "YCALC", &GsasDumpPoint::calc},
                                {"DIF", "YDIFF", &GsasDumpPoint::diff}};

bool Draws(const PageDrawn& drawn, const std::string& column) {
    return std::find(drawn.columns.begin(), drawn.columns.end(), column) != drawn.columns.end();
}

// Whether a point's X lies within the frame: a zoom shows a part of the dump.
bool Shown(const GsasDumpPoint& p, const PageAxes& axes) {
    const double a = axes.x.At(axes.left), b = axes.x.At(axes.right);
    return std::min(a, b) <= p.x && p.x <= std::max(a, b);
}

// Max - min over the dump quantities the page draws (POWPLOT's dump of an observed-only plot
// holds zeros for YCALC), valid points the frame shows only.
double DumpSpan(const std::vector<GsasDumpPoint>& dump, const PageDrawn& drawn,
                const PageAxes& axes) {
    bool any = false;
    double low = 0, high = 0;
    for (const Quantity& q : kQuantities) {
        if (!Draws(drawn, q.column)) {
            continue;
        }
        for (const GsasDumpPoint& p : dump) {
            if ((p.code & kExcluded) == 0 && Shown(p, axes)) {
                const double v = p.*q.value;
                low = any ? std::min(low, v) : v;
                high = any ? std::max(high, v) : v;
                any = true;
            }
        }
    }
    return high - low;
}

// How a value column compares, for the report.
std::string Differences(double worst, double worstAt, const PageAxes& axes, double span) {
    return "largest difference " + Fixed(worst, 3) + " (" + Fixed(worst / axes.y.Unit(), 2) +
           " device units, " + Fixed(100.0 * worst / span, 3) + " % of the span " + Fixed(span, 3) +
           ") at X=" + Fixed(worstAt, 4);
}

// One column of values held against a quantity of the dump; the difference curve is measured
// from its zero line, `base`, null for the other curves.
void HoldAgainstDump(const std::string& what, const TableColumn& column, const double* base,
                     const std::vector<GsasDumpPoint>& dump, const Quantity& q,
                     const PageAxes& axes, double span, Sampling sampling) {
    std::vector<const GsasDumpPoint*> all;
    for (const GsasDumpPoint& p : dump) {
        all.push_back(&p);
    }
    const double xTol = axes.x.Unit(), yTol = kShare * span;
    const std::vector<const GsasDumpPoint*> partner =
        PairInOrder(column.points, all, xTol, sampling, q.value, base != nullptr ? *base : 0.0);
    const std::string label = what + " " + column.label;
    const std::string got = base != nullptr ? "got DIF - Z-LINE = " : "got ";
    double worst = 0, worstAt = 0, worstX = 0;
    int off = 0, lone = 0;
    for (std::size_t i = 0; i < column.points.size(); ++i) {
        const TablePoint& p = column.points[i];
        const GsasDumpPoint* g = partner[i];
        if (g == nullptr) {
            if (++lone <= kShown) {
                ADD_FAILURE() << std::setprecision(7) << label << " at X=" << p.x << " (Y " << p.y
                              << "): no GSAS point left within one device unit (" << xTol
                              << ") of this X";
            }
            continue;
        }
        worstX = std::max(worstX, std::fabs(p.x - g->x));
        const double value = base != nullptr ? p.y - *base : p.y, expected = g->*q.value;
        const double d = std::fabs(value - expected);
        if (d > worst) {
            worst = d;
            worstAt = g->x;
        }
        if (d > yTol && ++off <= kShown) {
            ADD_FAILURE() << std::setprecision(7) << label << " at X=" << p.x << " (GSAS point "
                          << g->index << ", X " << g->x << "): expected " << q.name << " "
                          << expected << ", " << got << value << ", off by " << d << " (allowed "
                          << yTol << ")";
        }
    }
    if (off > kShown) {
        ADD_FAILURE() << std::setprecision(7) << label << ": " << off << " of "
                      << column.points.size() << " points off by more than " << 100 * kShare
                      << " % of the span (" << yTol << "), the first " << kShown << " above";
    }
    if (lone > kShown) {
        ADD_FAILURE() << std::setprecision(7) << label << ": " << lone
                      << " points without a GSAS point at their X";
    }
    Report(what, column.label,
           label + ": " + std::to_string(column.points.size()) + " points (GSAS " +
               std::to_string(dump.size()) + "); " + q.name + " " +
               Differences(worst, worstAt, axes, span) + "; X within " + Fixed(worstX / xTol, 2) +
               " device units");
}

// A row of reflection ticks against the points the dump marks for that phase: one tick each
// where GSAS draws every point, else as many as the file draws (`fileTicks`, the page's only
// row), each on a marked point.
void HoldTicksAgainstDump(const std::string& what, const TableColumn& column, int phase,
                          const std::vector<GsasDumpPoint>& dump, const PageAxes& axes,
                          Sampling sampling, int fileTicks) {
    std::vector<const GsasDumpPoint*> marked;
    for (const GsasDumpPoint& p : dump) {
        if ((p.code & ReflectionBit(phase)) != 0 && Shown(p, axes)) {
            marked.push_back(&p);
        }
    }
    const std::string label = what + " " + column.label;
    if (sampling == Sampling::EVERY_POINT) {
        EXPECT_EQ(column.points.size(), marked.size())
            << label << ": ticks in the table, and points the dump marks for phase " << phase + 1;
    } else {
        EXPECT_EQ(column.points.size(), static_cast<std::size_t>(fileTicks))
            << label << ": ticks in the table, and drawn in the file";
    }
    const double xTol = axes.x.Unit();
    const std::vector<const GsasDumpPoint*> partner =
        PairInOrder(column.points, marked, xTol, Sampling::EVERY_POINT, &GsasDumpPoint::x, 0.0);
    double worstX = 0;
    int lone = 0;
    for (std::size_t i = 0; i < column.points.size(); ++i) {
        if (partner[i] == nullptr) {
            if (++lone <= kShown) {
                ADD_FAILURE() << std::setprecision(7) << label
                              << ": a tick at X=" << column.points[i].x
                              << " where the dump marks no reflection of phase " << phase + 1;
            }
            continue;
        }
        worstX = std::max(worstX, std::fabs(column.points[i].x - partner[i]->x));
    }
    Report(what, column.label,
           label + ": " + std::to_string(column.points.size()) + " ticks (GSAS " +
               std::to_string(marked.size()) + " reflections, " + std::to_string(fileTicks) +
               " ticks drawn); X within " + Fixed(worstX / xTol, 2) + " device units");
}

// Without a dump: FITSPEC draws observed minus calculated about its zero line.
void HoldDifferenceAgainstCurves(const std::string& what, const Table& table, double base,
                                 const PageAxes& axes) {
    const TableColumn *exp = Find(table, "EXP"), *the = Find(table, "THE"),
                      *dif = Find(table, "DIF");
    if (exp == nullptr || the == nullptr || dif == nullptr) {
        return;
    }
    std::map<double, double> observed, calculated;
    for (const TablePoint& p : exp->points) {
        observed[p.x] = p.y;
    }
    for (const TablePoint& p : the->points) {
        calculated[p.x] = p.y;
    }
    double low = 0, high = 0;
    bool any = false;
    for (const TableColumn* column : {exp, the, dif}) {
        for (const TablePoint& p : column->points) {
            const double v = column == dif ? p.y - base : p.y;
            low = any ? std::min(low, v) : v;
            high = any ? std::max(high, v) : v;
            any = true;
        }
    }
    const double span = high - low, yTol = kShare * span;
    double worst = 0, worstAt = 0;
    int off = 0, lone = 0;
    for (const TablePoint& p : dif->points) {
        const auto o = observed.find(p.x), c = calculated.find(p.x);
        if (o == observed.end() || c == calculated.end()) {
            ++lone;
            continue;
        }
        const double expected = o->second - c->second, d = std::fabs(p.y - base - expected);
        if (d > worst) {
            worst = d;
            worstAt = p.x;
        }
        if (d > yTol && ++off <= kShown) {
            ADD_FAILURE() << std::setprecision(7) << what << " DIF at X=" << p.x
                          << ": expected EXP - THE " << expected << ", got DIF - Z-LINE "
                          << p.y - base << ", off by " << d << " (allowed " << yTol << ")";
        }
    }
    EXPECT_EQ(lone, 0) << what << ": DIF points without an EXP and a THE point at their X";
    if (off > kShown) {
        ADD_FAILURE() << std::setprecision(7) << what << " DIF: " << off
                      << " points off, the first " << kShown << " above";
    }
    Report(what, "DIF_against_curves",
           what + " DIF - Z-LINE against EXP - THE: " + Differences(worst, worstAt, axes, span));
}

// Every value inside the frame (give or take a device unit), and the values together over at
// least half its height: GSAS scales its Y axis to what it draws.
void ExpectInsideTheFrame(const std::string& what, const Table& table, const PageAxes& axes) {
    const double xa = axes.x.At(axes.left), xb = axes.x.At(axes.right);
    const double ya = axes.y.At(axes.bottom), yb = axes.y.At(axes.top);
    const double xLow = std::min(xa, xb) - axes.x.Unit(), xHigh = std::max(xa, xb) + axes.x.Unit();
    const double yLow = std::min(ya, yb) - axes.y.Unit(), yHigh = std::max(ya, yb) + axes.y.Unit();
    bool any = false;
    double low = 0, high = 0;
    for (const TableColumn& column : table.columns) {
        int outside = 0;
        for (const TablePoint& p : column.points) {
            if ((p.x < xLow || p.x > xHigh || p.y < yLow || p.y > yHigh) && ++outside <= kShown) {
                ADD_FAILURE() << std::setprecision(7) << what << " " << column.label << ": (" << p.x
                              << ", " << p.y << ") lies outside the frame, X " << xLow << " .. "
                              << xHigh << ", Y " << yLow << " .. " << yHigh;
            }
            low = any ? std::min(low, p.y) : p.y;
            high = any ? std::max(high, p.y) : p.y;
            any = true;
        }
    }
    const double height = std::fabs(yb - ya);
    EXPECT_GE(high - low, 0.5 * height)
        << std::setprecision(7) << what << ": the values run from " << low << " to " << high
        << ", too little of the frame's height " << std::min(ya, yb) << " .. " << std::max(ya, yb)
        << " (the power of ten read from the file: " << axes.yPower << ")";
    Report(what, "Y_range",
           what + ": Y from " + General(low) + " to " + General(high) + ", " +
               Fixed(100.0 * (high - low) / height, 1) + " % of the frame (" +
               General(std::min(ya, yb)) + " .. " + General(std::max(ya, yb)) +
               "); a device unit is " + General(axes.x.Unit()) + " in X, " +
               General(axes.y.Unit()) + " in Y");
}

// The quantities of a page held against values computed from GSAS's profile file.
const Quantity kComputed[] = {{"DIF", "delta/sigma", &GsasDumpPoint::obs},
                              {"PLOT", "sorted delta/sigma", &GsasDumpPoint::obs}};

// Max - min of the computed values.
double ValueSpan(const std::vector<GsasDumpPoint>& values) {
    double low = values.front().obs, high = low;
    for (const GsasDumpPoint& p : values) {
        low = std::min(low, p.obs);
        high = std::max(high, p.obs);
    }
    return high - low;
}

// The points of the dump the plot shows: all those in the frame's X range when GSAS draws
// every point, the excluded last one too; else as many as the file draws.
std::size_t ShownPoints(const std::vector<GsasDumpPoint>& dump, const PageAxes& axes) {
    return static_cast<std::size_t>(std::count_if(
        dump.begin(), dump.end(), [&axes](const GsasDumpPoint& p) { return Shown(p, axes); }));
}

void CheckPage(const std::string& what, const PageDrawn& drawn, const PageAxes& axes,
               const PageMarks& marks, const Table& table, const std::vector<GsasDumpPoint>& values,
               Sampling sampling) {
    std::vector<std::string> labels;
    for (const TableColumn& column : table.columns) {
        labels.push_back(column.label);
    }
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "AUX"), 0)
        << what << ": an AUX column, where GSAS drew no such curve";
    EXPECT_EQ(labels, drawn.columns) << what << ": the table's columns, and what GSAS drew";
    // Where GSAS draws two points at one device X, their rows share it.
    for (std::size_t r = 1; r < table.rowX.size(); ++r) {
        if (!(table.rowX[r] > table.rowX[r - 1]) &&
            !(marks.sharedX && table.rowX[r] == table.rowX[r - 1])) {
            ADD_FAILURE() << std::setprecision(7) << what << ": X does not increase from row " << r
                          << " (" << table.rowX[r - 1] << ") to row " << r + 1 << " ("
                          << table.rowX[r] << ")";
            break;
        }
    }
    ExpectInsideTheFrame(what, table, axes);

    const TableColumn* zero = Find(table, "Z-LINE");
    double base = 0;
    if (zero != nullptr && !zero->points.empty()) {
        base = zero->points.front().y;
        for (const TablePoint& p : zero->points) {
            EXPECT_EQ(p.y, base) << what << ": the zero line is not level at X=" << p.x;
        }
    } else if (Find(table, "DIF") != nullptr && drawn.reference == Reference::DUMP) {
        ADD_FAILURE() << what << ": a DIF column without the Z-LINE it is measured from";
    }

    std::vector<int> curvePoints;  // THE and DIF of a profile: the polylines of the file
    for (std::size_t k = 0; k < drawn.columns.size(); ++k) {
        const std::string& name = drawn.columns[k];
        const TableColumn* column = Find(table, name);
        if (column == nullptr) {
            continue;  // reported with the columns
        }
        if (!drawn.points.empty()) {
            EXPECT_EQ(column->points.size(), static_cast<std::size_t>(drawn.points[k]))
                << what << " " << name << ": points in the table, and drawn in the file";
            Report(what, name,
                   what + " " + name + ": " + std::to_string(column->points.size()) +
                       " points (drawn " + std::to_string(drawn.points[k]) + ")");
        }
        if (drawn.reference == Reference::COMPUTED) {
            for (const Quantity& q : kComputed) {
                if (name == q.column) {
                    // The probability plot leaves some of the computed points out.
                    HoldAgainstDump(what, *column, nullptr, values, q, axes, ValueSpan(values),
                                    column->points.size() < values.size() ? Sampling::CHOSEN_POINTS
                                                                          : Sampling::EVERY_POINT);
                }
            }
            continue;
        }
        if (drawn.reference == Reference::DRAWN) {
            continue;
        }
        if (name == "Z-LINE") {
            EXPECT_EQ(column->points.size(), 2u) << what << ": the zero line's ends";
            Report(what, name,
                   what + " Z-LINE: " + std::to_string(column->points.size()) + " points at Y " +
                       Fixed(base, 3));
            continue;
        }
        if (name.compare(0, 3, "REF") == 0) {
            const int phase = name.size() > 3 ? std::stoi(name.substr(3)) - 1 : 0;
            HoldTicksAgainstDump(what, *column, phase, values, axes, sampling, marks.ticks);
            continue;
        }
        for (const Quantity& q : kQuantities) {
            if (name != q.column) {
                continue;
            }
            if (name == "EXP") {
                EXPECT_EQ(column->points.size(), static_cast<std::size_t>(marks.markers))
                    << what << " EXP: points in the table, and markers drawn in the file";
            } else {
                curvePoints.push_back(static_cast<int>(column->points.size()));
            }
            if (sampling == Sampling::EVERY_POINT) {
                EXPECT_EQ(column->points.size(), ShownPoints(values, axes))
                    << what << " " << name << ": points in the table, and in GSAS's dump within "
                    << "the frame";
            }
            HoldAgainstDump(what, *column, name == "DIF" ? &base : nullptr, values, q, axes,
                            DumpSpan(values, drawn, axes), sampling);
        }
    }
    if (drawn.reference == Reference::DUMP) {
        std::vector<int> drawnCurves = marks.polylines;
        std::sort(drawnCurves.begin(), drawnCurves.end());
        std::sort(curvePoints.begin(), curvePoints.end());
        EXPECT_EQ(curvePoints, drawnCurves)
            << what << ": the points of THE and DIF, and the vertices of the file's polylines";
    }
    if (drawn.reference == Reference::DRAWN && zero != nullptr) {
        HoldDifferenceAgainstCurves(what, table, base, axes);
    }
}

// The computed values of an error-analysis page: two numbers a line, as dump points with the
// value in `obs`.
std::vector<GsasDumpPoint> ReadComputed(const std::string& bytes, const std::string& name) {
    std::vector<GsasDumpPoint> points;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        GsasDumpPoint p{static_cast<int>(points.size()) + 1, 0, 0, 0, 0, 0};
        std::string rest;
        if (!(fields >> p.x >> p.obs) || (fields >> rest)) {
            ADD_FAILURE() << name << ": not a line of two values: '" << line << "'";
            continue;
        }
        points.push_back(p);
    }
    return points;
}

// The log's block of each page names its page and reports its table written.
void ExpectLogBlocks(const std::string& log, const Case& c) {
    std::size_t from = 0;
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
        const std::string input = InputLine(InputName(c, page));
        const std::size_t at = log.find(input, from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the log has no block 'INPUT : " << InputName(c, page)
                          << "' after its earlier ones:\n"
                          << log;
            return;
        }
        const std::size_t end = log.find("\r\n===", at + input.size());
        const std::string block = log.substr(at, end - at);
        EXPECT_NE(block.find("\r\nOUTPUT: " + TableName(c, page) +
                             "\r\n\r\n>>>> Conversion Success <<<<\r\n"),
                  std::string::npos)
            << "the log's block of " << InputName(c, page) << " does not report "
            << TableName(c, page) << " written:\n"
            << block;
        from = at + input.size();
    }
}

std::string DirectoryOf(Folder folder) {
    return folder == Folder::FIRST ? GsasRealDirectory() : GsasRealSecondDirectory();
}
const char* VariableOf(Folder folder) {
    return folder == Folder::FIRST ? "ZELK_GSAS_REAL" : "ZELK_GSAS_REAL_2";
}

// Whether a folder named on purpose is missing: it must be there. The one found beside the
// source tree may not be, on a machine that has no copy of the plots.
bool NamedOnPurpose(Folder folder) {
    const char* named = std::getenv(VariableOf(folder));
    return named != nullptr && *named != 0;
}

// Converts the source, copied into `work` (the shared folders are read-only, and the tables go
// beside the source), through the batch in the X-Y-Y-Y layout; returns the batch's log.
std::string ConvertInBatch(const std::string& source, const TempDir& work) {
    const std::string copy = work.file(fs::path(source).filename().string());
    WriteFileBytes(copy, ReadFileBytes(source));
    FileSet* set = new FileSet(FORMAT_XYYY);
    set->AddCopy(copy.c_str());
    BatchSession session;
    BatchWorker(session, set);
    return ReadFileBytes(work.file("log.txt"));
}

class GsasRealPlot : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST(GsasRealFiles, EveryPlotOfTheFoldersHasACase) {
    for (Folder folder : {Folder::FIRST, Folder::SECOND}) {
        const std::string directory = DirectoryOf(folder);
        if (!fs::is_directory(directory)) {
            EXPECT_FALSE(NamedOnPurpose(folder))
                << "the real GSAS plots are missing: no directory " << directory << " (named by "
                << VariableOf(folder) << ")";
            continue;
        }
        for (const std::string& name : NamesIn(directory)) {
            const std::string extension = fs::path(name).extension().string();
            if (extension != ".PS" && extension != ".EPS") {
                continue;
            }
            const bool known =
                std::any_of(std::begin(kCases), std::end(kCases),
                            [&](const Case& c) { return c.folder == folder && name == c.file; });
            EXPECT_TRUE(known) << name << " in " << directory
                               << " has no case: say what GSAS drew in it";
        }
    }
}

TEST_P(GsasRealPlot, ConvertsToGsasNumbers) {
    const Case& c = GetParam();
    const std::string directory = DirectoryOf(c.folder);
    if (!fs::is_directory(directory)) {
        if (NamedOnPurpose(c.folder)) {
            FAIL() << "the real GSAS plots are missing: no directory " << directory << " (named by "
                   << VariableOf(c.folder) << ")";
        }
        GTEST_SKIP() << "no directory of real GSAS plots at " << directory << " ("
                     << VariableOf(c.folder)
                     << " may name the directory): nothing held against GSAS";
    }
    const std::string source = directory + "/" + c.file;
    ASSERT_TRUE(FileExists(source)) << "no " << c.file << " in " << directory;
    const std::vector<std::string> pages = SplitPages(ReadFileBytes(source));
    ASSERT_EQ(pages.size(), c.pages.size()) << c.file << ": pages in the file";

    TempDir work;
    const std::string log = ConvertInBatch(source, work);
    ExpectLogBlocks(log, c);
    std::vector<std::string> expected = {c.file, "log.txt"};
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
        expected.push_back(TableName(c, page));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(work.path()), expected) << "the files beside the source after its batch";

    for (std::size_t page = 0; page < c.pages.size(); ++page) {
        const PageDrawn& drawn = c.pages[page];
        const std::string what = c.pages.size() == 1 ? std::string(c.file) : TableName(c, page);
        const PageAxes axes = ReadPageAxes(pages[page]);
        ASSERT_TRUE(axes.framed) << what << ": no frame found in the file";
        ASSERT_GE(axes.x.ticks, 2) << what << ": numbered X ticks found in the file";
        ASSERT_GE(axes.y.ticks, 2) << what << ": numbered Y ticks found in the file";
        if (drawn.kind != nullptr) {
            EXPECT_NE(pages[page].find(drawn.kind), std::string::npos)
                << what << ": its title line does not name it '" << drawn.kind << "'";
        }
        std::vector<GsasDumpPoint> values;
        if (drawn.values != nullptr) {
            const std::string bytes = ReadFileBytes(directory + "/" + drawn.values);
            values = drawn.reference == Reference::DUMP ? ReadGsasDump(bytes, drawn.values)
                                                        : ReadComputed(bytes, drawn.values);
            ASSERT_FALSE(values.empty()) << "no points in " << directory << "/" << drawn.values;
        }
        const std::string table = work.file(TableName(c, page));
        if (!FileExists(table)) {
            ADD_FAILURE() << what << ": no table " << TableName(c, page) << " written";
            continue;
        }
        CheckPage(what, drawn, axes, ReadPageMarks(pages[page]),
                  ReadXyyyTable(ReadFileBytes(table), what), values, c.sampling);
    }
}

INSTANTIATE_TEST_SUITE_P(GsasReal, GsasRealPlot, ::testing::ValuesIn(kCases), CaseName);

// ---- The second folder: a plot drawn scaled, and a real plot cut short ----------------------
// Apart from the cases above: PbSO4, which POWPLOT drew larger from 40 degrees on (x2, x4, x8,
// x16, as its README and title line say), against its dump divided back; and the first
// folder's observed garnet plot cut short. The second folder is named by ZELK_GSAS_REAL_2.
namespace scaled_real {

const std::vector<std::pair<double, double>> kPbso4Ranges = {
    {40.0, 2.0}, {60.0, 4.0}, {90.0, 8.0}, {120.0, 16.0}};
constexpr double kWithin = 0.003;  // of the Y span of the dump (divided back)
constexpr int kExcludedCode = 2;   // the dump's bit of a point left out of the refinement

struct Dumped {
    const char* column;
    double GsasDumpPoint::*value;
};
const Dumped kDumped[] = {
    {"EXP", &GsasDumpPoint::obs}, {"THE", &GsasDumpPoint::calc}, {"DIF", &GsasDumpPoint::diff}};

const TableColumn& ColumnOf(const Table& table, const std::string& label) {
    static const TableColumn none;
    for (const TableColumn& column : table.columns) {
        if (column.label == label) {
            return column;
        }
    }
    ADD_FAILURE() << "no column " << label;
    return none;
}

double FactorAt(double x) {
    double factor = 1;
    for (const auto& range : kPbso4Ranges) {
        factor = x >= range.first ? range.second : factor;
    }
    return factor;
}

// POWPLOT draws at most 5000 of the dump's points, leaving one out here and there: each table
// point is paired with a dump point within a device unit of its X, in order, the pairs chosen
// so that their differences add up to the least. Returns the largest difference.
double LargestPairedDifference(const std::vector<TablePoint>& table,
                               const std::vector<std::pair<double, double>>& dump, double xTol) {
    struct Step {
        double cost;
        std::size_t from;  // the partner of the point before
    };
    std::vector<std::vector<std::pair<std::size_t, Step>>> steps(table.size());
    std::size_t first = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        while (first < dump.size() && dump[first].first < table[i].x - xTol) {
            ++first;
        }
        for (std::size_t j = first; j < dump.size() && dump[j].first <= table[i].x + xTol; ++j) {
            Step best{-1, 0};
            if (i == 0) {
                best.cost = 0;
            }
            for (const auto& before : i > 0 ? steps[i - 1] : steps[0]) {
                if (i > 0 && before.first < j &&
                    (best.cost < 0 || before.second.cost < best.cost)) {
                    best = {before.second.cost, before.first};
                }
            }
            if (best.cost >= 0) {
                steps[i].push_back(
                    {j, {best.cost + std::fabs(table[i].y - dump[j].second), best.from}});
            }
        }
        if (steps[i].empty()) {
            ADD_FAILURE() << "no dump point left within " << xTol << " of X " << table[i].x;
            return 1e300;
        }
    }
    auto at = std::min_element(
        steps.back().begin(), steps.back().end(),
        [](const auto& a, const auto& b) { return a.second.cost < b.second.cost; });
    double worst = 0;
    for (std::size_t i = table.size(); i-- > 0;) {
        worst = std::max(worst, std::fabs(table[i].y - dump[at->first].second));
        if (i > 0) {
            const std::size_t from = at->second.from;
            at = std::find_if(steps[i - 1].begin(), steps[i - 1].end(),
                              [from](const auto& s) { return s.first == from; });
        }
    }
    return worst;
}

std::string Converted(const TempDir& work, const std::string& source, int32_t format) {
    const std::string copy = work.file(fs::path(source).filename().string());
    WriteFileBytes(copy, ReadFileBytes(source));
    FileSet* set = new FileSet(format);
    set->AddCopy(copy.c_str());
    BatchSession session;
    BatchWorker(session, set);
    return ReadFileBytes(copy.substr(0, copy.rfind('.')) + ".txt");
}

}  // namespace scaled_real

TEST(GsasRealScaled, Pbso4DividedBackHoldsGsasCounts) {
    using namespace scaled_real;
    const char* folder = std::getenv("ZELK_GSAS_REAL_2");
    if (folder == nullptr || *folder == 0) {
        GTEST_SKIP() << "ZELK_GSAS_REAL_2 names no folder of real GSAS plots: PbSO4 not held";
    }
    const std::string source = std::string(folder) + "/powplot_PBSO4_4scales.PS";
    const std::string dumpName = "powplot_PBSO4_4scales.gsas-ascii.TXT";
    ASSERT_TRUE(FileExists(source)) << source;
    const std::vector<GsasDumpPoint> dump =
        ReadGsasDump(ReadFileBytes(std::string(folder) + "/" + dumpName), dumpName);
    ASSERT_FALSE(dump.empty());
    const PageAxes axes = ReadPageAxes(ReadFileBytes(source));
    const double xTol = axes.x.Unit();
    for (const bool divided : {false, true}) {
        SCOPED_TRACE(divided ? "--unscale" : "as drawn");
        TempDir work;
        const Table table = ReadXyyyTable(
            Converted(work, source, FORMAT_XYYY | (divided ? FORMAT_UNSCALE : 0)), "PbSO4");
        std::vector<std::string> labels;
        for (const TableColumn& column : table.columns) {
            labels.push_back(column.label);
        }
        ASSERT_EQ(labels, (std::vector<std::string>{"EXP", "THE", "DIF", "REF", "Z-LINE"}));
        const double zero = ColumnOf(table, "Z-LINE").points.front().y;
        double low = 0, high = 0;
        for (const GsasDumpPoint& p : dump) {
            const double f = divided ? FactorAt(p.x) : 1;
            if ((p.code & kExcludedCode) == 0) {
                for (const double v : {p.obs / f, p.calc / f, p.diff / f}) {
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            }
        }
        const double span = high - low;
        for (const Dumped& q : kDumped) {
            std::vector<std::pair<double, double>> expected;
            for (const GsasDumpPoint& p : dump) {
                expected.push_back({p.x, p.*q.value / (divided ? FactorAt(p.x) : 1)});
            }
            std::vector<TablePoint> points = ColumnOf(table, q.column).points;
            for (TablePoint& p : points) {
                p.y -= std::string(q.column) == "DIF" ? zero : 0;  // GSAS's YDIFF: from the line
            }
            const double worst = LargestPairedDifference(points, expected, xTol);
            EXPECT_LE(worst, kWithin * span) << q.column;
            std::cout << "[ GsasReal ] PbSO4 " << (divided ? "--unscale " : "as drawn ") << q.column
                      << ": " << points.size() << " points (GSAS " << dump.size()
                      << "); largest difference " << worst << " (" << 100.0 * worst / span
                      << " % of the span " << span << ")" << std::endl;
        }
    }
}

TEST(GsasRealScaled, TheGarnetPlotCutShortFails) {
    const std::string source = GsasRealDirectory() + "/powplot_GARNET_obs.PS";
    if (!FileExists(source)) {
        GTEST_SKIP() << "no " << source << ": the cut plot not tried";
    }
    TempDir work;
    const std::string cut = work.file("garnet_cut.PS");
    WriteFileBytes(cut, ReadFileBytes(source).substr(0, 100000));
    FileSet* set = new FileSet(FORMAT_XYYY);
    set->AddCopy(cut.c_str());
    BatchSession session;
    BatchWorker(session, set);
    const std::string log = ReadFileBytes(work.file("log.txt"));
    EXPECT_NE(log.find(InputLine("garnet_cut.PS") + "Error with Source file.\r\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(FileExists(work.file("garnet_cut.txt")));
}

namespace {

// The picture of a real plot, converted from a copy, and its texts.
class GsasRealPicture : public ::testing::Test {
protected:
    // Converts the plot `name` of `directory` with its picture; false when there is no such
    // plot, with the reason in `missing`.
    bool Draw(const std::string& directory, const std::string& name) {
        const std::string source = directory + "/" + name;
        if (!FileExists(source)) {
            missing = "no " + name + " in " + directory;
            return false;
        }
        const ExampleConversion c = ConvertCopy(source, work, name, FORMAT_XYYY | FORMAT_SVG);
        EXPECT_EQ(c.result, 1) << c.log;
        EXPECT_EQ(c.svgProblem, "");
        svg = ReadFileBytes(work.file(fs::path(name).replace_extension(".svg").string()));
        texts = ReadSvgElements(svg, "text");
        return true;
    }

    TempDir work;
    std::string missing;
    std::string svg;
    std::vector<SvgElement> texts;
};

}  // namespace

// The two-phase garnet's picture says what its plot says: its title lines above the frame in
// their order, the X axis's name decoded under it and the Y axis's beside it, upwards, and each
// phase's row of ticks named in a colour of its own.
TEST_F(GsasRealPicture, ShowsTheTwoPhaseGarnetsWords) {
    if (!Draw(GsasRealDirectory(), "powplot_GARNET_2phase_diff.PS")) {
        GTEST_SKIP() << missing;
    }
    const SvgElement* first =
        FindSvgText(texts, "garnet plus a second (fictitious) garnet phase            Hist  1");
    const SvgElement* second =
        FindSvgText(texts, "Lambda 1.9090 A, L-S cycle   18          Obsd. and Diff. Profiles");
    const SvgElement* xName = FindSvgText(texts, "2\xce\x98, deg");
    const SvgElement* yName = FindSvgText(texts, "Counts");
    ASSERT_TRUE(first && second && xName && yName) << svg.substr(0, 4000);
    EXPECT_LT(first->Y(), second->Y());
    EXPECT_LT(second->Y(), kSvgPlotTop);
    EXPECT_GT(xName->Y(), kSvgPlotBottom);
    EXPECT_LT(yName->X(), kSvgPlotLeft);
    EXPECT_EQ(yName->Attribute("transform").rfind("rotate(-90 ", 0), 0u);
    const SvgElement* phase1 = FindSvgText(texts, "Phase 1");
    const SvgElement* phase2 = FindSvgText(texts, "Phase 2");
    ASSERT_TRUE(phase1 && phase2);
    EXPECT_EQ(phase1->Attribute("fill"), PhaseColour(0));
    EXPECT_EQ(phase2->Attribute("fill"), PhaseColour(1));
    EXPECT_NE(phase1->Attribute("fill"), phase2->Attribute("fill"));
    EXPECT_GT(phase1->X(), kSvgPlotRight);
    // The axes numbered as GSAS numbers them: 40 to 140 degrees, 0 to 2 thousand counts.
    for (const char* number : {"40", "60", "80", "100", "120", "140", "0", "1000", "2000"}) {
        EXPECT_NE(FindSvgText(texts, number), nullptr) << number;
    }
    EXPECT_EQ(FindSvgText(texts, "3000"), nullptr);
}

// The PbSO4 plot's four ranges drawn larger, each a band with its factor, in their order.
TEST_F(GsasRealPicture, MarksThePbso4PlotsScaleRanges) {
    if (!Draw(GsasRealSecondDirectory(), "powplot_PBSO4_4scales.PS")) {
        GTEST_SKIP() << missing;
    }
    std::vector<SvgElement> bands = ReadSvgElements(svg, "rect");
    ASSERT_FALSE(bands.empty());
    bands.erase(bands.begin());  // the white ground
    ASSERT_EQ(bands.size(), 4u);
    double left = 0;
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const std::string factor = "\xc3\x97" + std::to_string(2 << k);
        const SvgElement* label = FindSvgText(texts, factor);
        ASSERT_NE(label, nullptr) << factor;
        EXPECT_GT(bands[k].X(), left) << factor;
        EXPECT_GT(label->X(), bands[k].X()) << factor;
        left = bands[k].X();
    }
    EXPECT_NE(FindSvgText(texts, "Scaling: 40.0(  2.0X)  60.0(  4.0X)  90.0(  8.0X) 120.0( 16.0X)"),
              nullptr);
}
