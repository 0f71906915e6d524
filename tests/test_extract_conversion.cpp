// Whole conversions: plots from the plot writer come back as drawn (within one device unit) in
// both layouts; the log block of a success and of every failure; the progress posted; aborts;
// the temporary files a conversion leaves behind (none); the converter's paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>  // strtod
#include <filesystem>
#include <string>
#include <vector>

#include "common/log_text.h"
#include "common/plot_kit.h"  // PowderOptions
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/converter.h"
#include "output/output_format.h"
#include "support/abort_flag.h"
#include "support/text_stream.h"
#include "support/ui_seam.h"
#include "tools/plot.h"

namespace {

using gsasplot::Category;
using gsasplot::Point;

// The names come without their directory and in the order the system lists them, which is not
// fixed, so a test can rely on emptiness or compare without regard to order.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// The progress bar of the tests: records each position and raises the abort flag at one.
std::vector<int> posted;
// The default -1 matches none of the positions a conversion posts (10 to 100), so nothing is
// aborted until a RecordingBar is given a position.
int abortAt = -1;

// A plain function, so what it records lives in the two variables above and not in the bar object.
// The position is stored before the flag goes up: with abortAt at 30, `posted` still ends in 30.
void RecordPosition(WindowHandle, int position) {
    posted.push_back(position);
    if (position == abortAt) {
        AbortFlag.store(true, std::memory_order_relaxed);
    }
}

// Redirects the progress messages for the length of a scope. The hook and both variables are
// shared by the whole program, so one bar at a time should be alive; the blocks of a test each
// make their own after the last one has gone.
class RecordingBar {
public:
    explicit RecordingBar(int abortPosition = -1) : saved(GetUiOps()) {
        // Starts from a copy of the current operations, so that post_position is the one entry
        // that changes.
        UiOps ops = saved;
        ops.post_position = RecordPosition;
        SetUiOps(ops);
        // Emptied here and not in the destructor: a test that converts twice under one bar would
        // see the positions of both runs in a row.
        posted.clear();
        abortAt = abortPosition;
    }
    ~RecordingBar() {
        SetUiOps(saved);
        abortAt = -1;
        // The flag is global and outlives the bar. Left raised after an abort test, it would still
        // be up when the next conversion starts.
        AbortFlag.store(false, std::memory_order_relaxed);
    }

private:
    UiOps saved;
};

struct Conversion {
    // Neither 0 nor 1, the two results the tests expect, so a result that was never assigned
    // cannot pass for either.
    int result = -99;
    std::string log;
    std::string table;
    bool tableExists = false;
    ConversionFailure failure;
    std::vector<std::string> diagnostics;
};

// Converts dir/name with a log of its own; the table is looked for beside the source.
Conversion Convert(const TempDir& dir, const std::string& name, int32_t format) {
    const std::string source = dir.file(name);
    const std::string logPath = dir.file("log.txt");
    Conversion c;
    {
        // The log and the converter live in this inner block, so both are gone before the files
        // are looked at: the log is closed and complete, and a test that then lists the temporary
        // directory sees what outlived the converter.
        TextStream log;
        EXPECT_EQ(log.Open(logPath.c_str(), TextStream::TEXT), 1);
        // A null output path lets the converter derive the table's path from the source, which is
        // the path looked up below.
        Converter converter(source.c_str(), nullptr, format);
        c.result = converter.Convert(nullptr, log);
        // Taken while the converter is alive and held by value in the result, so the tests can
        // read them after it has been destroyed.
        c.failure = converter.Failure();
        c.diagnostics = converter.Diagnostics();
        log.Close();
    }
    c.log = ReadFileBytes(logPath);
    // "run1.ps" gives "run1.txt". For a source that is itself named "run1.txt" this is the source,
    // so tableExists then says nothing about a table having been written.
    const std::string table = dir.file(name.substr(0, name.rfind('.')) + ".txt");
    c.tableExists = FileExists(table);
    c.table = ReadFileBytes(table);
    return c;
}

// Uses the fixed name run1.ps because SuccessLog and the literal SuccessBlock("run1", ...)
// expectations are built on it. A failed write is an EXPECT, since ASSERT cannot be used in a
// function that returns a value.
Conversion WriteAndConvert(gsasplot::Plot& plot, const TempDir& dir, int32_t format) {
    const std::string source = dir.file("run1.ps");
    EXPECT_TRUE(plot.write(source)) << plot.error();
    return Convert(dir, "run1.ps", format);
}

// Gives one part more than there are separators, empty parts included: "a\tb\t" split by a tab is
// "a", "b", "". Empty cells therefore keep their place in a row. `by` must not be empty, or `from`
// would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(by, from)) != std::string::npos; from = at + by.size()) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

// One curve as the table shows it: its header label without the padding, and its points in row
// order.
struct Column {
    std::string label;
    std::vector<Point> points;
};

// The whole cell must be a number: strtod leaves `end` at the first character it did not take, so
// "12.5x" fails here. An empty cell fails too; ParseTable skips the empty cells that mean "no
// point" before it calls this.
double Number(const std::string& cell) {
    char* end = nullptr;
    const double v = std::strtod(cell.c_str(), &end);
    EXPECT_TRUE(!cell.empty() && *end == 0) << "cell '" << cell << "'";
    return v;
}

// Header cells are padded with a space before the tab, as in "EXP \tTHE ", while the last one is
// not; trimming makes both compare alike.
std::string Label(std::string cell) {
    while (!cell.empty() && cell.back() == ' ') {
        cell.pop_back();
    }
    return cell;
}

// Reads a table back into its curves; `rowXs` receives the shared X column when there is one.
std::vector<Column> ParseTable(const std::string& bytes, int32_t format,
                               std::vector<double>* rowXs = nullptr) {
    std::vector<std::string> lines = Split(bytes, "\r\n");
    EXPECT_EQ(lines.back(), "") << "the table ends with CR LF";
    // Drops the empty part after the final CR LF, which would otherwise be parsed as a row. What
    // remains must still hold the header line, since lines[0] is read next.
    lines.pop_back();
    const std::vector<std::string> header = Split(lines[0], "\t");
    std::vector<Column> columns;
    // Labels start at cell 1 in both layouts, after an X cell. In XYXY each curve has an X and a Y
    // column, so curve k is labelled in cell 2k + 1; in XYYY the curves share one X column and the
    // label of curve k is in cell k + 1.
    const std::size_t first = 1, stride = format == FORMAT_XYXY ? 2 : 1;
    for (std::size_t i = first; i < header.size(); i += stride) {
        columns.push_back({Label(header[i]), {}});
    }
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const std::vector<std::string> cells = Split(lines[r], "\t");
        if (format == FORMAT_XYXY) {
            // A pair of cells for each curve, and one more cell because a tab follows the last
            // pair: three curves give seven cells.
            EXPECT_EQ(cells.size(), 2 * columns.size() + 1) << lines[r];
            // The check above reports a wrong count but does not stop, so the loop has its own
            // bound against a row that is too short.
            for (std::size_t k = 0; k < columns.size() && 2 * k + 1 < cells.size(); ++k) {
                // An empty X cell means that this curve has no point in the row, as when it is
                // shorter than the others.
                if (!cells[2 * k].empty()) {
                    columns[k].points.push_back({Number(cells[2 * k]), Number(cells[2 * k + 1])});
                }
            }
        } else {
            EXPECT_EQ(cells.size(), columns.size() + 1) << lines[r];
            const double x = Number(cells[0]);
            if (rowXs != nullptr) {
                // Every row adds its X, whichever curves have a value there, so the order of the
                // rows can be checked apart from the curves.
                rowXs->push_back(x);
            }
            for (std::size_t k = 0; k < columns.size() && k + 1 < cells.size(); ++k) {
                // The X belongs to the row, so a curve without a point at that X leaves its cell
                // empty, and it is skipped rather than read as zero.
                if (!cells[k + 1].empty()) {
                    columns[k].points.push_back({x, Number(cells[k + 1])});
                }
            }
        }
    }
    return columns;
}

// The table holds, category by category in column order, every curve of the truth in
// ascending top, each point within one device unit of what was drawn.
void ExpectTruth(const std::vector<Column>& columns, const gsasplot::Truth& truth) {
    // Runs over the table's columns across all categories, while `i` below starts again for each
    // one.
    std::size_t k = 0;
    // The converter's own category list gives the column order and the labels; the entry with
    // CAT_END closes it. The cast below needs the plot writer's Category to number the categories
    // in the same way.
    for (const CurveCategoryEntry* e = CurveCategory; e->id != CAT_END; ++e) {
        std::vector<gsasplot::Curve> curves = truth.of(static_cast<Category>(e->id));
        // Sorts a copy by top. Being stable, it keeps curves with equal tops in the order the
        // truth lists them.
        std::stable_sort(
            curves.begin(), curves.end(),
            [](const gsasplot::Curve& a, const gsasplot::Curve& b) { return a.top < b.top; });
        for (std::size_t i = 0; i < curves.size(); ++i, ++k) {
            // An ASSERT leaves this helper only: the test that called it goes on with its next
            // statement.
            ASSERT_LT(k, columns.size()) << "missing " << e->label;
            // A category is numbered only when it has several curves: one row of reflections is
            // "REF", two are "REF1" and "REF2".
            const std::string label =
                std::string(e->label) + (curves.size() > 1 ? std::to_string(i + 1) : "");
            EXPECT_EQ(columns[k].label, label);
            const std::vector<Point>& got = columns[k].points;
            const std::vector<Point>& drawn = curves[i].points;
            ASSERT_EQ(got.size(), drawn.size()) << label;
            // The AUX Y is a printed number, read back exactly as printed.
            const double unitY = e->id == CAT_AUX ? 1e-9 : truth.unit_y;
            // Both lists are known to have the same length by now, so `j` is valid in each.
            for (std::size_t j = 0; j < got.size(); ++j) {
                EXPECT_NEAR(got[j].x, drawn[j].x, truth.unit_x) << label << " point " << j;
                EXPECT_NEAR(got[j].y, drawn[j].y, unitY) << label << " point " << j;
            }
        }
    }
    // Everything expected has been matched by now, so a larger column count means curves that were
    // never drawn or should have been refused.
    EXPECT_EQ(k, columns.size()) << "columns the plot does not have";
}

// The log block a successful conversion of run1.ps writes, from the truth's counts.
std::string SuccessLog(const gsasplot::Truth& truth) {
    struct Line {
        Category category;
        const char* prefix;
    };
    // The order of this list is the order in which the log must give its count lines.
    const Line lines[] = {
        {Category::EXP, "* Experimental( "},      {Category::PLOT, "* Plot( "},
        {Category::THE, "* Theoretical curve( "}, {Category::DIF, "* Difference curve( "},
        {Category::REF, "* Reflection( "},        {Category::AUX, "* Auxiliary( "},
        {Category::ZLINE, "* Zero-Line( "},
    };
    std::string counts;
    for (const Line& l : lines) {
        // A category without curves has no line at all, not one with a zero; two rows of
        // reflections give "* Reflection( 2 )".
        if (!truth.of(l.category).empty()) {
            counts += l.prefix + std::to_string(truth.of(l.category).size()) + " )\r\n";
        }
    }
    return SuccessBlock("run1", counts);
}

// A bell curve with the value 1 at `centre`, falling to 1/e (about 0.37) at a distance of `width`
// on either side. `width` must not be zero.
double Bump(double x, double centre, double width) {
    const double d = (x - centre) / width;
    return std::exp(-d * d);
}

// A refinement plot with every category: observed crosses, crosses below zero, the calculated
// and the difference curve, two phases of reflections, plain and rotated notes, the zero line.
void DrawEverything(gsasplot::Plot& plot) {
    std::vector<Point> observed, residual, calculated, difference;
    // X runs from 11.0 to 78.2, which is 67.2 of the 70 units of RefinementOptions' frame. The
    // width matters for the polylines: one that covers too little of the frame is not kept as a
    // curve.
    for (int i = 0; i <= 240; ++i) {
        const double x = 11.0 + i * 0.28;
        const double peaks = 9000 * Bump(x, 26.6, 0.4) + 5000 * Bump(x, 50.1, 0.6) + 800;
        observed.push_back({x, peaks + 90 * std::sin(i * 1.7)});
        calculated.push_back({x, peaks});
        difference.push_back({x, -1200 + 90 * std::sin(i * 1.7)});
        // Forty crosses between -1640 and -1560. Lying below zero is what puts them in the PLOT
        // category rather than with the observed crosses, whose lowest value stays near 710.
        if (i < 40) {
            residual.push_back({x, -1600 + 40 * std::cos(i * 0.9)});
        }
    }
    plot.add_crosses(observed);
    plot.add_crosses(residual, gsasplot::Arms::HORIZONTAL_FIRST);
    plot.add_curve(calculated);
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    // Two rows at different heights, so two REF curves; the higher row, at -400, must come second
    // since the columns go by ascending top.
    plot.add_reflections({20.86, 26.64, 36.54, 39.47, 50.14}, -400.0, "Quartz");
    plot.add_reflections({18.3, 29.4, 44.0, 61.2}, -750.0, "Corundum");
    // The printed text becomes the Y of an AUX point, not the height of the note: this one must
    // read back as X 30, Y 12.5. The two notes carry different numbers because a repeated one is
    // refused.
    plot.add_note({30.0, 9500.0}, "12.5");
    plot.add_note({60.0, 7000.0}, "3", true);
    plot.add_zero_line();
}

// The frame spans 70 in X and 16000 in Y over 9000 by 6400 device units, so one device unit is
// about 0.0078 in X and 2.5 in Y. Tests that draw at chosen positions, such as the narrow polyline
// or the raw zero lines, depend on these limits.
gsasplot::Options RefinementOptions() {
    return PowderOptions({10.0, 80.0, 0}, {-2000.0, 14000.0, 3}, "Quartz and corundum");
}

}  // namespace

TEST(ConversionRoundTrip, EveryCategoryComesBackAsDrawnInBothLayouts) {
    for (int32_t format : {FORMAT_XYYY, FORMAT_XYXY}) {
        gsasplot::Plot plot(RefinementOptions());
        DrawEverything(plot);
        TempDir dir;
        const Conversion c = WriteAndConvert(plot, dir, format);
        const gsasplot::Truth& truth = plot.truth();
        // Without a readable truth the comparisons below would have nothing to stand on, so the
        // test stops here with the writer's own explanation.
        ASSERT_TRUE(truth.readable) << truth.problem;
        // Guards the test itself: if DrawEverything lost a category, the round trip would still
        // pass while no longer covering it.
        for (int cat = 0; cat < gsasplot::kCategoryCount; ++cat) {
            EXPECT_FALSE(truth.of(static_cast<Category>(cat)).empty())
                << "the plot lacks " << gsasplot::CategoryName(static_cast<Category>(cat));
        }
        EXPECT_EQ(c.result, 1);
        EXPECT_EQ(c.log, SuccessLog(truth));
        ExpectTruth(ParseTable(c.table, format), truth);
    }
}

TEST(ConversionRoundTrip, ThePlainBlockOfTheLogReadsLineForLine) {
    // These options change how the file is laid out (line ends, blank lines, long lines) and not
    // what it draws, so the table and log must come out as for a plain file.
    gsasplot::Options options = RefinementOptions();
    options.line_end = gsasplot::LineEnd::CRLF;
    options.blank_every = 7;
    options.long_lines = true;
    gsasplot::Plot plot(options);
    std::vector<Point> observed, calculated, difference;
    for (int i = 0; i <= 100; ++i) {
        const double x = 11.0 + i * 0.68;
        observed.push_back({x, 3000 + 2000 * Bump(x, 40, 3)});
        // Raised by 30, which is 12 device units, so the calculated curve cannot be mistaken for
        // the observed one within the tolerance of one unit.
        calculated.push_back({x, 3000 + 2000 * Bump(x, 40, 3) + 30});
        difference.push_back({x, -900.0 + (i % 3) * 20});
    }
    plot.add_crosses(observed);
    plot.add_curve(calculated);
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    plot.add_reflections({20.0, 40.0, 60.0}, -300.0, "A");
    plot.add_reflections({25.0, 45.0}, -600.0, "B");
    TempDir dir;
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYYY);
    EXPECT_EQ(c.result, 1);
    // Spelled out by hand instead of built by SuccessLog, so a mistake shared by that helper and
    // the converter would show here. The header row below is literal for the same reason.
    EXPECT_EQ(c.log, SuccessBlock("run1",
                                  "* Experimental( 1 )\r\n* Theoretical curve( 1 )\r\n"
                                  "* Difference curve( 1 )\r\n* Reflection( 2 )\r\n"));
    ExpectTruth(ParseTable(c.table, FORMAT_XYYY), plot.truth());
    EXPECT_EQ(Split(c.table, "\r\n")[0], "(X) \tEXP \tTHE \tDIF \tREF1 \tREF2");
}

TEST(ConversionRoundTrip, CurvesDrawnRightToLeftGiveDescendingRows) {
    gsasplot::Options options = RefinementOptions();
    options.right_to_left = true;
    options.frame_vertical_first = true;
    gsasplot::Plot plot(options);
    DrawEverything(plot);
    TempDir dir;
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYYY);
    // Makes sure the option really turned the plot round; otherwise the checks on row order would
    // test the wrong case.
    ASSERT_EQ(plot.truth().orientation, gsasplot::Direction::DECREASING);
    EXPECT_EQ(c.result, 1);
    std::vector<double> rows;
    ExpectTruth(ParseTable(c.table, FORMAT_XYYY, &rows), plot.truth());
    // Enough rows for the order check to mean something: an empty or very short list would count
    // as sorted.
    ASSERT_GT(rows.size(), 200u);
    // Read from the back the rows must ascend, which means descending from the front. Equal
    // neighbours pass, so the next line also asks that the first X be greater than the last.
    EXPECT_TRUE(std::is_sorted(rows.rbegin(), rows.rend())) << "rows must run from high X down";
    EXPECT_GT(rows.front(), rows.back());
}

TEST(ConversionRoundTrip, PowersOfTenScaleBothAxes) {
    struct Case {
        gsasplot::Axis x, y;
    };
    // Between them the two cases put a negative and a positive power on each axis. Both Y ranges
    // include 0, so the zero line drawn below falls inside the frame.
    const Case cases[] = {
        {{0.10, 0.80, -2}, {-2.0e4, 1.4e5, 4}},
        {{1.0e3, 8.0e3, 3}, {-0.02, 0.14, -2}},
    };
    for (const Case& k : cases) {
        gsasplot::Options options;
        options.x = k.x;
        options.y = k.y;
        gsasplot::Plot plot(options);
        const double w = k.x.max - k.x.min, h = k.y.max - k.y.min;
        std::vector<Point> observed, calculated;
        for (int i = 0; i <= 60; ++i) {
            // Positions are fractions of the frame, so the same picture is drawn on both scales: X
            // goes from 2 % to 98 % of the width and the observed Y from 30 % to 50 % of the
            // height. Bump takes the index, not X, for the same reason.
            const double x = k.x.min + w * (0.02 + i * 0.016);
            observed.push_back({x, k.y.min + h * (0.3 + 0.2 * Bump(i, 30, 5))});
            calculated.push_back({x, k.y.min + h * (0.32 + 0.2 * Bump(i, 30, 5))});
        }
        plot.add_crosses(observed);
        plot.add_curve(calculated);
        plot.add_zero_line();
        TempDir dir;
        const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYXY);
        ASSERT_TRUE(plot.truth().readable) << plot.truth().problem;
        EXPECT_EQ(c.result, 1) << c.log;
        ExpectTruth(ParseTable(c.table, FORMAT_XYXY), plot.truth());
    }
}

TEST(ConversionRoundTrip, ANoteWhoseNumberRepeatsAddsNoCurve) {
    gsasplot::Plot plot(RefinementOptions());
    std::vector<Point> observed;
    for (int i = 0; i < 50; ++i) {
        observed.push_back({12.0 + i, 1000.0 + 10 * i});
    }
    plot.add_crosses(observed);
    plot.add_note({30.0, 5000.0}, "12.5");
    plot.add_note({40.0, 6000.0}, "12.5");  // the same number: the collection refuses it
    plot.add_note({50.0, 7000.0}, "13");
    // Rotating the note does not make its number new: this one is refused like the one at 40.
    plot.add_note({55.0, 7000.0}, "12.5", true);
    TempDir dir;
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYXY);
    EXPECT_EQ(c.result, 1);
    const std::vector<Column> columns = ParseTable(c.table, FORMAT_XYXY);
    ExpectTruth(columns, plot.truth());
    ASSERT_EQ(columns.size(), 3u);  // EXP, AUX1, AUX2
    EXPECT_EQ(columns[1].label, "AUX1");
    ASSERT_EQ(columns[1].points.size(), 1u);
    // X 30 shows that the first note with the number is the one kept, not those at 40 or 55.
    EXPECT_NEAR(columns[1].points[0].x, 30.0, plot.truth().unit_x);
    // Compared exactly, since the value comes from the printed text and not from a device
    // position; 12.5 and 13 have exact binary forms.
    EXPECT_EQ(columns[1].points[0].y, 12.5);
    EXPECT_EQ(columns[2].points[0].y, 13.0);
    EXPECT_NE(c.log.find("* Auxiliary( 2 )\r\n"), std::string::npos);
}

// Finding no curve is not a failure: the conversion returns 1 and writes a header without padding
// or tab, and a log without count lines.
TEST(ConversionRoundTrip, APlotWithoutCurvesWritesTheHeaderAlone) {
    gsasplot::Plot plot(RefinementOptions());
    TempDir dir;
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYYY);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.log, SuccessBlock("run1", ""));
    EXPECT_EQ(c.table, "(X)\r\n");
}

TEST(ConversionOutputStage, EachFailureLogsItsLinePostsTheEndAndFails) {
    // Observed crosses run up in X, the zero line down: no common direction.
    gsasplot::Options mixedOptions = RefinementOptions();
    gsasplot::Plot mixed(mixedOptions);
    std::vector<Point> up;
    for (int i = 0; i < 30; ++i) {
        up.push_back({12.0 + 2 * i, 3000.0});
    }
    mixed.add_crosses(up);
    // This run descends from 70 to 50 while the first climbs from 12 to 70. The XYYY layout needs
    // one shared X column, and rows cannot follow both directions. Each run is valid alone, hence
    // the count of 2 in the log.
    mixed.add_crosses(std::vector<Point>{{70.0, 4000.0}, {60.0, 4100.0}, {50.0, 4200.0}});
    TempDir dir;
    ASSERT_TRUE(mixed.write(dir.file("run1.ps"))) << mixed.error();
    ASSERT_EQ(mixed.truth().orientation, gsasplot::Direction::MIXED);
    // Failures at the output stage still post every position up to 100, unlike an abort or an
    // early failure, which stop at the position they reached.
    const std::vector<int> all{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    const std::string input = InputLine("run1.ps");
    {
        RecordingBar bar;
        // A table from an earlier run must not survive a failed conversion, where it could pass
        // for the new result.
        WriteFileBytes(dir.file("run1.txt"), "an older table\r\n");
        const Conversion c = Convert(dir, "run1.ps", FORMAT_XYYY);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.log, input + "* Experimental( 2 )\r\nSource file format problem.\r\n");
        EXPECT_FALSE(c.tableExists);
        EXPECT_EQ(posted, all);
    }
    {
        // Another program holds the table: it keeps its file as it was.
        gsasplot::Plot plot(RefinementOptions());
        // Only the ascending run this time, so the layout is possible and the held file is the one
        // cause of failure.
        plot.add_crosses(up);
        ASSERT_TRUE(plot.write(dir.file("run1.ps")));
        TextStream holder;
        // The exclusive open stays in force during the whole conversion; it is closed only after
        // Convert returns.
        ASSERT_EQ(holder.OpenExclusive(dir.file("run1.txt").c_str(), TextStream::BINARY), 1);
        RecordingBar bar;
        const Conversion c = Convert(dir, "run1.ps", FORMAT_XYYY);
        holder.Close();
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.log, input + "* Experimental( 1 )\r\nError with output file.\r\n");
        EXPECT_EQ(posted, all);
    }
    {
        // No temporary file can be made: an observed curve too long for memory cannot be read
        // back, and no table stays.
        std::vector<Point> many;
        // Twice as many records as fit in kMemoryBytes, so the curve cannot stay in memory and
        // needs a temporary file.
        const int count = 2 * CurveFile::kMemoryBytes / CurveFile::kRecordSize;
        for (int i = 0; i < count; ++i) {
            // X climbs from 10.5 to just under 79.5, inside the frame and in one direction, so all
            // the crosses form a single run.
            many.push_back({10.5 + 69.0 * i / count, 3000.0});
        }
        gsasplot::Plot plot(RefinementOptions());
        plot.add_crosses(many);
        ASSERT_TRUE(plot.write(dir.file("run1.ps")));
        TempDir nowhere;
        // The directory is never created inside `nowhere`, so making a temporary file there must
        // fail. The setting holds until the end of this block.
        TmpDirSetting missing(nowhere.file("missing"));
        RecordingBar bar;
        const Conversion c = Convert(dir, "run1.ps", FORMAT_XYXY);
        EXPECT_EQ(c.result, 0);
        // The curve is still counted, because the marker pass has seen it; the failure comes when
        // its points are read back for the table.
        EXPECT_EQ(c.log, input + "* Experimental( 1 )\r\nError with Source file.\r\n");
        EXPECT_FALSE(c.tableExists);
        EXPECT_EQ(posted, all);
    }
}

TEST(ConversionOutputStage, ASourceNamedLikeItsTableIsNeverOverwritten) {
    gsasplot::Plot plot(RefinementOptions());
    plot.add_crosses(std::vector<Point>{{20.0, 3000.0}, {30.0, 3500.0}, {40.0, 3200.0}});
    TempDir dir;
    // With the extension .txt the derived table path is the source's own path.
    ASSERT_TRUE(plot.write(dir.file("run1.txt")));
    const std::string before = ReadFileBytes(dir.file("run1.txt"));
    const Conversion c = Convert(dir, "run1.txt", FORMAT_XYYY);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.log, InputLine("run1.txt") + "* Experimental( 1 )\r\nError with output file.\r\n");
    // Compared with == inside EXPECT_TRUE so that a failure prints the short message and not the
    // whole plot file twice.
    EXPECT_TRUE(ReadFileBytes(dir.file("run1.txt")) == before) << "the source was changed";
#ifndef _WIN32
    // POSIX names are case-sensitive: the table run1.txt of the source run1.TXT is another
    // file, written beside it.
    TempDir other;
    ASSERT_TRUE(plot.write(other.file("run1.TXT")));
    const Conversion o = Convert(other, "run1.TXT", FORMAT_XYYY);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.log, InputLine("run1.TXT") +
                         "* Experimental( 1 )\r\n\r\nOUTPUT: run1.txt\r\n\r\n"
                         ">>>> Conversion Success <<<<\r\n");
    EXPECT_TRUE(o.tableExists);
    EXPECT_TRUE(ReadFileBytes(other.file("run1.TXT")) == before) << "the source was changed";
#endif
}

// The flag is raised as a position is posted, so each step of 10 stands for one check of the
// converter. Position 100 is left out, since it is posted at the end.
TEST(ConversionAbort, SeenAtEachCheckLeavesNoTableAndNoTemporaryFile) {
    gsasplot::Plot plot(RefinementOptions());
    DrawEverything(plot);
    TempDir dir;
    ASSERT_TRUE(plot.write(dir.file("run1.ps")));
    // The log of an undisturbed run, against which each cut-off log is compared as a prefix.
    const std::string complete = SuccessLog(plot.truth());
    for (int at = 10; at <= 90; at += 10) {
        TempDir temporaries;
        TmpDirSetting here(temporaries.path());
        RecordingBar bar(at);
        const Conversion c = Convert(dir, "run1.ps", FORMAT_XYYY);
        EXPECT_EQ(c.result, 0) << at;
        EXPECT_FALSE(c.tableExists) << at;
        EXPECT_TRUE(Entries(temporaries.path()).empty()) << at;
        std::vector<int> expected;
        // Nothing may be posted after the abort, not even the final 100: an abort at 30 gives 10,
        // 20, 30.
        for (int p = 10; p <= at; p += 10) {
            expected.push_back(p);
        }
        EXPECT_EQ(posted, expected);
        // The log stops after the count lines of the last pass that ran.
        EXPECT_EQ(complete.compare(0, c.log.size(), c.log), 0) << at << "\n" << c.log;
        EXPECT_EQ(c.log.find("OUTPUT"), std::string::npos) << at;
        if (at == 50) {
            // At 50 the marker counts (Experimental and Plot) are written and the curve counts are
            // not: the expected log is everything before the Theoretical line.
            EXPECT_EQ(c.log, Split(complete, "* Theoretical")[0]);
        }
        if (at == 90) {
            // At 90 all count lines are there. Splitting at the CR LF before OUTPUT also cuts off
            // the blank line, so the log must end with the last count.
            EXPECT_EQ(c.log, Split(complete, "\r\nOUTPUT")[0]);
        }
    }
}

TEST(ConversionTemporaryFiles, EachNameIsNewAndNoneOutlivesItsConversion) {
    TempDir dir;  // made before the temporary directory moves
    TempDir temporaries;
    TmpDirSetting here(temporaries.path());
    {
        CurveFile a(CAT_EXP);
        CurveFile b(CAT_EXP);
        ASSERT_NE(a.TempName(), nullptr);
        ASSERT_NE(b.TempName(), nullptr);
        EXPECT_STRNE(a.TempName(), b.TempName());
        // Made with the name, so no other program can take the name in between.
        EXPECT_TRUE(FileExists(a.TempName()));
        EXPECT_TRUE(FileExists(b.TempName()));
        EXPECT_THAT(
            Entries(temporaries.path()),
            testing::UnorderedElementsAre(testing::StartsWith("xy"), testing::StartsWith("xy")));
        // Only `a` is opened, so the block's end covers both cases: a file still open and one
        // whose name was merely reserved.
        ASSERT_EQ(a.OpenFile(CurveFile::WRITE), 1);
        a.AppendPoint(1.0, 2.0);  // left open: the destructor closes it
    }
    EXPECT_TRUE(Entries(temporaries.path()).empty());

    // A full conversion, with curves refused (the repeated note, a narrow polyline), kept and
    // written: nothing is left once the converter is gone.
    gsasplot::Plot plot(RefinementOptions());
    DrawEverything(plot);
    plot.add_note({35.0, 9000.0}, "12.5");
    std::vector<Point> narrow;
    for (int i = 0; i < 10; ++i) {
        // Spans 9 of the frame's 70 units, far too narrow to be kept as a curve.
        narrow.push_back({20.0 + i, 5000.0 + i});
    }
    plot.add_curve(narrow);
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYXY);
    EXPECT_EQ(c.result, 1);
    ExpectTruth(ParseTable(c.table, FORMAT_XYXY), plot.truth());
    // The source, the log and the table are in `dir`, so whatever turned up here would be a
    // temporary file.
    EXPECT_TRUE(Entries(temporaries.path()).empty());
}

// Each names its stage in the failure, and its line as the reason.
TEST(ConvertLog, EachEarlyFailureWritesItsOneLine) {
    struct Case {
        const char* name;
        const char* source;
        const char* line;
        std::vector<int> positions;
        ConversionStage stage;
    };
    // Each source gets one stage further. In flat.ps both segments lie at Y 0, so the drawing has
    // no height; noframe.ps draws two sides of a square and never closes it; nolabels.ps has a
    // closed 1000 by 800 frame but no text. The last position posted belongs to the stage that
    // failed, and 100 is not reached.
    const Case cases[] = {
        {"text.ps",
         "hello\r\nworld\r\n",
         "Either file format is not compatible, or source file has problem.\r\n",
         {10},
         ConversionStage::STAGE_BOUNDS},
        {"flat.ps",
         "n 0 0 m\n100 0 l\nst\nn 100 0 m\n200 0 l\nst\n",
         "Either file format is not compatible, or source file has problem.\r\n",
         {10},
         ConversionStage::STAGE_BOUNDS},
        {"noframe.ps",
         "n 0 0 m\n100 0 l\n100 100 l\nst\n",
         "File format is not compatible. -Fr\r\n",
         {10, 20},
         ConversionStage::STAGE_FRAME},
        {"nolabels.ps",
         "n 0 0 m\n1000 0 l\n1000 800 l\n0 800 l\n0 0 l\nst\n",
         "File format is not compatible. - Ng\r\n",
         {10, 20, 30},
         ConversionStage::STAGE_TICK_LABELS},
    };
    for (const Case& c : cases) {
        TempDir dir;
        RecordingBar bar;
        WriteFileBytes(dir.file(c.name), c.source);
        const Conversion o = Convert(dir, c.name, FORMAT_XYYY);
        EXPECT_EQ(o.result, 0) << c.name;
        EXPECT_EQ(o.log, InputLine(c.name) + c.line) << c.name;
        EXPECT_EQ(posted, c.positions) << c.name;
        EXPECT_FALSE(o.tableExists) << c.name;
        EXPECT_EQ(o.failure.stage, c.stage) << c.name;
        // The reason is the log's line without its line end, so a caller can show it without
        // reading the log.
        EXPECT_EQ(o.failure.reason + "\r\n", c.line) << c.name;
    }
}

TEST(ConvertLog, AMissingSourceLeavesTheInputLineAlone) {
    TempDir dir;
    RecordingBar bar;
    const Conversion o = Convert(dir, "absent.ps", FORMAT_XYYY);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.log, InputLine("absent.ps"));
    // The source is missed before the first position is posted. The cause is then found in the
    // failure alone, since the log has just the input line.
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(o.failure.stage, ConversionStage::STAGE_SOURCE);
    EXPECT_EQ(o.failure.reason, "No such file or directory");
}

// Every name the system takes is converted, its bytes as they are in the log: a "\\" or ":"
// is part of the name, and a path may be longer than a Windows path buffer.
TEST(ConvertLog, ANameOfAnyBytesAndAPathOfAnyLengthAreTakenAsTheyAre) {
    TempDir dir;
    // Two directory names of 200 characters make the path longer than 400 while each single name
    // stays within the usual limit of 255.
    const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e');
    std::filesystem::create_directories(dir.file(deep));
    for (const std::string& name :
         {std::string("run#1.ps"), std::string("caf\xe9.ps"), std::string("a\\b.ps"),
          std::string("c:d.ps"), std::string("Probe_\xCE\xB1.ps"), deep + "/run1.ps"}) {
        // A lone starting point gives no bounds, so the conversion fails. The message still proves
        // that the file was found and read: a missing source would leave only the input line.
        WriteFileBytes(dir.file(name), "n 0 0 m\n");
        const Conversion o = Convert(dir, name, FORMAT_XYYY);
        EXPECT_EQ(o.result, 0) << name;
        EXPECT_EQ(o.log,
                  InputLine(name.substr(name.rfind('/') + 1)) +
                      "Either file format is not compatible, or source file has problem.\r\n")
            << name;
    }
}

// No source at all has no name to convert.
TEST(ConvertLog, NoSourceIsANameErrorWithoutAnInputLine) {
    TextStream log;
    // In binary mode the line ends with a bare LF; the logs opened as TEXT in the other tests come
    // back with CR LF.
    log.OpenInMemory(TextStream::BINARY);
    Converter converter(nullptr, nullptr, FORMAT_XYYY);
    EXPECT_EQ(converter.Convert(nullptr, log), 0);
    EXPECT_EQ(log.TakeText(), "Source File Name Error.\n");
    EXPECT_EQ(converter.Failure().reason, "Source File Name Error.");
}

// A converter serves one conversion. The second call returns 0 like a failure, but writes no
// reason after its input line.
TEST(ConvertLog, ASecondConvertWritesASecondInputLineAndStops) {
    TempDir dir;
    const std::string source = dir.file("noframe.ps");
    WriteFileBytes(source, "n 0 0 m\n100 0 l\n100 100 l\nst\n");
    const std::string logPath = dir.file("log.txt");
    TextStream log;
    ASSERT_EQ(log.Open(logPath.c_str(), TextStream::TEXT), 1);
    Converter converter(source.c_str(), nullptr, FORMAT_XYYY);
    EXPECT_EQ(converter.Convert(nullptr, log), 0);
    EXPECT_EQ(converter.Convert(nullptr, log), 0);
    log.Close();
    const std::string input = InputLine("noframe.ps");
    EXPECT_EQ(ReadFileBytes(logPath), input + "File format is not compatible. -Fr\r\n" + input);
}

TEST(ConvertPaths, TheTableGoesBesideItsSource) {
    struct Case {
        const char* source;
        const char* output;
    };
    // An extension is replaced, and a name without one has .txt added. Only a dot after the last
    // separator counts, whether the separator is a slash or a backslash.
    const Case cases[] = {
        {"D:\\data\\name.ps", "D:\\data\\name.txt"},
        {"D:\\data\\name", "D:\\data\\name.txt"},
        {"/data/run.1/plot", "/data/run.1/plot.txt"},  // a dot in a directory is no extension
        {"/data/run1.ps", "/data/run1.txt"},
    };
    for (const Case& c : cases) {
        Converter converter(c.source, nullptr, FORMAT_XYYY);
        EXPECT_STREQ(converter.SourcePath(), c.source);
        EXPECT_STREQ(converter.OutputPath(), c.output);
    }
    // A path given by the caller is used as it is, with nothing derived from the source.
    Converter given("/data/run1.ps", "/elsewhere/table.txt", FORMAT_XYXY);
    EXPECT_STREQ(given.OutputPath(), "/elsewhere/table.txt");
}

// A path past the 260 characters of a Windows path buffer keeps its table, its picture and its
// pages' tables: the system alone limits a path here.
TEST(ConvertPaths, ASourceOfAnyLengthGetsItsTablePath) {
    // Lengths on both sides of 260, and one far beyond. No file is opened here, so the system's
    // own limits play no part.
    for (const std::size_t length : {259, 260, 261, 4000}) {
        const std::string stem = "/" + std::string(length, 'a');
        Converter bare(stem.c_str(), nullptr, FORMAT_XYYY);
        EXPECT_EQ(bare.SourcePath(), stem);
        EXPECT_EQ(bare.OutputPath(), stem + ".txt");
        Converter paged((stem + ".ps").c_str(), nullptr, FORMAT_XYYY);
        // Choosing a page puts "_page2" before the extension, in the table's path and in the
        // picture's alike.
        paged.SelectPage(0, 1, 2, 3);
        EXPECT_EQ(paged.OutputPath(), stem + "_page2.txt");
        EXPECT_EQ(paged.PicturePath(), stem + "_page2.svg");
    }
    Converter none(nullptr, nullptr, FORMAT_XYYY);
    // The paths of a converter without a source are empty strings and not null: EXPECT_STREQ would
    // tell the two apart.
    EXPECT_STREQ(none.SourcePath(), "");
    EXPECT_STREQ(none.OutputPath(), "");
}

TEST(ConversionPasses, RunsPolylinesAndTickRowsAreKeptOrDroppedByTheirRules) {
    gsasplot::Plot plot(RefinementOptions());
    // A cross at 23 turns the run back: it begins a second run with the cross at 26.
    plot.add_crosses(std::vector<Point>{
        {20.0, 3000.0}, {22.0, 3100.0}, {24.0, 3200.0}, {23.0, 3300.0}, {26.0, 3400.0}});
    // A zero first step sets no direction; the next step does.
    plot.add_crosses(std::vector<Point>{{30.0, 5000.0}, {30.0, 5100.0}, {32.0, 5200.0}});
    plot.add_crosses(std::vector<Point>{{40.0, 7000.0}});  // a lone cross is no run
    std::vector<Point> kept, outside, turning, narrow;
    for (int i = 0; i <= 60; ++i) {
        const double x = 11.0 + i * 1.1;
        // The one polyline that meets every rule: X from 11 to 77, 66 of the frame's 70 units,
        // always rising and inside the frame. The other three each break a single rule.
        kept.push_back({x, 6000.0 + 10 * i});
        outside.push_back({x, i == 30 ? 15000.0 : 6500.0});  // one vertex above the frame
        // At i = 40 X drops to 53.0 after 53.9, so the polyline turns back once.
        turning.push_back({i == 40 ? x - 2.0 : x, 7000.0});
        narrow.push_back({11.0 + i * 0.8, 8000.0});  // 48 of the frame's 70 wide
    }
    plot.add_curve(kept);
    plot.add_curve(outside);
    plot.add_curve(turning);
    plot.add_curve(narrow);
    // Rows A, B, A: the second run of A has the same top as the first and is refused.
    plot.add_reflections({20.0, 30.0}, -400.0, "A");
    plot.add_reflections({25.0, 35.0}, -750.0, "B");
    plot.add_reflections({40.0, 50.0}, -400.0, "A");
    TempDir dir;
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYXY);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.log, SuccessBlock("run1",
                                  "* Experimental( 3 )\r\n* Theoretical curve( 1 )\r\n"
                                  "* Reflection( 2 )\r\n"));
    const std::vector<Column> columns = ParseTable(c.table, FORMAT_XYXY);
    ExpectTruth(columns, plot.truth());
    ASSERT_EQ(columns.size(), 6u);  // EXP1..3, THE, REF1, REF2
    EXPECT_EQ(columns[0].points.size(), 3u);
    EXPECT_EQ(columns[1].points.size(), 2u);  // 23 and 26
    EXPECT_NEAR(columns[1].points[0].x, 23.0, plot.truth().unit_x);
    EXPECT_EQ(columns[2].points.size(), 3u);
    // All 61 points of `kept`. Being the only THE column, it also shows that the other three
    // polylines were dropped.
    EXPECT_EQ(columns[3].points.size(), kept.size());
    EXPECT_NEAR(columns[5].points[1].x, 30.0, plot.truth().unit_x);  // row A from its first run
}

TEST(ConversionPasses, AZeroLineIsALongHorizontalSegmentStrictlyInsideTheFrame) {
    // The frame runs from device (1400, 1100) to (10400, 7500): X 10 to 80, Y -2000 to 14000.
    gsasplot::Plot plot(RefinementOptions());
    // Two crosses are enough for a run, which gives the table an EXP column before the Z-LINE one.
    plot.add_crosses(std::vector<Point>{{20.0, 3000.0}, {22.0, 3100.0}});
    // The first segment is 6750 of 9000 units wide, and exactly 0.75 is not enough. The second
    // lies on the frame's edge and not inside it. The third is accepted although its ends stick
    // out: "inside" concerns its height only.
    for (const char* line : {"n 2000 4000 m", "8750 4000 l", "st",      // exactly 0.75 wide
                             "n 1400 7500 m", "10400 7500 l", "st",     // on the top edge
                             "n 1000 5000 m", "10900 5000 l", "st"}) {  // wider than the frame
        plot.add_raw(line);
    }
    TempDir dir;
    const Conversion c = WriteAndConvert(plot, dir, FORMAT_XYXY);
    EXPECT_EQ(c.result, 1);
    EXPECT_NE(c.log.find("* Zero-Line( 1 )\r\n"), std::string::npos) << c.log;
    const std::vector<Column> columns = ParseTable(c.table, FORMAT_XYXY);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[1].label, "Z-LINE");
    ASSERT_EQ(columns[1].points.size(), 2u);
    // Data units per device unit: the axis range divided by the frame's size, about 0.0078 in X
    // and 2.5 in Y.
    const double unitX = 70.0 / 9000, unitY = 16000.0 / 6400;
    // The ends are not clipped to the frame. Device X 1000 is 400 units left of the frame, about
    // 6.89, and 10900 is 500 units right of it, about 83.89. Device Y 5000 is 3900 units above the
    // bottom: -2000 + 9750 = 7750.
    EXPECT_NEAR(columns[1].points[0].x, 10.0 - 400 * unitX, unitX);
    EXPECT_NEAR(columns[1].points[1].x, 80.0 + 500 * unitX, unitX);
    EXPECT_NEAR(columns[1].points[0].y, -2000.0 + 3900 * unitY, unitY);
    EXPECT_NEAR(columns[1].points[1].y, -2000.0 + 3900 * unitY, unitY);
}

// Said by the batch with the file's name, in the files' order: the converter itself writes
// nothing on standard error.
TEST(Conversion, TheMarkerPassTellsItsCountsInWords) {
    gsasplot::Plot plot(RefinementOptions());
    DrawEverything(plot);
    TempDir dir;
    ASSERT_TRUE(plot.write(dir.file("run1.ps")));
    // The capture starts just before the conversion and is read right after it, so output from
    // writing the plot is not counted.
    testing::internal::CaptureStderr();
    const Conversion c = Convert(dir, "run1.ps", FORMAT_XYYY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(c.result, 1);
    // The counts come back as data: the peaks are the EXP curve and the forty crosses near -1600
    // the PLOT curve.
    EXPECT_EQ(c.diagnostics,
              std::vector<std::string>{"marked points: 1 curve of observed points (EXP), 1 curve "
                                       "reaching below zero (PLOT)"});
}
