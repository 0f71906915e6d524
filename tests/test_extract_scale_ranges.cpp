// The scale ranges of a GSAS plot: read from its title line, kept as drawn in the table, and
// divided back on request, each point by the factor of its range; and a source cut short.
#include <gtest/gtest.h>

#include <cmath>  // fabs
#include <string>
#include <vector>

#include "common/gsas_files.h"  // ReadXyyyTable
#include "common/testing.h"
#include "extract/converter.h"
#include "extract/scale_ranges.h"
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_UNSCALE
#include "support/text_stream.h"
#include "tools/scaled_plot.h"

namespace {

using gsasplot::Point;

struct RangesCase {
    const char* text;
    std::vector<ScaleRange> ranges;  // none: not a line of ranges
};

TEST(ScaleRanges, AreReadFromGsasTitleLine) {
    const std::vector<RangesCase> cases = {
        {"Scaling: 40.0(  2.0X)  60.0(  4.0X)  90.0(  8.0X) 120.0( 16.0X)   ",
         {{40, 2}, {60, 4}, {90, 8}, {120, 16}}},
        {"Scaling:  5.5(  0.5X)", {{5.5, 0.5}}},
        {"  Scaling: 1.0(2.0x)", {{1, 2}}},
        {"Scaling:", {}},
        {"Scaling: 40.0(  2.0X)  30.0(  4.0X)", {}},  // starts that do not increase
        {"Scaling: 40.0(  0.0X)", {}},
        {"Scaling: 40.0(  2.0)", {}},
        {"Scaling: 40.0  2.0X", {}},
        {"Scaling: 40.0(  2.0X) and more", {}},
        {"Lambda 1.5405 A                          Obsd. and Diff. Profiles ", {}},
        {"", {}},
    };
    for (const RangesCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScaleRange> ranges = {{1, 1}};
        EXPECT_EQ(ParseScaleRanges(c.text, ranges), c.ranges.empty() ? 0 : 1);
        ASSERT_EQ(ranges.size(), c.ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].from, c.ranges[i].from);
            EXPECT_EQ(ranges[i].factor, c.ranges[i].factor);
        }
    }
    EXPECT_EQ(DescribeScaleRanges({{40, 2}, {60, 4}, {12.5, 0.5}}),
              "x2 from 40, x4 from 60, x0.5 from 12.5");
}

// Points of one device column (X 40) about the start of x2 from 40: the first two were counted
// before it, the last two beyond. X cannot tell them apart; the curve divided back runs smooth
// only where they part.
TEST(ScaleRanges, APointSharingTheStartsColumnTakesTheFactorThatKeepsTheCurveSmooth) {
    struct Drawn {
        double x, counted;
        bool beyond;
    };
    const std::vector<Drawn> rising = {{39.9, 100, false}, {39.95, 102, false}, {40.0, 104, false},
                                       {40.0, 106, false}, {40.0, 108, true},   {40.0, 110, true},
                                       {40.05, 112, true}, {40.1, 114, true}};
    const std::vector<ScaleRange> ranges = {{40.0, 2.0}};
    for (const bool decreasing : {false, true}) {
        SCOPED_TRACE(decreasing ? "drawn right to left" : "drawn left to right");
        std::vector<Drawn> points = rising;
        if (decreasing) {
            points.assign(rising.rbegin(), rising.rend());
        }
        RangeStarts starts(ranges, 0.05, decreasing, 0.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Drawn& p = points[i];
            starts.See(static_cast<int32_t>(i), p.x, p.beyond ? 2 * p.counted : p.counted);
        }
        starts.Settle();
        // A difference about its zero line, of the same points, placed as the curve was.
        RangeStarts difference(ranges, 0.05, decreasing, -50.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Drawn& p = points[i];
            const double distance = i % 2 == 0 ? 3.0 : -3.0;
            difference.See(static_cast<int32_t>(i), p.x, -50.0 + distance * (p.beyond ? 2 : 1));
        }
        difference.SettleLike(starts);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Drawn& p = points[i];
            const int32_t index = static_cast<int32_t>(i);
            EXPECT_EQ(starts.FactorOf(index, p.x), p.beyond ? 2.0 : 1.0) << "point " << i;
            EXPECT_EQ(starts.DividedBack(index, p.x, p.beyond ? 2 * p.counted : p.counted),
                      p.counted);
            EXPECT_EQ(difference.FactorOf(index, p.x), p.beyond ? 2.0 : 1.0) << "point " << i;
        }
    }
}

struct Converted {
    int result;
    std::string log;
    std::string failure;
    std::string ranges;
    std::string table;
    bool tableWritten;
};

Converted ConvertIn(const TempDir& dir, const std::string& name, int32_t format) {
    TextStream log;
    EXPECT_EQ(log.Open(dir.file("log.txt").c_str(), TextStream::TEXT), 1);
    Converter converter(dir.file(name).c_str(), nullptr, format);
    Converted c;
    c.result = converter.Convert(nullptr, log);
    log.Close();
    c.log = ReadFileBytes(dir.file("log.txt"));
    c.failure = converter.Failure().reason;
    c.ranges = converter.ScaleRangesText();
    const std::string table = dir.file(name.substr(0, name.rfind('.')) + ".txt");
    c.tableWritten = FileExists(table);
    c.table = ReadFileBytes(table);
    return c;
}

const TableColumn* ColumnOf(const Table& table, const std::string& label) {
    for (const TableColumn& column : table.columns) {
        if (column.label == label) {
            return &column;
        }
    }
    ADD_FAILURE() << "no column " << label;
    return nullptr;
}

// Each column's points against what the plot drew (the truth) or held as counted: within a
// device unit, or, divided back, within a unit over the factor; a difference within a unit, as
// the zero line it is measured from stays where the device rounded it.
void ExpectColumn(const Table& table, const std::string& label, const std::vector<Point>& expected,
                  double unitY, const ScaledPlot& plot, bool counted) {
    const TableColumn* column = ColumnOf(table, label);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->points.size(), expected.size()) << label;
    int off = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double factor = ScaleFactorAt(plot, expected[i].x);
        const double tolerance = (counted && label != "DIF" ? unitY / factor : unitY) * 1.01;
        if (std::fabs(column->points[i].y - expected[i].y) > tolerance && ++off <= 5) {
            ADD_FAILURE() << label << " point " << i << " at X " << expected[i].x << ": "
                          << column->points[i].y << ", expected " << expected[i].y;
        }
    }
}

TEST(ScaleRanges, TheTableKeepsTheValuesAsDrawnAndUnscaleGivesTheCounts) {
    TempDir dir;
    ScaledPlot plot;
    std::string problem;
    ASSERT_TRUE(WriteScaledPlot(dir.file("run1.ps"), plot, problem)) << problem;
    const double unitY = plot.truth.unit_y;

    const Converted drawn = ConvertIn(dir, "run1.ps", FORMAT_XYYY);
    ASSERT_EQ(drawn.result, 1) << drawn.log;
    EXPECT_EQ(drawn.ranges, "x2 from 40, x4 from 60");
    const Table asDrawn = ReadXyyyTable(drawn.table, "as drawn");
    ExpectColumn(asDrawn, "EXP", plot.truth.of(gsasplot::Category::EXP)[0].points, unitY, plot,
                 false);
    ExpectColumn(asDrawn, "THE", plot.truth.of(gsasplot::Category::THE)[0].points, unitY, plot,
                 false);

    const Converted counted = ConvertIn(dir, "run1.ps", FORMAT_XYYY | FORMAT_UNSCALE);
    ASSERT_EQ(counted.result, 1) << counted.log;
    EXPECT_EQ(counted.log, drawn.log) << "the log is that of the table as drawn";
    const Table asCounted = ReadXyyyTable(counted.table, "divided back");
    ExpectColumn(asCounted, "EXP", plot.observed, unitY, plot, true);
    ExpectColumn(asCounted, "THE", plot.calculated, unitY, plot, true);
    ExpectColumn(asCounted, "DIF", plot.difference, unitY, plot, true);
    const TableColumn* zero = ColumnOf(asCounted, "Z-LINE");
    ASSERT_NE(zero, nullptr);
    EXPECT_NEAR(zero->points.front().y, plot.zero, unitY) << "the zero line stays as drawn";
    EXPECT_EQ(ColumnOf(asCounted, "REF")->points.size(), 3u);

    // A plot without ranges is the same table with or without the request.
    gsasplot::Options plain;
    plain.x = {0.0, 100.0};
    plain.y = {0.0, 100.0};
    gsasplot::Plot unscaled(plain);
    unscaled.add_crosses({{10, 20}, {50, 60}, {90, 30}});
    ASSERT_TRUE(unscaled.write(dir.file("plain.ps"))) << unscaled.error();
    const Converted asIs = ConvertIn(dir, "plain.ps", FORMAT_XYYY);
    EXPECT_EQ(asIs.ranges, "");
    EXPECT_EQ(ConvertIn(dir, "plain.ps", FORMAT_XYYY | FORMAT_UNSCALE).table, asIs.table);
}

// A file cut at any place before its end fails with the source error and leaves no table;
// cut after its last page, where its trailer was promised, as well.
TEST(SourceCutShort, FailsWithTheSourceErrorAndNoTable) {
    TempDir dir;
    ScaledPlot plot;
    std::string problem;
    ASSERT_TRUE(WriteScaledPlot(dir.file("whole.ps"), plot, problem)) << problem;
    const std::string bytes = ReadFileBytes(dir.file("whole.ps"));
    std::vector<std::size_t> cuts;
    for (const gsasplot::Span& span : plot.spans) {
        cuts.push_back(static_cast<std::size_t>((span.begin + span.end) / 2));  // inside it
        if (span.element == gsasplot::Element::TRAILER) {
            cuts.push_back(static_cast<std::size_t>(span.begin));  // just before "%%Trailer"
        }
    }
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(bytes.size()));
        WriteFileBytes(dir.file("half.ps"), bytes.substr(0, cut));
        const Converted c = ConvertIn(dir, "half.ps", FORMAT_XYYY);
        EXPECT_EQ(c.result, 0);
        EXPECT_EQ(c.log.substr(c.log.find("half.ps") + 7), "\r\n\r\nError with Source file.\r\n");
        EXPECT_EQ(c.failure,
                  "Error with Source file. (it ends before its last page does: cut short?)");
        EXPECT_FALSE(c.tableWritten);
    }
    EXPECT_EQ(ConvertIn(dir, "whole.ps", FORMAT_XYYY).result, 1);
}

}  // namespace
