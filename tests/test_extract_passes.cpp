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
#include "extract/curve_file.h"
#include "extract/extractor.h"
#include "output/file_camp.h"
#include "support/text_stream.h"

namespace {

using namespace ps;

using DeviceXs = std::vector<std::vector<int>>;  // per curve, in ascending Top

// A whole conversion of a HandPlot around `body`; the curves stay with the converter.
class PlotConversion {
public:
    explicit PlotConversion(const std::string& body) {
        HandPlot plot;
        plot.body = body;
        const std::string source = dir.file("plot.ps");
        WriteFileBytes(source, plot.Source());
        converter = std::make_unique<oExtractor>(source.c_str(), nullptr, FORMAT_XYXY);
        TextStream log;
        EXPECT_EQ(log.Open(dir.file("log.txt").c_str(), TextStream::TEXT), 1);
        converter->Convert(nullptr, log);
        log.Close();
    }

    // The device X of every point of every curve of a category, read back from the curves.
    // The plot maps X = (device x - 1000) / 80 exactly, so the way back is exact too.
    DeviceXs Curves(int32_t category) const {
        DeviceXs curves;
        const IFileCamp* camp = converter->Camp();
        for (int32_t i = 0; camp != nullptr && i < camp->CurveCount(category); ++i) {
            CurveFile* curve = camp->CurveAt(category, i);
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

private:
    TempDir dir;
    std::unique_ptr<oExtractor> converter;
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

}  // namespace
