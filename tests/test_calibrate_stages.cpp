// The four calibration stages: bounds, frame, powers of ten and the tick labels of both axes,
// on hand-made sources and on plots from the plot writer.
#include <gtest/gtest.h>

#include <cmath>       // sin, fabs, isnan, pow
#include <cstring>     // strlen
#include <functional>  // function
#include <limits>      // quiet_NaN
#include <string>
#include <vector>

#include "common/source_kit.h"
#include "common/source_stages.h"
#include "common/table_values.h"
#include "common/testing.h"
#include "scan/record_ring.h"
#include "tools/plot.h"

namespace {

using namespace ps;

// Checks the calibration steps in turn: the extent of the drawing, the plot's frame, each axis's
// power of ten, and the tick labels that tie device coordinates to data values. Source wraps a
// source text and its Calibrator; the dot runs the bounds stage or the whole chain, while the
// arrow reaches the Calibrator itself, its single stages and its stored results. The order
// matters, since the factors from FindExponents scale the numbers CollectTickLabels reads.
// Hand-made plots probe single rules and failures, and plots from the writer are compared with the
// truth the writer reports.
class Source {
public:
    explicit Source(const std::string& source) : open(source) {}
    Calibrator* operator->() { return &open.Calibrating(); }
    RecordRing* Buffer() { return open.Buffer(); }
    BoundsResult Bounds() { return open.Calibrating().FindBounds(); }
    // The stages in a conversion's order; the result of the last, or of the first that failed.
    int Calibrate() {
        // A failure before the tick labels gives -1, which keeps it apart from the 0 of a failed
        // CollectTickLabels; the failure tests rely on that difference.
        if (Bounds() != BoundsResult::BOUNDS_FOUND || open.Calibrating().FindFrame() != 1) {
            return -1;
        }
        // The result is not checked: an axis whose power of ten cannot be read gets the factor
        // NaN, and CollectTickLabels then fails.
        open.Calibrating().FindExponents();
        return open.Calibrating().CollectTickLabels();
    }
    DrawRecord Head() { return open.Head(); }

private:
    SourceStages open;
};

TEST(FindBoundTest, NeedsThreePointsSpanningBothDirections) {
    struct Case {
        const char* what;
        std::string source;
        BoundsResult result;
    };
    constexpr BoundsResult kNone = BoundsResult::BOUNDS_NO_DRAWING;
    constexpr BoundsResult kFailed = BoundsResult::BOUNDS_FAILED;
    // A source without drawing gives BOUNDS_NO_DRAWING, while drawn points that are too few, or
    // that lie on one vertical or horizontal line, give BOUNDS_FAILED. Coordinate pairs without an
    // operator do not count as drawing.
    const std::vector<Case> cases = {
        {"empty source", "", kNone},
        {"no drawing", "%!PS\nst\ngr\n(5) s\n", kNone},
        {"bare coordinate pairs only", "100 200\n300 400\n500 50\n", kNone},
        {"two points", M({0, 0}) + L({10, 20}), kFailed},
        {"vertical line", M({5, 0}) + L({5, 10}) + L({5, 20}), kFailed},
        {"horizontal line", M({0, 7}) + L({10, 7}) + L({20, 7}), kFailed},
        {"three points", M({0, 0}) + L({10, 5}) + "77 88\n" + L({4, 20}),
         BoundsResult::BOUNDS_FOUND},
    };
    for (const Case& c : cases) {
        Source stages(c.source);
        EXPECT_EQ(stages.Bounds(), c.result) << c.what;
    }
}

TEST(FindBoundTest, ExtentOfAllPointsAndTheSourceRewound) {
    // The pair -500 900 has no operator; if it counted, left would be -500 and top 900 instead of
    // 0 and 20.
    Source stages("%!PS\n" + M({4, 20}) + L({0, 0}) + "-500 900\n" + ST + M({10, 5}));
    ASSERT_EQ(stages.Bounds(), BoundsResult::BOUNDS_FOUND);
    const RECT& b = stages->Bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 10);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.top, 20);
    EXPECT_EQ(stages.Buffer()->HeadOffset(), 0);
    // The head is the %!PS line again, so the next stage starts from the top of the source.
    EXPECT_EQ(stages.Head().kind, RK_OTHER);
}

// The stream gone while the ring still holds records: a long source runs out of records
// before its end (-1); a short one, read whole at opening, cannot be rewound afterwards.
TEST(FindBoundTest, RecordsEndingBeforeTheEndOfTheSourceAreAFailure) {
    std::string source;
    for (int i = 0; i < 40; ++i) {
        // The points (i, 2i) spread in both directions, so the failure cannot come from a drawing
        // without extent.
        source += M({i, 2 * i});
    }
    Source stages(source);
    stages.Buffer()->Close();
    EXPECT_EQ(stages.Bounds(), BoundsResult::BOUNDS_FAILED);
}

TEST(FindBoundDeathTest, SourceThatCannotBeRewoundEndsTheProcess) {
    // Three points with an extent in both directions, so the drawing itself gives no reason to
    // fail.
    Source stages(M({0, 0}) + L({10, 5}) + L({4, 20}));
    stages.Buffer()->Close();
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
    // program. The pattern is matched against the child's standard error, hence the escaped
    // brackets and star.
    EXPECT_EXIT(stages.Bounds(), ::testing::ExitedWithCode(1),
                "^Error in oExtractor::FindBoundInOldFormat\\( RECT \\* rect \\)\n$");
}

TEST(FindFrameTest, LegendBoxBeforeTheFrameIsSkipped) {
    HandPlot plot;
    plot.legend = true;
    Source stages(plot.Source());
    ASSERT_EQ(stages.Bounds(), BoundsResult::BOUNDS_FOUND);
    ASSERT_EQ(stages->FindFrame(), 1);
    const RECT& f = stages->Frame();
    EXPECT_EQ(f.left, kPlotLeft);
    EXPECT_EQ(f.right, kPlotRight);
    EXPECT_EQ(f.bottom, kPlotBottom);
    EXPECT_EQ(f.top, kPlotTop);
    // The source must be rewound after the stage, because the next one reads it from the
    // beginning.
    EXPECT_EQ(stages.Buffer()->HeadOffset(), 0);
}

TEST(FindFrameTest, LegendAloneIsNoFrame) {
    HandPlot plot;
    plot.legend = true;
    plot.frame = false;
    Source stages(plot.Source());
    ASSERT_EQ(stages.Bounds(), BoundsResult::BOUNDS_FOUND);
    EXPECT_EQ(stages->FindFrame(), 0);
    // The frame is not reset on failure, so Frame() is to be trusted only after FindFrame has
    // returned 1.
    EXPECT_EQ(stages->Frame().left, 7000);  // the last candidate stays
    EXPECT_EQ(stages.Buffer()->HeadOffset(), 0);
}

TEST(FindExponentsTest, FirstConfirmedLabelOfEachAxisGivesItsFactor) {
    struct Case {
        const char* what;
        std::vector<std::string> x, y;
        double xScale, yScale;
    };
    // A label belongs to X only where its x is larger than its y, and to Y only where y is larger:
    // (8500, 600) is taken for X, (500, 6500) for Y, and (800, 800) for neither. An axis without a
    // label keeps the factor 1. Of two labels the first decides, so 4 and then -1 gives 1e4.
    const std::vector<Case> cases = {
        {"no labels", {}, {}, 1.0, 1.0},
        {"both", {XExponentAt({8500, 600}, -2)}, {YExponentAt({500, 6500}, 3)}, 0.01, 1000.0},
        {"first counts", {XExponentAt({8500, 600}, 4), XExponentAt({8600, 600}, -1)}, {}, 1e4, 1.0},
        {"X label above the diagonal", {XExponentAt({600, 8500}, 2)}, {}, 1.0, 1.0},
        {"Y label below the diagonal", {}, {YExponentAt({6500, 500}, 2)}, 1.0, 1.0},
        {"on the diagonal", {XExponentAt({800, 800}, 2)}, {YExponentAt({800, 800}, 2)}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        HandPlot plot;
        plot.xExponents = c.x;
        plot.yExponents = c.y;
        Source stages(plot.Source());
        // The return is 2 even when no label was found, so the factors have to be taken from
        // XScale and YScale. The stage runs here without the bounds and the frame having been
        // found.
        EXPECT_EQ(stages->FindExponents(), 2) << c.what;
        EXPECT_EQ(stages->XScale(), c.xScale) << c.what;
        EXPECT_EQ(stages->YScale(), c.yScale) << c.what;
        EXPECT_EQ(stages.Buffer()->HeadOffset(), 0) << c.what;
    }
}

// A power-of-ten label's place with a text that the classifier did not read as one.
std::string XTextAt(P at, const std::string& text) {
    return M(at) + FONT + text + "\n";
}
std::string YTextAt(P at, const std::string& text) {
    return M(at) + FONT + GCT + ROT + text + "\n" + GR;
}

// The first power-of-ten label of an axis that is there but cannot be read leaves the axis
// without a factor (NaN), so that its calibration fails instead of every value being wrong by
// the power that was meant.
TEST(FindExponentsTest, LabelThatCannotBeReadLeavesItsAxisWithoutAFactor) {
    struct Case {
        const char* what;
        std::vector<std::string> x, y;
        double xScale, yScale;  // NaN: none
    };
    const double none = std::numeric_limits<double>::quiet_NaN();
    const P xAt{8500, 600}, yAt{500, 6500};
    // Position is judged as for readable labels: an unreadable one on the wrong side of the
    // diagonal is ignored and the factor stays 1. The first label decides here too, so an
    // unreadable one after a good 4 does no harm, while a good one after an unreadable one does
    // not rescue the axis. 99999999999 is a number but exceeds 2147483647, the largest signed
    // 32-bit integer. Texts without the form of a power of ten, such as an axis name, leave the
    // factor alone.
    const std::vector<Case> cases = {
        {"X exponent not a number", {XTextAt(xAt, "(X10\\u NaN ) s")}, {}, none, 1.0},
        {"Y exponent beyond 32 bits", {}, {YTextAt(yAt, "(X10\\u 99999999999 ) s")}, 1.0, none},
        {"no exponent", {XTextAt(xAt, "(X10E ) s")}, {}, none, 1.0},
        {"an exponent of two words", {}, {YTextAt(yAt, "(x10e 1e5 ) s")}, 1.0, none},
        {"read first", {XExponentAt(xAt, 4), XTextAt({8600, 600}, "(X10E NaN ) s")}, {}, 1e4, 1.0},
        {"unread first",
         {XTextAt(xAt, "(X10E NaN ) s"), XExponentAt({8600, 600}, 4)},
         {},
         none,
         1.0},
        {"not placed as an X label", {XTextAt({600, 8500}, "(X10E NaN ) s")}, {}, 1.0, 1.0},
        {"not placed as a Y label", {}, {YTextAt({6500, 500}, "(X10E NaN ) s")}, 1.0, 1.0},
        {"other texts",
         {XTextAt(xAt, "(2-Theta, deg) s")},
         {YTextAt(yAt, "(X 11 E 3) s")},
         1.0,
         1.0},
    };
    // NaN compares unequal to itself, so an expected NaN needs isnan in place of ==.
    auto same = [](double got, double want) {
        return std::isnan(want) ? std::isnan(got) : got == want;
    };
    for (const Case& c : cases) {
        HandPlot plot;
        plot.xExponents = c.x;
        plot.yExponents = c.y;
        Source stages(plot.Source());
        stages->FindExponents();
        EXPECT_TRUE(same(stages->XScale(), c.xScale)) << c.what << ": " << stages->XScale();
        EXPECT_TRUE(same(stages->YScale(), c.yScale)) << c.what << ": " << stages->YScale();
        EXPECT_EQ(stages.Buffer()->HeadOffset(), 0) << c.what;
    }
}

TEST(CollectTickLabelsTest, LabelsInAnyOrderCalibrateBothAxes) {
    HandPlot plot;
    plot.x = {{5000, "50"}, {kPlotLeft, "0"}, {kPlotRight, "100"}, {3000, "25"}};
    plot.y = {{kPlotTop, "60"}, {4000, "30"}, {kPlotBottom, "0"}};
    Source stages(plot.Source());
    ASSERT_EQ(stages.Calibrate(), 1);
    const AxisCalibration& c = stages->Calibration();
    // The labels were given out of order; the table holds them sorted by value.
    EXPECT_EQ(Values(c.XTable()), (std::vector<double>{0, 25, 50, 100}));
    EXPECT_EQ(Values(c.YTable()), (std::vector<double>{0, 30, 60}));
    // On X, 3000 is 25 and 5000 is 50, so 2000 device units make 25 and 7000 is 75. On Y, 100
    // units make 1, so 2000 lies 20 below the 30 at 4000.
    EXPECT_DOUBLE_EQ(c.MapX(7000), 75.0);
    EXPECT_DOUBLE_EQ(c.MapY(2000), 10.0);
    EXPECT_EQ(stages.Buffer()->HeadOffset(), 0);
}

TEST(CollectTickLabelsTest, PowerOfTenScalesThePrintedNumbers) {
    HandPlot plot;
    // 150 and 250 times 0.01 are 1.5 and 2.5. The Y labels are left at the plot's defaults, 0 and
    // 60, which times 1000 give 0 and 60000.
    plot.x = {{kPlotLeft, "150"}, {kPlotRight, "250"}};
    plot.xExponents = {XExponentAt({8500, 600}, -2)};
    plot.yExponents = {YExponentAt({500, 6500}, 3)};
    Source stages(plot.Source());
    ASSERT_EQ(stages.Calibrate(), 1);
    EXPECT_EQ(Values(stages->Calibration().XTable()), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(Values(stages->Calibration().YTable()), (std::vector<double>{0, 60000}));
}

TEST(CollectTickLabelsTest, AxisThatCannotBeCalibratedFailsTheStage) {
    struct Case {
        const char* what;
        std::vector<AxisTick> x, y;
        std::vector<std::string> xExponents;
        std::vector<std::string> yExponents = {};
        std::string body = "";
    };
    // Rows that spoil the labels of one axis take the good ones for the other, so that just one
    // axis can be the cause.
    const std::vector<AxisTick> goodX{{kPlotLeft, "0"}, {kPlotRight, "100"}};
    const std::vector<AxisTick> goodY{{kPlotBottom, "0"}, {kPlotTop, "60"}};
    // Values are compared as numbers, so 30 and 30.0 repeat. The factor 1e307 is itself a double,
    // but 60 times it, 6e308, is not. In the last row the line through the ends gives 7 at 1700:
    // the label 8 is off by 1 in a span of 60, about 1.7 %, more than the 1 % allowed.
    const std::vector<Case> cases = {
        {"repeated X value", {{kPlotLeft, "10"}, {5000, "10"}, {kPlotRight, "100"}}, goodY, {}},
        {"repeated Y value", goodX, {{kPlotBottom, "0"}, {4000, "30"}, {kPlotTop, "30.0"}}, {}},
        {"one Y label", goodX, {{4000, "30"}}, {}},
        {"no X label", {}, goodY, {}},
        // Smallest and largest value on one device coordinate: the line through them would
        // divide by zero.
        {"X ends on one tick", {{3000, "0"}, {5000, "50"}, {3000, "100"}}, goodY, {}},
        {"Y ends on one tick", goodX, {{2000, "0"}, {2000, "60"}}, {}},
        // 10^400 is no double: the scaled labels are not finite.
        {"X power too large", goodX, goodY, {XExponentAt({8500, 600}, 400)}},
        {"Y labels beyond a double", goodX, goodY, {}, {YExponentAt({500, 6500}, 307)}},
        {"X power that cannot be read", goodX, goodY, {XTextAt({8500, 600}, "(X10E NaN ) s")}},
        // Y 0 to 1.5e308 over the frame: a line drawn above it, at 8300, lies beyond 1.9e308.
        {"Y of the drawing beyond a double",
         goodX,
         {{kPlotBottom, "0"}, {kPlotTop, "15"}},
         {},
         {YExponentAt({500, 6500}, 307)},
         Segment({5000, 8300}, {5100, 8300})},
        // The label in the middle says 80 where the line through 0 and 100 gives 50.
        {"X label off the line", {{kPlotLeft, "0"}, {5000, "80"}, {kPlotRight, "100"}}, goodY, {}},
        // -0 at the tick of 50 becomes the smallest label: the line would run through it.
        {"X label -0", {{kPlotLeft, "10"}, {5000, "-0"}, {kPlotRight, "100"}}, goodY, {}},
        {"Y label off the line", goodX, {{kPlotBottom, "0"}, {1700, "8"}, {kPlotTop, "60"}}, {}},
    };
    for (const Case& c : cases) {
        HandPlot plot;
        plot.x = c.x;
        plot.y = c.y;
        plot.xExponents = c.xExponents;
        plot.yExponents = c.yExponents;
        plot.body = c.body;
        Source stages(plot.Source());
        // The expected 0, not -1, also shows that the bounds and the frame were found.
        EXPECT_EQ(stages.Calibrate(), 0) << c.what;
    }
}

// GSAS places a tick within a device unit of its number; a label up to 1 % of the axis's span
// off the line of the first and the last is still taken.
TEST(CollectTickLabelsTest, LabelsCloseToTheLineOfTheEndsCalibrate) {
    HandPlot plot;
    // On a span of 8000 units, 5060 lies 60 from where 50 belongs; on Y, 3950 lies 50 from 4000 on
    // a span of 6000.
    plot.x = {{kPlotLeft, "0"}, {5060, "50"}, {kPlotRight, "100"}};  // 0.75 % off
    plot.y = {{kPlotBottom, "0"}, {3950, "30"}, {kPlotTop, "60"}};   // 0.83 % off
    Source stages(plot.Source());
    ASSERT_EQ(stages.Calibrate(), 1);
    // Exactly 50 at 5000 shows that the map runs through the two end labels; the one in the middle
    // has to agree with that line but does not bend it.
    EXPECT_DOUBLE_EQ(stages->Calibration().MapX(5000), 50.0);
}

// A plot from the writer: a run of crosses, the calculated curve, one named row of reflections
// (which the legend lists) and the zero line, over the default axes 0..100.
struct WriterPlot {
    explicit WriterPlot(const gsasplot::Options& options) : plot(options) {
        std::vector<gsasplot::Point> observed;
        for (int i = 0; i < 60; ++i) {
            // The step (i + 2) / 64 keeps the points inside the axis: on 0 to 100 they run from
            // 3.125 to 95.3125. The sine keeps the height between 0.2 and 0.8 of the Y range.
            const double x = options.x.min + (options.x.max - options.x.min) * (i + 2) / 64.0;
            const double share = 0.5 + 0.3 * std::sin(i / 7.0);
            observed.push_back({x, options.y.min + (options.y.max - options.y.min) * share});
        }
        plot.add_crosses(observed);
        plot.add_curve(observed);
        const double width = options.x.max - options.x.min;
        plot.add_reflections({options.x.min + 0.2 * width, options.x.min + 0.5 * width},
                             options.y.min + 0.1 * (options.y.max - options.y.min), "Quartz");
        plot.add_zero_line(options.y.min + 0.2 * (options.y.max - options.y.min));
        // A constructor cannot use ASSERT, which returns from the function, so the outcome is kept
        // and the tests assert on it before they use the file.
        written = plot.write(path());
    }
    std::string path() const { return dir.file("run1.ps"); }
    std::string Bytes() const { return ReadFileBytes(path()); }

    TempDir dir;
    gsasplot::Plot plot;
    bool written = false;
};

// The frame, the factors and a calibration that gives back the writer's frame in data units
// within one device unit.
void ExpectCalibratedAsWritten(Source& stages, const gsasplot::Options& options,
                               const gsasplot::Truth& truth, const char* what) {
    // The frame is in whole device units and must match exactly, as must the factors; only the
    // mapped data values are given a tolerance.
    const RECT& f = stages->Frame();
    EXPECT_EQ(f.left, options.frame.left) << what;
    EXPECT_EQ(f.bottom, options.frame.bottom) << what;
    EXPECT_EQ(f.right, options.frame.left + options.frame.width) << what;
    EXPECT_EQ(f.top, options.frame.bottom + options.frame.height) << what;
    EXPECT_EQ(stages->XScale(), truth.scale_x) << what;
    EXPECT_EQ(stages->YScale(), truth.scale_y) << what;
    const AxisCalibration& c = stages->Calibration();
    // ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_EQ(c.IsValid(), 1) << what;
    DataRect data{0, 0, 0, 0};
    c.MapRect(data, f);
    // The tolerance is the data size of one device unit; fabs keeps it positive whatever the sign
    // of the unit.
    EXPECT_NEAR(data.l, truth.left, std::fabs(truth.unit_x)) << what;
    EXPECT_NEAR(data.r, truth.right, std::fabs(truth.unit_x)) << what;
    EXPECT_NEAR(data.b, truth.bottom, std::fabs(truth.unit_y)) << what;
    EXPECT_NEAR(data.t, truth.top, std::fabs(truth.unit_y)) << what;
}

TEST(WriterPlotStagesTest, FourStagesGiveTheFrameFactorsAndCalibrationWritten) {
    struct Case {
        const char* what;
        std::function<void(gsasplot::Options&)> set;
    };
    const std::vector<Case> cases = {
        {"default plot", [](gsasplot::Options&) {}},
        {"both exponents",
         [](gsasplot::Options& o) {
             // The three numbers are smallest value, largest value and power of ten: 10 to 80 with
             // power 1 reads 1 to 8 in label numbers, and -2000 to 14000 with power 3 reads -2 to
             // 14.
             o.x = {10.0, 80.0, 1};
             o.y = {-2000.0, 14000.0, 3};
         }},
        {"frame drawn up the left edge first",
         [](gsasplot::Options& o) { o.frame_vertical_first = true; }},
        {"CR LF line ends and blank lines",
         [](gsasplot::Options& o) {
             o.line_end = gsasplot::LineEnd::CRLF;
             o.blank_every = 3;
         }},
        {"lines past 79 bytes, names and title",
         [](gsasplot::Options& o) {
             o.long_lines = true;
             o.title = "Quartz at 300 K";
             o.x_name = "2-Theta, deg";
             o.y_name = "Counts";
         }},
        {"drawn from high X down", [](gsasplot::Options& o) { o.right_to_left = true; }},
        {"another frame",
         [](gsasplot::Options& o) {
             o.frame = {500, 300, 10000, 7200};
         }},
    };
    for (const Case& c : cases) {
        gsasplot::Options options;
        c.set(options);
        WriterPlot plot(options);
        ASSERT_TRUE(plot.written) << c.what << ": " << plot.plot.error();
        const gsasplot::Truth& truth = plot.plot.truth();
        // The writer must itself hold the plot for readable; otherwise a failed calibration would
        // say nothing about the stages.
        ASSERT_TRUE(truth.readable) << c.what << ": " << truth.problem;
        Source stages(plot.Bytes());
        ASSERT_EQ(stages.Calibrate(), 1) << c.what;
        ExpectCalibratedAsWritten(stages, options, truth, c.what);
    }
}

// The writer's plot with its powers of ten raised in the file, X10E1 to X10E<x> and X10E3 to
// X10E<y>: the calibration is the one written, every value that many powers of ten larger.
// Up to 305 the products of the map through such values pass the largest double while the
// values do not; at 307 the largest Y label, 12e307, is near it.
TEST(WriterPlotStagesTest, PowersOfTenUpToTheLargestDoubleGiveTheCalibrationWritten) {
    struct Case {
        int x, y;
    };
    for (const Case c : {Case{1, 300}, Case{1, 305}, Case{1, 307}, Case{305, 3}, Case{300, 300}}) {
        const std::string what = "X10E" + std::to_string(c.x) + ", X10E" + std::to_string(c.y);
        gsasplot::Options options;
        options.x = {10.0, 80.0, 1};
        options.y = {-2000.0, 12000.0, 3};
        WriterPlot plot(options);
        ASSERT_TRUE(plot.written) << plot.plot.error();
        std::string raised = plot.Bytes();
        const struct {
            const char* from;
            int to;
        } labels[] = {{"(X10E1) s", c.x}, {"(X10E3) s", c.y}};
        for (const auto& label : labels) {
            // The closing bracket is part of the search, so that (X10E1) cannot match the start of
            // a longer exponent.
            const std::size_t at = raised.find(label.from);
            ASSERT_NE(at, std::string::npos) << label.from;
            raised.replace(at, std::strlen(label.from), "(X10E" + std::to_string(label.to) + ") s");
        }
        // A copy, because the writer's own truth describes the file before the change and is
        // altered below to fit the raised one.
        gsasplot::Truth truth = plot.plot.truth();
        // The file was written with powers 1 and 3, so the data grow by the difference: for 305 on
        // X by 1e304, for 300 on Y by 1e297. A 1 on X leaves the X values as they were.
        const double xUp = std::pow(10.0, c.x - 1), yUp = std::pow(10.0, c.y - 3);
        truth.scale_x = std::pow(10.0, c.x);
        truth.scale_y = std::pow(10.0, c.y);
        truth.left *= xUp;
        truth.right *= xUp;
        // The unit grows with the values, so the tolerance stays one device unit.
        truth.unit_x *= xUp;
        truth.bottom *= yUp;
        truth.top *= yUp;
        truth.unit_y *= yUp;
        Source stages(raised);
        ASSERT_EQ(stages.Calibrate(), 1) << what;
        ExpectCalibratedAsWritten(stages, options, truth, what.c_str());
    }
}

TEST(WriterPlotStagesTest, LegendIsDrawnBeforeTheFrameAndSkipped) {
    gsasplot::Options options;
    options.legend = true;
    WriterPlot plot(options);
    ASSERT_TRUE(plot.written) << plot.plot.error();
    // -1 marks an element not seen. Asserting first that the legend was found and then that it
    // lies before the frame also catches a missing frame.
    int64_t legend = -1, frame = -1;
    for (const gsasplot::Span& span : plot.plot.spans()) {
        if (span.element == gsasplot::Element::LEGEND) {
            legend = span.begin;
        } else if (span.element == gsasplot::Element::FRAME) {
            frame = span.begin;
        }
    }
    ASSERT_GE(legend, 0);
    ASSERT_LT(legend, frame);
    Source stages(plot.Bytes());
    // The stages are called one by one instead of through Calibrate, so a failure shows which
    // stage it was.
    ASSERT_EQ(stages.Bounds(), BoundsResult::BOUNDS_FOUND);
    ASSERT_EQ(stages->FindFrame(), 1);
    stages->FindExponents();
    ASSERT_EQ(stages->CollectTickLabels(), 1);
    ExpectCalibratedAsWritten(stages, options, plot.plot.truth(), "legend");
}

TEST(WriterPlotStagesTest, ExponentMinusTwoOnXScalesThePrintedLabels) {
    gsasplot::Options options;
    options.x = {0.5, 3.5, -2};  // labels print 50, 100 ... 350
    WriterPlot plot(options);
    ASSERT_TRUE(plot.written) << plot.plot.error();
    Source stages(plot.Bytes());
    ASSERT_EQ(stages.Calibrate(), 1);
    ExpectCalibratedAsWritten(stages, options, plot.plot.truth(), "X exponent -2");
    EXPECT_EQ(stages->XScale(), 0.01);
    const CalibrationTable& x = stages->Calibration().XTable();
    ASSERT_GE(x.Count(), 2);
    // The labels read 50 and 350 and are multiplied by 0.01, which has no exact binary form, hence
    // the small tolerance.
    EXPECT_NEAR(x.PointAt(0)->value, 0.5, 1e-12);
    EXPECT_NEAR(x.PointAt(x.Count() - 1)->value, 3.5, 1e-12);
}

// Rewrites the file with the spans of one element in another order: odd places first,
// descending, then even ones ascending.
void Reorder(const std::string& path, const std::vector<gsasplot::Span>& spans,
             gsasplot::Element element) {
    const std::string bytes = ReadFileBytes(path);
    std::vector<gsasplot::Span> chosen;
    // The copying below needs the chosen spans in file order and without overlap, and this loop
    // keeps the order in which they are given.
    for (const gsasplot::Span& s : spans) {
        if (s.element == element) {
            chosen.push_back(s);
        }
    }
    std::vector<size_t> order;
    // The index is unsigned, so the test and the step are joined: the body still sees 0, and the
    // loop ends before a wrapped value is used. Five spans give the order 3, 1, 0, 2, 4.
    for (size_t i = chosen.size(); i-- > 0;) {
        if (i % 2 == 1) {
            order.push_back(i);
        }
    }
    for (size_t i = 0; i < chosen.size(); i += 2) {
        order.push_back(i);
    }
    std::string out;
    int64_t at = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        // The bytes between the places stay as they are, and place i receives the text of span
        // order[i]: with five labels the first place gets the fourth label.
        out += bytes.substr(at, chosen[i].begin - at);
        const gsasplot::Span& from = chosen[order[i]];
        out += bytes.substr(from.begin, from.end - from.begin);
        // Copying goes on after the place just filled, not after the span whose text was put
        // there.
        at = chosen[i].end;
    }
    WriteFileBytes(path, out + bytes.substr(at));
}

TEST(WriterPlotStagesTest, TickLabelsInAnyOrderGiveTheSameCalibration) {
    gsasplot::Options options;
    options.y = {-2000.0, 14000.0, 3};
    WriterPlot plot(options);
    ASSERT_TRUE(plot.written) << plot.plot.error();
    Source inOrder(plot.Bytes());
    ASSERT_EQ(inOrder.Calibrate(), 1);

    const std::string original = plot.Bytes();
    Reorder(plot.path(), plot.plot.spans(), gsasplot::Element::X_TICK);
    // The spans still describe the file as first written. Moving the X labels leaves their total
    // length unchanged, so the Y spans hold as long as no Y label lies among the X labels.
    Reorder(plot.path(), plot.plot.spans(), gsasplot::Element::Y_TICK);
    const std::string reordered = plot.Bytes();
    ASSERT_EQ(reordered.size(), original.size());
    // An unchanged file would let the test pass without trying another order.
    ASSERT_NE(reordered, original);
    Source shuffled(reordered);
    ASSERT_EQ(shuffled.Calibrate(), 1);
    ExpectCalibratedAsWritten(shuffled, options, plot.plot.truth(), "reordered labels");
    for (bool alongX : {true, false}) {
        const CalibrationTable& a =
            alongX ? inOrder->Calibration().XTable() : inOrder->Calibration().YTable();
        const CalibrationTable& b =
            alongX ? shuffled->Calibration().XTable() : shuffled->Calibration().YTable();
        ASSERT_EQ(a.Count(), b.Count());
        for (int32_t i = 0; i < a.Count(); ++i) {
            // Exact equality is right here: the same label texts meet the same factor, and only
            // their order in the file differs.
            EXPECT_EQ(a.PointAt(i)->value, b.PointAt(i)->value);
            EXPECT_EQ(a.PointAt(i)->device, b.PointAt(i)->device);
        }
    }
}

TEST(WriterPlotStagesTest, RepeatedXLabelOrASingleYLabelFailsTheCalibration) {
    struct Case {
        const char* what;
        gsasplot::Faults faults;
    };
    gsasplot::Faults repeated;
    repeated.repeated_x_label = true;
    gsasplot::Faults single;
    single.one_y_label = true;
    for (const Case& c : {Case{"repeated X label", repeated}, Case{"one Y label", single}}) {
        gsasplot::Options options;
        options.faults = c.faults;
        WriterPlot plot(options);
        ASSERT_TRUE(plot.written) << c.what << ": " << plot.plot.error();
        // The writer's own truth must call the plot unreadable, which confirms that the fault was
        // really put in.
        EXPECT_FALSE(plot.plot.truth().readable) << c.what;
        Source stages(plot.Bytes());
        // The earlier stages must still succeed, so that the failure belongs to the tick labels
        // alone.
        ASSERT_EQ(stages.Bounds(), BoundsResult::BOUNDS_FOUND) << c.what;
        ASSERT_EQ(stages->FindFrame(), 1) << c.what;
        stages->FindExponents();
        EXPECT_EQ(stages->CollectTickLabels(), 0) << c.what;
    }
}

}  // namespace
