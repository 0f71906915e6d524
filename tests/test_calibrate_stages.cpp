// The four calibration stages on hand-made sources: bounds, frame, powers of ten and the tick
// labels of both axes.
#include <gtest/gtest.h>

#include <memory>  // unique_ptr
#include <string>
#include <vector>

#include "common/testing.h"
#include "recognise/extractor.h"
#include "scan/buffer.h"

namespace {

std::string Num(int v) {
    return std::to_string(v);
}
std::string M(int x, int y) {
    return "n " + Num(x) + " " + Num(y) + " m\n";
}
std::string L(int x, int y) {
    return Num(x) + " " + Num(y) + " l\n";
}
std::string Label(const std::string& number) {
    return "(" + number + ") s\n";
}
std::string Exponent(int n) {
    return "(X10E" + Num(n) + ") s\n";
}
const std::string ST = "st\n";
const std::string FONT = "Cf 14 sf\n";

// The plot frame of these sources, device units: 8000 wide, 6000 high.
constexpr int kLeft = 1000, kBottom = 1000, kRight = 9000, kTop = 7000;
constexpr int kStroke = 100;  // axis tick strokes, under 2 % of the frame

std::string Box(int left, int bottom, int right, int top) {
    return M(left, bottom) + L(right, bottom) + L(right, top) + L(left, top) + L(left, bottom) + ST;
}

struct Tick {
    int device;  // x of an X tick, y of a Y tick
    std::string number;
};

std::string XTick(const Tick& t) {
    return M(t.device, kBottom) + L(t.device, kBottom + kStroke) + ST + M(t.device, kTop) +
           L(t.device, kTop - kStroke) + ST + M(t.device - 30, kBottom - 150) + FONT +
           Label(t.number);
}

std::string YTick(const Tick& t) {
    return M(kLeft, t.device) + L(kLeft + kStroke, t.device) + ST + M(kRight, t.device) +
           L(kRight - kStroke, t.device) + ST + M(kLeft - 200, t.device - 30) + FONT + "gct\n" +
           "90 r\n" + Label(t.number) + "gr\n";
}

// The elements of a small plot, drawn in the order GSAS draws them.
struct Plot {
    bool legend = false;
    bool frame = true;
    std::vector<Tick> x{{kLeft, "0"}, {kRight, "100"}};
    std::vector<Tick> y{{kBottom, "0"}, {kTop, "60"}};
    std::vector<std::string> xExponents;  // each a whole M FONT EXP label
    std::vector<std::string> yExponents;

    std::string Text() const {
        std::string s = "%!PS-Adobe-2.0\n";
        if (legend) {
            s += Box(7000, 6000, 8500, 6800);
        }
        if (frame) {
            s += Box(kLeft, kBottom, kRight, kTop);
        }
        for (const Tick& t : x) {
            s += XTick(t);
        }
        for (const Tick& t : y) {
            s += YTick(t);
        }
        for (const std::string& e : xExponents) {
            s += e;
        }
        for (const std::string& e : yExponents) {
            s += e;
        }
        return s + "showpage\n";
    }
};

std::string XExponentAt(int x, int y, int n) {
    return M(x, y) + FONT + Exponent(n);
}
std::string YExponentAt(int x, int y, int n) {
    return M(x, y) + FONT + "gct\n90 r\n" + Exponent(n) + "gr\n";
}

class Converter {
public:
    explicit Converter(const std::string& source) {
        const std::string path = dir.file("plot.ps");
        WriteFileBytes(path, source);
        converter = std::make_unique<oExtractor>(path.c_str(), nullptr, 0);
        converter->BuildAutomaton();
        EXPECT_EQ(converter->OpenSource(), 1);
    }
    oExtractor* operator->() { return converter.get(); }
    int Bounds() { return converter->FindBoundInOldFormat(&converter->MutableBounds()); }
    // The stages in the converter's order; the result of the last, or of the first that failed.
    int Calibrate() {
        if (Bounds() != 1 || converter->FindFrame() != 1) {
            return -1;
        }
        converter->FindExponents();
        return converter->CollectTickLabels();
    }
    DrawRecord Head() {
        DrawRecord r{};
        converter->Buffer()->Peek(0, r);
        return r;
    }

private:
    TempDir dir;
    std::unique_ptr<oExtractor> converter;
};

TEST(FindBoundTest, NeedsThreePointsSpanningBothDirections) {
    struct Case {
        const char* what;
        std::string source;
        int result;
    };
    const std::vector<Case> cases = {
        {"empty source", "", 0},
        {"no drawing", "%!PS\nst\ngr\n(5) s\n", 0},
        {"bare coordinate pairs only", "100 200\n300 400\n500 50\n", 0},
        {"two points", M(0, 0) + L(10, 20), -1},
        {"vertical line", M(5, 0) + L(5, 10) + L(5, 20), -1},
        {"horizontal line", M(0, 7) + L(10, 7) + L(20, 7), -1},
        {"three points", M(0, 0) + L(10, 5) + "77 88\n" + L(4, 20), 1},
    };
    for (const Case& c : cases) {
        Converter converter(c.source);
        EXPECT_EQ(converter.Bounds(), c.result) << c.what;
    }
}

TEST(FindBoundTest, ExtentOfAllPointsAndTheSourceRewound) {
    Converter converter("%!PS\n" + M(4, 20) + L(0, 0) + "-500 900\n" + ST + M(10, 5));
    ASSERT_EQ(converter.Bounds(), 1);
    const RECT& b = converter->Bounds();
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 10);
    EXPECT_EQ(b.bottom, 0);
    EXPECT_EQ(b.top, 20);
    EXPECT_EQ(converter->Buffer()->HeadOffset(), 0);
    EXPECT_EQ(converter.Head().kind, RK_OTHER);
}

// The stream gone while the ring still holds records: a long source runs out of records
// before its end (-1); a short one, read whole at opening, cannot be rewound afterwards.
TEST(FindBoundTest, RecordsEndingBeforeTheEndOfTheSourceAreAFailure) {
    std::string source;
    for (int i = 0; i < 40; ++i) {
        source += M(i, 2 * i);
    }
    Converter converter(source);
    converter->Buffer()->Close();
    EXPECT_EQ(converter.Bounds(), -1);
}

TEST(FindBoundDeathTest, SourceThatCannotBeRewoundEndsTheProcess) {
    Converter converter(M(0, 0) + L(10, 5) + L(4, 20));
    converter->Buffer()->Close();
    EXPECT_EXIT(converter.Bounds(), ::testing::ExitedWithCode(1),
                "^Error in oExtractor::FindBoundInOldFormat\\( RECT \\* rect \\)\n$");
}

TEST(FindFrameTest, LegendBoxBeforeTheFrameIsSkipped) {
    Plot plot;
    plot.legend = true;
    Converter converter(plot.Text());
    ASSERT_EQ(converter.Bounds(), 1);
    ASSERT_EQ(converter->FindFrame(), 1);
    const RECT& f = converter->Frame();
    EXPECT_EQ(f.left, kLeft);
    EXPECT_EQ(f.right, kRight);
    EXPECT_EQ(f.bottom, kBottom);
    EXPECT_EQ(f.top, kTop);
    EXPECT_EQ(converter->Buffer()->HeadOffset(), 0);
}

TEST(FindFrameTest, LegendAloneIsNoFrame) {
    Plot plot;
    plot.legend = true;
    plot.frame = false;
    Converter converter(plot.Text());
    ASSERT_EQ(converter.Bounds(), 1);
    EXPECT_EQ(converter->FindFrame(), 0);
    EXPECT_EQ(converter->Frame().left, 7000);  // the last candidate stays
    EXPECT_EQ(converter->Buffer()->HeadOffset(), 0);
}

TEST(FindExponentsTest, FirstConfirmedLabelOfEachAxisGivesItsFactor) {
    struct Case {
        const char* what;
        std::vector<std::string> x, y;
        double xScale, yScale;
    };
    const std::vector<Case> cases = {
        {"no labels", {}, {}, 1.0, 1.0},
        {"both", {XExponentAt(8500, 600, -2)}, {YExponentAt(500, 6500, 3)}, 0.01, 1000.0},
        {"first counts", {XExponentAt(8500, 600, 4), XExponentAt(8600, 600, -1)}, {}, 1e4, 1.0},
        {"X label above the diagonal", {XExponentAt(600, 8500, 2)}, {}, 1.0, 1.0},
        {"Y label below the diagonal", {}, {YExponentAt(6500, 500, 2)}, 1.0, 1.0},
        {"on the diagonal", {XExponentAt(800, 800, 2)}, {YExponentAt(800, 800, 2)}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        Plot plot;
        plot.xExponents = c.x;
        plot.yExponents = c.y;
        Converter converter(plot.Text());
        EXPECT_EQ(converter->FindExponents(), 2) << c.what;
        EXPECT_EQ(converter->XScale(), c.xScale) << c.what;
        EXPECT_EQ(converter->YScale(), c.yScale) << c.what;
        EXPECT_EQ(converter->Buffer()->HeadOffset(), 0) << c.what;
    }
}

std::vector<double> Values(const CalibrationTable& table) {
    std::vector<double> values;
    for (int32_t i = 0; i < table.Count(); ++i) {
        values.push_back(table.PointAt(i)->value);
    }
    return values;
}

TEST(CollectTickLabelsTest, LabelsInAnyOrderCalibrateBothAxes) {
    Plot plot;
    plot.x = {{5000, "50"}, {kLeft, "0"}, {kRight, "100"}, {3000, "25"}};
    plot.y = {{kTop, "60"}, {4000, "30"}, {kBottom, "0"}};
    Converter converter(plot.Text());
    ASSERT_EQ(converter.Calibrate(), 1);
    const AxisCalibration& c = converter->Calibration();
    EXPECT_EQ(Values(c.XTable()), (std::vector<double>{0, 25, 50, 100}));
    EXPECT_EQ(Values(c.YTable()), (std::vector<double>{0, 30, 60}));
    EXPECT_DOUBLE_EQ(c.MapX(7000), 75.0);
    EXPECT_DOUBLE_EQ(c.MapY(2000), 10.0);
    EXPECT_EQ(converter->Buffer()->HeadOffset(), 0);
}

TEST(CollectTickLabelsTest, PowerOfTenScalesThePrintedNumbers) {
    Plot plot;
    plot.x = {{kLeft, "150"}, {kRight, "250"}};
    plot.xExponents = {XExponentAt(8500, 600, -2)};
    plot.yExponents = {YExponentAt(500, 6500, 3)};
    Converter converter(plot.Text());
    ASSERT_EQ(converter.Calibrate(), 1);
    EXPECT_EQ(Values(converter->Calibration().XTable()), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(Values(converter->Calibration().YTable()), (std::vector<double>{0, 60000}));
}

TEST(CollectTickLabelsTest, AxisThatCannotBeCalibratedFailsTheStage) {
    struct Case {
        const char* what;
        std::vector<Tick> x, y;
        std::vector<std::string> xExponents;
    };
    const std::vector<Tick> goodX{{kLeft, "0"}, {kRight, "100"}};
    const std::vector<Tick> goodY{{kBottom, "0"}, {kTop, "60"}};
    const std::vector<Case> cases = {
        {"repeated X value", {{kLeft, "10"}, {5000, "10"}, {kRight, "100"}}, goodY, {}},
        {"repeated Y value", goodX, {{kBottom, "0"}, {4000, "30"}, {kTop, "30.0"}}, {}},
        {"one Y label", goodX, {{4000, "30"}}, {}},
        {"no X label", {}, goodY, {}},
        // Smallest and largest value on one device coordinate: the line through them would
        // divide by zero.
        {"X ends on one tick", {{3000, "0"}, {5000, "50"}, {3000, "100"}}, goodY, {}},
        {"Y ends on one tick", goodX, {{2000, "0"}, {2000, "60"}}, {}},
        // 10^400 is no double: the scaled labels are not finite.
        {"X power too large", goodX, goodY, {XExponentAt(8500, 600, 400)}},
    };
    for (const Case& c : cases) {
        Plot plot;
        plot.x = c.x;
        plot.y = c.y;
        plot.xExponents = c.xExponents;
        Converter converter(plot.Text());
        EXPECT_EQ(converter.Calibrate(), 0) << c.what;
    }
}

}  // namespace
