// The extraction passes on hand-made plots whose every device coordinate is placed: the
// direction rule of marker runs and polylines, the vertices and records a polyline may hold,
// and the signature that keeps a row of reflection ticks together.
#include <gtest/gtest.h>

#include <cmath>  // lround
#include <memory>
#include <string>
#include <vector>

#include "common/source_kit.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/converter.h"
#include "output/output_format.h"
#include "support/text_stream.h"

namespace {

using namespace ps;

using DeviceXs = std::vector<std::vector<int>>;  // per curve, in ascending Top

// A whole conversion of a HandPlot around `body`; the curves stay with the converter.
class PlotConversion {
public:
    explicit PlotConversion(const std::string& body) : PlotConversion(WithBody(body)) {}
    explicit PlotConversion(const HandPlot& plot) {
        const std::string source = dir.file("plot.ps");
        WriteFileBytes(source, plot.Source());
        converter = std::make_unique<Converter>(source.c_str(), nullptr, FORMAT_XYXY);
        TextStream log;
        EXPECT_EQ(log.Open(dir.file("log.txt").c_str(), TextStream::TEXT), 1);
        converter->Convert(nullptr, log);
        log.Close();
    }

    // The device X of every point of every curve of a category, read back from the curves.
    // The plot maps X = (device x - 1000) / 80 exactly, so the way back is exact too.
    DeviceXs Curves(int32_t category) const {
        DeviceXs curves;
        const CurveStore* store = &converter->Curves();
        for (int32_t i = 0; store != nullptr && i < store->CurveCount(category); ++i) {
            CurveFile* curve = store->CurveAt(category, i);
            std::vector<int> xs;
            EXPECT_EQ(curve->OpenFile(CurveFile::READ), 1);
            double x = 0.0, y = 0.0;
            while (curve->ReadPoint(x, y) == CurveFile::POINT_READ) {
                xs.push_back(static_cast<int>(std::lround(kPlotLeft + 80 * x)));
            }
            curve->Close();
            curves.push_back(xs);
        }
        return curves;
    }

    // The device X of each curve's ends, per curve in ascending Top.
    DeviceXs Ends(int32_t category) const {
        DeviceXs ends;
        for (const std::vector<int>& xs : Curves(category)) {
            ends.push_back({xs.front(), xs.back()});
        }
        return ends;
    }

private:
    static HandPlot WithBody(const std::string& body) {
        HandPlot plot;
        plot.body = body;
        return plot;
    }

    TempDir dir;
    std::unique_ptr<Converter> converter;
};

// Crosses at these device X, each 100 units above the one before so that every run has a
// Top of its own.
std::string CrossesAt(const std::vector<int>& xs) {
    std::string s;
    int y = 3000;
    for (int x : xs) {
        s += SmallCross({x, y});
        y += 100;
    }
    return s;
}

// A polyline at one height through these device X (a move and five line-tos at least).
std::string PolylineAt(const std::vector<int>& xs) {
    std::vector<P> points;
    for (int x : xs) {
        points.push_back({x, 4000});
    }
    return Path(points);
}

// Every step must share the sign of the first step that is not zero, rising or falling: a
// marker that turns back begins the next run, a polyline that turns back is dropped whole.
TEST(DirectionRuleTest, TheFirstStepThatIsNotZeroSetsTheDirectionEitherWay) {
    struct Case {
        const char* what;
        std::string body;
        DeviceXs markers;
        DeviceXs polylines;
    };
    const std::vector<Case> cases = {
        {"crosses rising after a zero first step, then back",
         CrossesAt({2000, 2000, 2800, 2400, 3000}),
         {{2000, 2000, 2800}, {2400, 3000}},
         {}},
        {"crosses falling, a zero step, then back up",
         CrossesAt({3000, 2800, 2800, 2400, 2600, 2200}),
         {{3000, 2800, 2800, 2400}, {2600, 2200}},
         {}},
        {"crosses falling after a zero first step, then back up",
         CrossesAt({3000, 3000, 2800, 2900, 2950}),
         {{3000, 3000, 2800}, {2900, 2950}},
         {}},
        {"polyline rising after a zero first step",
         PolylineAt({1000, 1000, 5000, 6000, 8000, 9000}),
         {},
         {{1000, 1000, 5000, 6000, 8000, 9000}}},
        {"polyline rising after a zero first step, then back",
         PolylineAt({1000, 1000, 5000, 4000, 8000, 9000}),
         {},
         {}},
        {"polyline falling after a zero first step",
         PolylineAt({9000, 9000, 5000, 3000, 2000, 1000}),
         {},
         {{9000, 9000, 5000, 3000, 2000, 1000}}},
        {"polyline falling, then back up",
         PolylineAt({9000, 5000, 6000, 3000, 2000, 1000}),
         {},
         {}},
        {"polyline falling after a zero first step, then back up",
         PolylineAt({9000, 9000, 5000, 6000, 2000, 1000}),
         {},
         {}},
    };
    for (const Case& c : cases) {
        const PlotConversion conversion(c.body);
        EXPECT_EQ(conversion.Curves(CAT_EXP), c.markers) << c.what;
        EXPECT_EQ(conversion.Curves(CAT_THE), c.polylines) << c.what;
    }
}

// A vertex on an edge of the frame is inside it; every record between the move and the
// stroke must be a line-to, or the whole polyline goes.
TEST(PolylinePassTest, EdgesAreInsideAndOnlyLineTosMayComeBeforeTheStroke) {
    const std::string edges = M({kPlotLeft, kPlotBottom}) + L({3000, kPlotTop}) + L({5000, 4000}) +
                              L({7000, kPlotBottom}) + L({kPlotRight, kPlotTop}) +
                              L({kPlotRight, 4000});
    const std::string line = M({1000, 4000}) + L({3000, 4100}) + L({5000, 4200}) + L({7000, 4300}) +
                             L({8000, 4400}) + L({9000, 4500});
    struct Case {
        const char* what;
        std::string body;
        DeviceXs polylines;
    };
    const std::vector<Case> cases = {
        {"vertices on all four edges", edges + ST, {{1000, 3000, 5000, 7000, 9000, 9000}}},
        {"a vertex one unit left of the frame",
         M({kPlotLeft - 1, 4000}) + L({3000, 4100}) + L({5000, 4200}) + L({7000, 4300}) +
             L({8000, 4400}) + L({9000, 4500}) + ST,
         {}},
        {"a vertex one unit above the frame",
         M({1000, 4000}) + L({3000, kPlotTop + 1}) + L({5000, 4200}) + L({7000, 4300}) +
             L({8000, 4400}) + L({9000, 4500}) + ST,
         {}},
        {"only line-tos", line + ST, {{1000, 3000, 5000, 7000, 8000, 9000}}},
        {"a bare coordinate pair before the stroke", line + "9000 4600\n" + ST, {}},
        {"a move before the stroke", line + M({9000, 4600}) + ST, {}},
        {"another line before the stroke", line + "gsave\n" + ST, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlotConversion(c.body).Curves(CAT_THE), c.polylines) << c.what;
    }
}

// A run of crosses every 400 device units from `from` to `to`.
std::string RunOfCrosses(int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; x += 400) {
        xs.push_back(x);
    }
    return CrossesAt(xs);
}

// A polyline of six vertices from device X `from` to `to` at height y, and the level segment.
std::string LevelPolyline(int from, int to, int y) {
    std::vector<P> points;
    for (int i = 0; i < 6; ++i) {
        points.push_back({from + (to - from) * i / 5, y});
    }
    return Path(points);
}
std::string LevelSegment(int from, int to, int y) {
    return Segment({from, y}, {to, y});
}

// GSAS draws its curves and zero line across its data, which need not fill the frame: where the
// plot has observed points, a polyline or a level segment is measured against their span (or
// the widest of its kind, where wider); only where it has none, against the frame's 8000 units.
// A short stroke stays what it is on either side.
TEST(DataReachTest, CurvesAndZeroLinesAreMeasuredAgainstTheObservedPointsWhereThereAreAny) {
    // Observed points over 4800 units: 60 % of the frame.
    const std::string observed = RunOfCrosses(2000, 6800);
    struct Case {
        const char* what;
        std::string body;
        DeviceXs curves;     // THE, by their ends
        DeviceXs zeroLines;  // Z-LINE, by their ends
    };
    const std::vector<Case> cases = {
        {"across the observed points, 60 % of the frame",
         observed + LevelPolyline(2000, 6800, 5000) + LevelSegment(2000, 6800, 2000),
         {{2000, 6800}},
         {{2000, 6800}}},
        {"over 76 % of the observed points' span",
         observed + LevelPolyline(2000, 5650, 5000) + LevelSegment(2000, 5650, 2000),
         {{2000, 5650}},
         {{2000, 5650}}},
        {"a short stroke, 74 % of their span",
         observed + LevelPolyline(2000, 5552, 5000) + LevelSegment(2000, 5552, 2000),
         {},
         {}},
        {"no observed points: 60 % of the frame",
         LevelPolyline(2000, 6800, 5000) + LevelSegment(2000, 6800, 2000),
         {},
         {}},
        {"no observed points: 76 % of the frame",
         LevelPolyline(1000, 7080, 5000) + LevelSegment(1000, 7080, 2000),
         {{1000, 7080}},
         {{1000, 7080}}},
        // A few crosses in a corner: the widest curve and the widest level segment are the
        // measure, and the shorter ones are refused.
        {"two crosses, beside a wide and a short element of each kind",
         CrossesAt({2000, 2400}) + LevelPolyline(1000, 8200, 5000) +
             LevelPolyline(1000, 5800, 5500) + LevelSegment(1000, 8200, 2000) +
             LevelSegment(1000, 5800, 2500),
         {{1000, 8200}},
         {{1000, 8200}}},
    };
    for (const Case& c : cases) {
        const PlotConversion conversion(c.body);
        EXPECT_EQ(conversion.Ends(CAT_THE), c.curves) << c.what;
        EXPECT_EQ(conversion.Ends(CAT_ZLINE), c.zeroLines) << c.what;
        EXPECT_TRUE(conversion.Curves(CAT_DIF).empty()) << c.what;
    }
}

// A zigzag about device height `level`: its vertices alternate `below` and `above` it, the
// first at X `from` and one every 400 units to 8600.
std::string ZigzagAbout(int level, int below, int above, int from) {
    std::vector<P> points;
    for (int x = from, i = 0; x <= 8600; x += 400, ++i) {
        points.push_back({x, level + (i % 2 == 0 ? -below : above)});
    }
    return Path(points);
}

// Where the plot has a zero line, the curve drawn around it (points on both sides, the middle
// of its points within 2 % of the frame's height, 120 units) is DIF and the other THE, whether
// or not either reaches below zero; where no curve is drawn around a zero line, or there is
// none, a curve that reaches more than 0.5 % of the frame's height below zero is DIF.
TEST(DifferenceCurveTest, TheCurveDrawnAroundTheZeroLineIsTheDifference) {
    // The calculated curve, high above the zero lines below; each curve starts at an X of its
    // own, so that its ends name it.
    const std::string calculated = ZigzagAbout(5000, 0, 900, 1000);
    constexpr int line = 2000;
    const std::string zeroLine = LevelSegment(1000, 9000, line);
    // A vertex 10 units below the zero line, and the five after it `above` units above it.
    const auto OneBelowTheRestAbove = [](int above) {
        std::vector<P> points = {{1400, line - 10}};
        for (int x : {2000, 3000, 4000, 5000, 8600}) {
            points.push_back({x, line + above});
        }
        return Path(points);
    };
    // Y axes whose device 1000 to 7000 are Y 20 to 80 (a zoom: no Y is below zero), and
    // -20 to 40 (zero at device 3000).
    const std::vector<AxisTick> zoom = {{kPlotBottom, "20"}, {kPlotTop, "80"}};
    const std::vector<AxisTick> belowZero = {{kPlotBottom, "-20"}, {kPlotTop, "40"}};
    struct Case {
        const char* what;
        std::vector<AxisTick> y;
        std::string body;
        DeviceXs calculatedCurves;  // THE, by their ends, in ascending Top
        DeviceXs differenceCurves;  // DIF
    };
    const std::vector<Case> cases = {
        {"a zoom: the difference curve about its zero line, above zero",
         zoom,
         calculated + ZigzagAbout(line, 40, 60, 1400) + zeroLine,
         {{1000, 8600}},
         {{1400, 8600}}},
        {"the zero line drawn before the curves",
         zoom,
         zeroLine + calculated + ZigzagAbout(line, 40, 60, 1400),
         {{1000, 8600}},
         {{1400, 8600}}},
        {"a zoom without the zero line: the rule of zero",
         zoom,
         calculated + ZigzagAbout(line, 40, 60, 1400),
         {{1400, 8600}, {1000, 8600}},
         {}},
        {"every point above the zero line",
         zoom,
         calculated + ZigzagAbout(line, -10, 60, 1400) + zeroLine,
         {{1400, 8600}, {1000, 8600}},
         {}},
        {"the middle 130 units above the line, one point below",
         zoom,
         calculated + OneBelowTheRestAbove(130) + zeroLine,
         {{1400, 8600}, {1000, 8600}},
         {}},
        {"the middle 110 units above the line, one point below",
         zoom,
         calculated + OneBelowTheRestAbove(110) + zeroLine,
         {{1000, 8600}},
         {{1400, 8600}}},
        {"a calculated curve below zero beside the difference curve about its line",
         belowZero,
         ZigzagAbout(5000, 2400, 900, 1000) + ZigzagAbout(line + 3000, 40, 60, 1400) +
             LevelSegment(1000, 9000, line + 3000),
         {{1000, 8600}},
         {{1400, 8600}}},
        {"the zero line at zero, the difference curve offset below it",
         belowZero,
         calculated + ZigzagAbout(1500, 40, 60, 1400) + LevelSegment(1000, 9000, 3000),
         {{1000, 8600}},
         {{1400, 8600}}},
    };
    for (const Case& c : cases) {
        HandPlot plot;
        plot.y = c.y;
        plot.body = c.body;
        const PlotConversion conversion(plot);
        EXPECT_EQ(conversion.Ends(CAT_THE), c.calculatedCurves) << c.what;
        EXPECT_EQ(conversion.Ends(CAT_DIF), c.differenceCurves) << c.what;
    }
}

// A row of reflection ticks shares all three device Y of its first tick: the top, the end and
// the move inside. A tick that differs in any one of them starts another row, and a row whose
// mark lies at the height of one already held is refused by the collection.
TEST(TickPassTest, ARowIsTheTicksThatShareTopEndAndMark) {
    struct Tick {
        int top, end, mark;
    };
    const Tick row{1400, 1200, 1300};
    struct Case {
        const char* what;
        Tick second;
        DeviceXs rows;
    };
    const std::vector<Case> cases = {
        {"all three alike", row, {{3000, 3100, 3200}}},
        {"another top", {1410, 1200, 1300}, {{3000}}},
        {"another end", {1400, 1190, 1300}, {{3000}}},
        {"another mark", {1400, 1200, 1310}, {{3000}, {3100}}},
    };
    for (const Case& c : cases) {
        std::string ticks;
        const Tick drawn[] = {row, c.second, row};
        int x = 3000;
        for (const Tick& t : drawn) {
            ticks += ReflectionTick({x, t.top}, {x, t.end}, {x, t.mark});
            x += 100;
        }
        EXPECT_EQ(PlotConversion(ticks).Curves(CAT_REF), c.rows) << c.what;
    }
}

// A note is a number's label and the cross it points at. The last X tick label followed
// directly by a cross is a tick label still, and the cross begins the observed points.
TEST(NotePassTest, AnXTickLabelFollowedByACrossIsNoNote) {
    HandPlot plot;
    plot.x.clear();  // drawn after the Y ticks, straight before the crosses
    plot.body = XAxisTick({kPlotLeft, "0"}) + XAxisTick({kPlotRight, "100"}) +
                CrossesAt({3000, 3100, 3200});
    const PlotConversion conversion(plot);
    EXPECT_EQ(conversion.Curves(CAT_AUX), DeviceXs{});
    EXPECT_EQ(conversion.Curves(CAT_EXP), (DeviceXs{{3000, 3100, 3200}}));
}

// The plain notes reach the collection before the rotated ones, whatever the order they are
// drawn in, so of a plain and a rotated note of one number (one Top) the collection keeps the
// plain one. A note's records are its own: a label drawn from the last move of its cross
// begins no note of the same form.
TEST(NotePassTest, PlainNotesComeFirstAndEachNoteKeepsItsRecords) {
    struct Case {
        const char* what;
        std::string body;
        DeviceXs notes;  // in the collection's order
    };
    const std::vector<Case> cases = {
        {"rotated drawn first",
         RotatedText({2980, 3030}, "7") + SmallCross({3000, 3000}) + Text({4980, 3030}, "7") +
             SmallCross({5000, 3000}),
         {{5000}}},
        {"plain drawn first",
         Text({4980, 3030}, "7") + SmallCross({5000, 3000}) + RotatedText({2980, 3030}, "7") +
             SmallCross({3000, 3000}),
         {{5000}}},
        {"a label from a note's last move",
         Text({4980, 3030}, "7") + SmallCross({5000, 3000}) + FONT + Label("8") +
             SmallCross({6000, 3000}),
         {{5000}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlotConversion(c.body).Curves(CAT_AUX), c.notes) << c.what;
    }
}

}  // namespace
