// The matcher and the shape tests on small hand-made sources: the walk, the search, the
// confirmations on their boundaries, and the helpers they use.
#include <gtest/gtest.h>

#include <cmath>  // NAN, INFINITY
#include <string>
#include <vector>

#include "common/source_kit.h"
#include "common/source_stages.h"
#include "common/testing.h"
#include "curves/curve_file.h"  // Sign
#include "extract/converter.h"  // kRingSize: the look-ahead of a conversion
#include "recognise/automaton.h"
#include "recognise/geometry.h"
#include "recognise/matcher.h"
#include "scan/record_ring.h"

namespace {

using namespace ps;

// The frame of most sources here: 1000 device units each way, so one unit is 0.1 %.
constexpr RECT kFrame{0, 1000, 1000, 0};  // left, top, right, bottom
// A frame twice as wide as it is high, for the limits that hold a length to one dimension of
// the frame: near a limit, a width taken for a height (or the other way) gives another answer.
constexpr RECT kWideFrame{0, 1000, 2000, 0};

// The matcher over a source written for one test, with the frame (and, unless asked not to,
// a calibration) set as the earlier stages would have set them.
class Source {
public:
    // The frame goes in before the calibration. Passing false leaves the calibration out, which
    // the tests use in two ways: to show that crosses, ticks, dots and notes are refused without
    // it, and to run the tick label, exponent and frame tests, which do not need it.
    explicit Source(const std::string& source, bool calibrated = true, const RECT& frame = kFrame)
        : open(source) {
        open.SetFrame(frame);
        if (calibrated) {
            open.Calibrate();
        }
    }
    // The arrow reaches the matcher, while the dot reaches the members below. So
    // `stages->MatchAt(...)` runs a check and `stages.Head()` looks at the records the check
    // worked on.
    Matcher* operator->() { return &open.Matching(); }
    // The distance counts records from the head: 0 is the record the head stands on, 13 the last
    // of two crosses of seven records each. The tests use it to see that a check left the records
    // in place.
    DrawRecord Head(int32_t distance = 0) { return open.Head(distance); }
    RecordRing* Buffer() { return open.Buffer(); }
    // This hands out a reference, so a test can overwrite the stored frame before a match and read
    // back what the match wrote.
    ShapeFrame& Shapes() { return open.Shapes(); }

private:
    SourceStages open;
};

// A matcher over a record ring that was never opened, its automaton built.
class Unopened {
public:
    // The ring gets a file name but nothing here opens it, so the matcher runs with no records at
    // all. The automaton is built all the same, so a result of 0 cannot be put down to an empty
    // automaton.
    Unopened() : ring("unused.ps", Converter::kRingSize), matcher(ring, automaton, shapes) {
        automaton.Build();
    }
    Matcher* operator->() { return &matcher; }

private:
    // The order of these members matters. They are constructed from top to bottom, and the matcher
    // comes last because its constructor is handed the other three. Moving it up would hand it
    // objects that do not exist yet.
    RecordRing ring;
    Automaton automaton;
    ShapeFrame shapes;
    Matcher matcher;
};

// Sign has no tolerance around zero: -1e-300 already counts as negative. NaN compares false with
// everything, zero included, so it is neither positive nor equal to zero and has to come out as
// -1. Code that branches on the sign depends on that.
TEST(GeometryTest, SignOfZeroOfEitherSignIsZeroAndNaNIsNegative) {
    EXPECT_EQ(Sign(2.5), 1);
    EXPECT_EQ(Sign(INFINITY), 1);
    EXPECT_EQ(Sign(0.0), 0);
    EXPECT_EQ(Sign(-0.0), 0);
    EXPECT_EQ(Sign(-1e-300), -1);
    EXPECT_EQ(Sign(NAN), -1);
}

// Both rectangles span x 10 to 30 and y 20 to 50; the second merely has its sides swapped. A plain
// test of left <= x <= right would refuse every point in it, so the function has to order the
// sides first.
TEST(GeometryTest, PointInRectIncludesEdgesWhicheverWayTheSidesAreGiven) {
    const RECT normal{10, 50, 30, 20};
    const RECT reversed{30, 20, 10, 50};  // left > right, top < bottom
    struct Case {
        P p;
        int inside;
    };
    for (const RECT& r : {normal, reversed}) {
        // The first two points are opposite corners and the third is on the middle of neither edge
        // but well inside in both directions. The other four lie one unit outside the left, right,
        // lower and upper side in turn.
        for (const Case c :
             {Case{{10, 20}, 1}, Case{{30, 50}, 1}, Case{{20, 35}, 1}, Case{{9, 35}, 0},
              Case{{31, 35}, 0}, Case{{20, 19}, 0}, Case{{20, 51}, 0}}) {
            EXPECT_EQ(PointInRect(r, c.p.x, c.p.y), c.inside)
                << c.p.x << "," << c.p.y << " in left " << r.left;
        }
    }
}

// The extreme value moves through all four positions, so a comparison left out for one argument
// makes exactly one of these lines fail.
TEST(GeometryTest, MinAndMaxOfFourFindTheExtremeInAnyPosition) {
    EXPECT_EQ(MinOf4(-7, 1, 2, 3), -7);
    EXPECT_EQ(MinOf4(1, -7, 2, 3), -7);
    EXPECT_EQ(MinOf4(1, 2, -7, 3), -7);
    EXPECT_EQ(MinOf4(1, 2, 3, -7), -7);
    EXPECT_EQ(MaxOf4(9, 1, 2, 3), 9);
    EXPECT_EQ(MaxOf4(1, 9, 2, 3), 9);
    EXPECT_EQ(MaxOf4(1, 2, 9, 3), 9);
    EXPECT_EQ(MaxOf4(1, 2, 3, 9), 9);
}

// The arguments are two opposite corners as x, y, x, y: here (800, 100) and (100, 900). The result
// takes the smaller x as left and the larger y as top, since y grows upwards in this space, unlike
// the usual window rectangle.
TEST(GeometryTest, RectFromCornersPutsTheLargerYOnTop) {
    RECT r{0, 0, 0, 0};
    RectFromCorners(r, 800, 100, 100, 900);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.top, 900);
    EXPECT_EQ(r.bottom, 100);
}

TEST(GeometryTest, FrameCoverIsStrictlyMoreThan65PercentEachWay) {
    struct Case {
        RECT candidate;
        int covers;
    };
    // Each rectangle is left, top, right, bottom, so {0, 1000, 651, 0} is 651 wide and 1000 high.
    // That is 65.1 % of the frame's width and passes, while 650 is exactly 65 % and does not. Both
    // directions must pass: full height does not make up for a narrow width.
    const std::vector<Case> cases = {
        {{0, 1000, 651, 0}, 1}, {{0, 1000, 650, 0}, 0},    {{0, 651, 1000, 0}, 1},
        {{0, 650, 1000, 0}, 0}, {{100, 900, 800, 100}, 1}, {{0, 1000, 1000, 0}, 1},
        {{0, 1000, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameCoverCheck(kFrame, c.candidate), c.covers)
            << "width " << c.candidate.right - c.candidate.left << " height "
            << c.candidate.top - c.candidate.bottom;
    }
    // A flat bounds rectangle gives a share that is not finite, which passes nothing.
    EXPECT_EQ(FrameCoverCheck(RECT{0, 1000, 0, 0}, RECT{0, 1000, 10, 0}), 0);
}

TEST(CrossCheckTest, ConfirmsOnlyCrossesWithinTheirLimits) {
    struct Case {
        const char* what;
        // Five points in drawing order: the two ends of the first stroke, the two ends of the
        // second, and the closing move, which has to return exactly to the point where the arms
        // cross.
        std::vector<P> points;
        int confirmed;
    };
    // The two drawing orders have different limits. Drawn vertical first, the full length of each
    // arm must be below 5 %: 525 - 476 = 49 units pass, 50 do not. Drawn horizontal first, the
    // vertical arm is measured from the horizontal one to its first end, so 500 - 460 = 40 passes
    // although the whole arm is 80 long. In both orders the centre may lie on an edge of the frame
    // but not one unit beyond it.
    const std::vector<Case> cases = {
        {"vertical first, 2 % arms",
         {{500, 490}, {500, 510}, {490, 500}, {510, 500}, {500, 500}},
         1},
        {"closing move one unit right",
         {{500, 490}, {500, 510}, {490, 500}, {510, 500}, {501, 500}},
         0},
        {"closing move one unit up",
         {{500, 490}, {500, 510}, {490, 500}, {510, 500}, {500, 501}},
         0},
        {"centre on the left edge", {{0, 490}, {0, 510}, {-10, 500}, {10, 500}, {0, 500}}, 1},
        {"centre one unit left of it", {{-1, 490}, {-1, 510}, {-11, 500}, {9, 500}, {-1, 500}}, 0},
        {"centre on the top edge",
         {{500, 990}, {500, 1010}, {490, 1000}, {510, 1000}, {500, 1000}},
         1},
        {"centre one unit above it",
         {{500, 991}, {500, 1011}, {490, 1001}, {510, 1001}, {500, 1001}},
         0},
        {"horizontal arm exactly 5 %",
         {{500, 490}, {500, 510}, {475, 500}, {525, 500}, {500, 500}},
         0},
        {"horizontal arm 4.9 %", {{500, 490}, {500, 510}, {476, 500}, {525, 500}, {500, 500}}, 1},
        {"vertical arm exactly 5 %",
         {{500, 475}, {500, 525}, {490, 500}, {510, 500}, {500, 500}},
         0},
        {"arm ends on the centre", {{500, 490}, {500, 510}, {500, 500}, {520, 500}, {500, 500}}, 0},
        {"slanted first stroke", {{500, 490}, {501, 510}, {490, 500}, {510, 500}, {500, 500}}, 0},
        {"horizontal first, 8 % vertical arm",
         {{490, 500}, {510, 500}, {500, 460}, {500, 540}, {500, 500}},
         1},
        {"horizontal first, 10 % vertical arm",
         {{490, 500}, {510, 500}, {500, 450}, {500, 550}, {500, 500}},
         0},
        {"horizontal first, arm exactly 5 %",
         {{475, 500}, {525, 500}, {500, 490}, {500, 510}, {500, 500}},
         0},
        // Only the distance from the horizontal arm to the vertical arm's first end counts.
        {"horizontal first, long lopsided arm",
         {{490, 500}, {510, 500}, {500, 499}, {500, 560}, {500, 500}},
         1},
        {"horizontal first, closing off centre",
         {{490, 500}, {510, 500}, {500, 490}, {500, 510}, {500, 499}},
         0},
        // Each of the other conditions of a cross drawn horizontal arm first, broken alone.
        {"horizontal first, slanted first stroke",
         {{490, 500}, {510, 501}, {500, 490}, {500, 510}, {500, 500}},
         0},
        {"horizontal first, slanted second stroke",
         {{490, 500}, {510, 500}, {500, 490}, {501, 510}, {500, 500}},
         0},
        {"horizontal first, vertical arm through the end of the horizontal one",
         {{490, 500}, {510, 500}, {510, 490}, {510, 510}, {510, 500}},
         0},
        {"horizontal first, vertical arm starting on the horizontal one",
         {{490, 500}, {510, 500}, {500, 500}, {500, 520}, {500, 500}},
         0},
        {"horizontal first, closing one unit right",
         {{490, 500}, {510, 500}, {500, 490}, {500, 510}, {501, 500}},
         0},
        {"horizontal first, centre on the left edge",
         {{-10, 500}, {10, 500}, {0, 490}, {0, 510}, {0, 500}},
         1},
        {"horizontal first, centre one unit left of it",
         {{-11, 500}, {9, 500}, {-1, 490}, {-1, 510}, {-1, 500}},
         0},
        {"horizontal first, centre on the bottom edge",
         {{490, 0}, {510, 0}, {500, -10}, {500, 10}, {500, 0}},
         1},
        {"horizontal first, centre one unit below it",
         {{490, -1}, {510, -1}, {500, -11}, {500, 9}, {500, -1}},
         0},
        {"vertical first, horizontal arm through the end of the vertical one",
         {{500, 490}, {500, 510}, {490, 510}, {510, 510}, {500, 510}},
         0},
        // Each of the other conditions of a cross drawn vertical arm first, broken alone.
        {"vertical first, slanted second stroke",
         {{500, 490}, {500, 510}, {490, 500}, {510, 501}, {500, 500}},
         0},
        {"vertical first, horizontal arm through the start of the vertical one",
         {{500, 490}, {500, 510}, {490, 490}, {510, 490}, {500, 490}},
         0},
        {"vertical first, horizontal arm beside the vertical one",
         {{500, 490}, {500, 510}, {510, 500}, {530, 500}, {500, 500}},
         0},
        {"vertical first, centre on the bottom edge",
         {{500, -10}, {500, 10}, {490, 0}, {510, 0}, {500, 0}},
         1},
        {"vertical first, centre one unit below it",
         {{500, -11}, {500, 9}, {490, -1}, {510, -1}, {500, -1}},
         0},
        {"vertical first, centre on the right edge",
         {{1000, 490}, {1000, 510}, {990, 500}, {1010, 500}, {1000, 500}},
         1},
        {"vertical first, centre one unit right of it",
         {{1001, 490}, {1001, 510}, {991, 500}, {1011, 500}, {1001, 500}},
         0},
    };
    // Each case is tested by calling the check directly and by walking the automaton to it. The
    // first proves the geometry, the second that the walk reaches the check and respects its
    // answer.
    for (const Case& c : cases) {
        Source calibrated(Cross(c.points));
        EXPECT_EQ(calibrated->CrossCheck(), c.confirmed) << c.what;
        // CrossCheck answers 1 or 0, but MatchAt answers with the bit of the pattern it confirmed,
        // so the expected value has to be translated.
        EXPECT_EQ(calibrated->MatchAt(PAT_CROSS), c.confirmed ? PAT_CROSS : 0) << c.what;
        // Without calibration the answer is 0 for all the cases, also for those with perfect
        // geometry. A second source is needed because calibration takes place in the constructor.
        Source uncalibrated(Cross(c.points), false);
        EXPECT_EQ(uncalibrated->CrossCheck(), 0) << c.what;
    }
}

// On a frame 2000 wide and 1000 high, a horizontal arm is held to 5 % of the width (100
// units) and a vertical one to 5 % of the height (50 units), whichever arm is drawn first.
TEST(CrossCheckTest, EachArmIsHeldToItsOwnDimensionOfTheFrame) {
    struct Case {
        const char* what;
        std::vector<P> points;
        int confirmed;
    };
    // The values lie between the two possible limits. A horizontal arm of 1050 - 951 = 99 units is
    // 4.95 % of the width but 9.9 % of the height, so it passes only if it is held to the width. A
    // vertical arm of 50 units is 2.5 % of the width but 5 % of the height, so it is refused only
    // if it is held to the height.
    const std::vector<Case> cases = {
        {"vertical first, horizontal arm of 99",
         {{1000, 490}, {1000, 510}, {951, 500}, {1050, 500}, {1000, 500}},
         1},
        {"vertical first, horizontal arm of 100",
         {{1000, 490}, {1000, 510}, {950, 500}, {1050, 500}, {1000, 500}},
         0},
        {"vertical first, vertical arm of 49",
         {{1000, 476}, {1000, 525}, {990, 500}, {1010, 500}, {1000, 500}},
         1},
        {"vertical first, vertical arm of 50",
         {{1000, 475}, {1000, 525}, {990, 500}, {1010, 500}, {1000, 500}},
         0},
        {"horizontal first, horizontal arm of 99",
         {{951, 500}, {1050, 500}, {1000, 490}, {1000, 510}, {1000, 500}},
         1},
        {"horizontal first, horizontal arm of 100",
         {{950, 500}, {1050, 500}, {1000, 490}, {1000, 510}, {1000, 500}},
         0},
        {"horizontal first, vertical arm 49 from the horizontal",
         {{990, 500}, {1010, 500}, {1000, 451}, {1000, 520}, {1000, 500}},
         1},
        {"horizontal first, vertical arm 50 from the horizontal",
         {{990, 500}, {1010, 500}, {1000, 450}, {1000, 520}, {1000, 500}},
         0},
    };
    for (const Case& c : cases) {
        Source stages(Cross(c.points), true, kWideFrame);
        EXPECT_EQ(stages->CrossCheck(), c.confirmed) << c.what;
        EXPECT_EQ(stages->MatchAt(PAT_CROSS), c.confirmed ? PAT_CROSS : 0) << c.what;
    }
}

// The limit is inclusive here, unlike that of a cross: a tick of exactly 50 units in 1000 is still
// confirmed and one of 51 is not.
TEST(TickCheckTest, TickOfFivePercentIsConfirmedAndTheBottomEdgeIsNot) {
    struct Case {
        const char* what;
        // The field top is the first end drawn, not necessarily the upper one: in the first case
        // it is at y 100 and the other end at y 150. The mark is the point that has to lie on the
        // line between them.
        P top, end, mark;
        int confirmed;
    };
    // The ticks at the bottom edge are 50 units long, a permitted length, so it is the end at y 0
    // that gets them refused; moved up by one unit, the same tick passes. The mark must lie
    // strictly between the ends: y 101 on a line from 150 to 100 is accepted, y 150 on an end is
    // not.
    const std::vector<Case> cases = {
        {"exactly 5 % of the height", {500, 100}, {500, 150}, {500, 125}, 1},
        {"one unit more", {500, 100}, {500, 151}, {500, 125}, 0},
        {"drawn downwards", {500, 150}, {500, 100}, {500, 101}, 1},
        {"lower end on the bottom edge", {500, 0}, {500, 50}, {500, 25}, 0},
        {"lower end one unit above it", {500, 1}, {500, 51}, {500, 25}, 1},
        {"second end on the bottom edge", {500, 50}, {500, 0}, {500, 25}, 0},
        {"mark on an end", {500, 100}, {500, 150}, {500, 150}, 0},
        {"mark beside the line", {500, 100}, {500, 150}, {501, 125}, 0},
        {"slanted", {500, 100}, {501, 150}, {500, 125}, 0},
    };
    for (const Case& c : cases) {
        const std::string tick = ReflectionTick(c.top, c.end, c.mark);
        Source calibrated(tick);
        EXPECT_EQ(calibrated->TickCheck(), c.confirmed) << c.what;
        EXPECT_EQ(calibrated->MatchAt(PAT_TICK), c.confirmed ? PAT_TICK : 0) << c.what;
        // A tick needs the calibration just as a cross does, so the same text gives 0 here even
        // where the calibrated source confirmed it.
        Source uncalibrated(tick, false);
        EXPECT_EQ(uncalibrated->TickCheck(), 0) << c.what;
    }
}

// A reflection tick is held to 5 % of the frame's height: 50 units on a frame 2000 wide and
// 1000 high.
TEST(TickCheckTest, TickIsHeldToTheHeightOfTheFrame) {
    struct Case {
        const char* what;
        P top, end, mark;
        int confirmed;
    };
    // The tick of 99 units tells the two dimensions apart: it is 4.95 % of the width, which would
    // pass, but 9.9 % of the height, which must not.
    const std::vector<Case> cases = {
        {"50 units", {1000, 100}, {1000, 150}, {1000, 125}, 1},
        {"51 units", {1000, 100}, {1000, 151}, {1000, 125}, 0},
        {"99 units", {1000, 100}, {1000, 199}, {1000, 125}, 0},
    };
    for (const Case& c : cases) {
        Source stages(ReflectionTick(c.top, c.end, c.mark), true, kWideFrame);
        EXPECT_EQ(stages->TickCheck(), c.confirmed) << c.what;
        EXPECT_EQ(stages->MatchAt(PAT_TICK), c.confirmed ? PAT_TICK : 0) << c.what;
    }
}

TEST(TickLabelCheckTest, XStrokesTouchBothEdgesAndStayBelowTenPercent) {
    struct Case {
        const char* what;
        // The points a and b are the first stroke, c and d the second. Each stroke starts on an
        // edge of the frame and runs inwards, so a and c are the points that must touch an edge.
        P a, b, c, d;
        int confirmed;
    };
    // A stroke must be shorter than a tenth of the height: from 1000 down to 910 is 90 units and
    // passes, down to 900 is 100 and does not. Each stroke is measured separately, so one that is
    // too long spoils the pair. The edges are matched exactly, so a start at y 1 or y 999 is
    // refused, but either edge may come first.
    const std::vector<Case> cases = {
        {"strokes of 9 %", {300, 0}, {300, 90}, {300, 1000}, {300, 910}, 1},
        {"strokes of exactly 10 %", {300, 0}, {300, 100}, {300, 1000}, {300, 900}, 0},
        {"strokes of 12 %", {300, 0}, {300, 120}, {300, 1000}, {300, 880}, 0},
        {"only the first stroke 10 %", {300, 0}, {300, 100}, {300, 1000}, {300, 910}, 0},
        {"only the second stroke 10 %", {300, 0}, {300, 90}, {300, 1000}, {300, 900}, 0},
        {"second stroke slanted", {300, 0}, {300, 90}, {300, 1000}, {301, 910}, 0},
        {"top stroke first", {300, 1000}, {300, 910}, {300, 0}, {300, 90}, 1},
        {"off the bottom edge", {300, 1}, {300, 90}, {300, 1000}, {300, 910}, 0},
        {"off the top edge", {300, 0}, {300, 90}, {300, 999}, {300, 910}, 0},
        {"overlapping strokes", {300, 0}, {300, 90}, {300, 1000}, {300, 50}, 0},
        {"second stroke beside the first", {300, 0}, {300, 90}, {301, 1000}, {301, 910}, 0},
    };
    for (const Case& c : cases) {
        // No calibration: the tick labels are what calibrates.
        Source stages(Strokes(c.a, c.b, c.c, c.d) + Text({280, -40}, "5"), false);
        // The label follows the strokes because it is part of the pattern that MatchAt walks. An X
        // label is upright text, a Y label rotated text.
        EXPECT_EQ(stages->XTickLabelCheck(), c.confirmed) << c.what;
        EXPECT_EQ(stages->MatchAt(PAT_X_TICK_LABEL), c.confirmed ? PAT_X_TICK_LABEL : 0) << c.what;
    }
}

TEST(TickLabelCheckTest, YStrokesTouchBothEdgesAndStayBelowTenPercent) {
    struct Case {
        const char* what;
        P a, b, c, d;
        int confirmed;
    };
    // This mirrors the X strokes with the axes exchanged: the strokes share one y, start at x 0
    // and x 1000 and run inwards. From 1000 to 910 is 90 units, below a tenth of the width. A
    // start at 1001 is outside the frame and is refused, although it is only one unit off.
    const std::vector<Case> cases = {
        {"strokes of 9 %", {0, 400}, {90, 400}, {1000, 400}, {910, 400}, 1},
        {"strokes of exactly 10 %", {0, 400}, {100, 400}, {1000, 400}, {900, 400}, 0},
        {"strokes of 12 %", {0, 400}, {120, 400}, {1000, 400}, {880, 400}, 0},
        {"only the first stroke 10 %", {0, 400}, {100, 400}, {1000, 400}, {910, 400}, 0},
        {"only the second stroke 10 %", {0, 400}, {90, 400}, {1000, 400}, {900, 400}, 0},
        {"second stroke slanted", {0, 400}, {90, 400}, {1000, 400}, {910, 401}, 0},
        {"off the left edge", {1, 400}, {90, 400}, {1000, 400}, {910, 400}, 0},
        {"off the right edge", {0, 400}, {90, 400}, {1001, 400}, {910, 400}, 0},
        {"second stroke above the first", {0, 400}, {90, 400}, {1000, 401}, {910, 401}, 0},
    };
    for (const Case& c : cases) {
        // The label is rotated and placed left of the frame, at x -60. The source is left
        // uncalibrated, as for the X labels.
        Source stages(Strokes(c.a, c.b, c.c, c.d) + RotatedText({-60, 390}, "5"), false);
        EXPECT_EQ(stages->YTickLabelCheck(), c.confirmed) << c.what;
        EXPECT_EQ(stages->MatchAt(PAT_Y_TICK_LABEL), c.confirmed ? PAT_Y_TICK_LABEL : 0) << c.what;
    }
}

// On a frame 2000 wide and 1000 high, each stroke of an X tick is held to a tenth of the
// height (100 units), each stroke of a Y tick to a tenth of the width (200 units).
TEST(TickLabelCheckTest, StrokesAreHeldToTheFramesDimensionAlongTheirAxis) {
    struct Case {
        const char* what;
        bool alongX;
        P a, b, c, d;
        int confirmed;
    };
    // X strokes of 100 units would pass against a tenth of the width, 200, and Y strokes of 199
    // would fail against a tenth of the height, 100. Exchanging the two dimensions would therefore
    // turn the second and third case around.
    const std::vector<Case> cases = {
        {"X strokes of 99", true, {300, 0}, {300, 99}, {300, 1000}, {300, 901}, 1},
        {"X strokes of 100", true, {300, 0}, {300, 100}, {300, 1000}, {300, 900}, 0},
        {"Y strokes of 199", false, {0, 400}, {199, 400}, {2000, 400}, {1801, 400}, 1},
        {"Y strokes of 200", false, {0, 400}, {200, 400}, {2000, 400}, {1800, 400}, 0},
    };
    for (const Case& c : cases) {
        const std::string strokes = Strokes(c.a, c.b, c.c, c.d);
        const std::string source =
            c.alongX ? strokes + Text({280, -40}, "5") : strokes + RotatedText({-60, 390}, "5");
        // One pattern is asked for at a time, and the same constant serves as the mask and as the
        // expected answer.
        const int32_t pattern = c.alongX ? PAT_X_TICK_LABEL : PAT_Y_TICK_LABEL;
        Source stages(source, false, kWideFrame);
        EXPECT_EQ(c.alongX ? stages->XTickLabelCheck() : stages->YTickLabelCheck(), c.confirmed)
            << c.what;
        EXPECT_EQ(stages->MatchAt(pattern), c.confirmed ? pattern : 0) << c.what;
    }
}

// The X power of ten sits below the diagonal x = y of device space, the Y one above it; a
// label on the diagonal is neither.
TEST(ScaleCheckTest, ExponentLabelsAreToldApartByTheDiagonal) {
    struct Case {
        P at;
        bool rotated;
        int found;
    };
    // Position and rotation must agree. At (600, 50) x is larger than y, so an upright label is
    // the X exponent but a rotated one is nothing; at (50, 600) it is the reverse. At (50, 50)
    // neither is accepted.
    for (const Case c : {Case{{600, 50}, false, PAT_X_EXPONENT}, Case{{50, 50}, false, 0},
                         Case{{50, 600}, false, 0}, Case{{50, 600}, true, PAT_Y_EXPONENT},
                         Case{{50, 50}, true, 0}, Case{{600, 50}, true, 0}}) {
        const std::string label = c.rotated ? YExponentAt(c.at, -2) : XExponentAt(c.at, -2);
        Source stages(label, false);
        // Both patterns are asked for at once, so a label taken for the wrong axis shows up as the
        // wrong bit and not merely as 0.
        EXPECT_EQ(stages->MatchAt(PAT_X_EXPONENT | PAT_Y_EXPONENT), c.found)
            << c.at.x << "," << c.at.y << (c.rotated ? " rotated" : "");
    }
}

// These are the smallest sources that pass, and the end of the source counts as a record. The X
// check needs three records and the Y check six, because a rotated label has the GCT and ROT
// records in addition.
TEST(ScaleCheckTest, EnoughRecordsForThePatternAreNoFailure) {
    Source x(M({600, 50}) + FONT);  // M FONT and the end: 3 records
    EXPECT_EQ(x->XScaleCheck(), 1);
    Source y(M({50, 600}) + FONT + GCT + ROT + Exponent(1));  // 5 and the end: 6 records
    EXPECT_EQ(y->YScaleCheck(), 1);
}

// Each source is one record short of the least that passes. EXPECT_EXIT runs its statement in a
// child process, so the exit does not end this test; it then compares the exit code and what was
// written to stderr. GoogleTest runs suites whose name ends in DeathTest before the others.
TEST(ScaleCheckDeathTest, TooFewRecordsEndTheProcess) {
    Source x(M({600, 50}));  // 2 records
    EXPECT_EXIT(x->XScaleCheck(), ::testing::ExitedWithCode(1), "^error in XScaleCheck\n$");
    Source y(M({50, 600}) + FONT + GCT + ROT);  // 5 records
    EXPECT_EXIT(y->YScaleCheck(), ::testing::ExitedWithCode(1), "^error in YScaleCheck\n$");
    // Without a source nothing is held at all.
    Unopened unopened;
    // With no records at all, these two checks end the process, whereas the searches on an
    // unopened source simply return 0.
    EXPECT_EXIT(unopened->XScaleCheck(), ::testing::ExitedWithCode(1), "^error in XScaleCheck\n$");
    EXPECT_EXIT(unopened->YScaleCheck(), ::testing::ExitedWithCode(1), "^error in YScaleCheck\n$");
}

TEST(FrameCheckTest, ClosedRectangleCoveringMoreThan65PercentIsTheFrame) {
    struct Case {
        const char* what;
        std::vector<P> path;
        int confirmed;
        // A closed rectangle that is too small is not confirmed, but its sides are stored
        // nevertheless. For example, the path 650 units wide gives 0 and still leaves {100, 900,
        // 750, 100} behind. A path that is not a closed rectangle stores nothing.
        RECT stored;  // left, top, right, bottom; {} when the frame must stay unchanged
    };
    // No path here has a coordinate of -5, so finding -5 on each side afterwards proves that the
    // match wrote nothing.
    const RECT unchanged{-5, -5, -5, -5};
    // Both drawing directions are covered, since the corners are compared differently depending on
    // whether the first edge is horizontal or vertical. The faulty paths move one coordinate of
    // one corner by a single unit, so each of them breaks one comparison. For the size, 750 - 100
    // = 650 is exactly 65 % and refused, 651 is accepted.
    const std::vector<Case> cases = {
        {"horizontal edge first",
         {{100, 100}, {800, 100}, {800, 900}, {100, 900}, {100, 100}},
         1,
         {100, 900, 800, 100}},
        {"from the top right",
         {{800, 900}, {100, 900}, {100, 100}, {800, 100}, {800, 900}},
         1,
         {100, 900, 800, 100}},
        {"vertical edge first",
         {{100, 100}, {100, 900}, {800, 900}, {800, 100}, {100, 100}},
         1,
         {100, 900, 800, 100}},
        {"exactly 65 % wide",
         {{100, 100}, {750, 100}, {750, 900}, {100, 900}, {100, 100}},
         0,
         {100, 900, 750, 100}},
        {"65.1 % wide",
         {{100, 100}, {751, 100}, {751, 900}, {100, 900}, {100, 100}},
         1,
         {100, 900, 751, 100}},
        {"exactly 65 % high",
         {{100, 100}, {100, 750}, {800, 750}, {800, 100}, {100, 100}},
         0,
         {100, 750, 800, 100}},
        {"not closed", {{100, 100}, {800, 100}, {800, 900}, {100, 900}, {101, 100}}, 0, unchanged},
        {"not closed in y",
         {{100, 100}, {800, 100}, {800, 900}, {100, 900}, {100, 101}},
         0,
         unchanged},
        {"vertical edge first, not closed",
         {{100, 100}, {100, 900}, {800, 900}, {800, 100}, {101, 100}},
         0,
         unchanged},
        {"vertical edge first, not closed in y",
         {{100, 100}, {100, 900}, {800, 900}, {800, 100}, {100, 101}},
         0,
         unchanged},
        {"vertical edge first, first corner off",
         {{100, 100}, {101, 900}, {800, 900}, {800, 100}, {100, 100}},
         0,
         unchanged},
        {"vertical edge first, second corner off",
         {{100, 100}, {100, 900}, {800, 901}, {800, 100}, {100, 100}},
         0,
         unchanged},
        {"vertical edge first, third corner off in x",
         {{100, 100}, {100, 900}, {800, 900}, {801, 100}, {100, 100}},
         0,
         unchanged},
        {"vertical edge first, third corner off in y",
         {{100, 100}, {100, 900}, {800, 900}, {800, 101}, {100, 100}},
         0,
         unchanged},
        {"not square", {{100, 100}, {800, 100}, {800, 900}, {100, 901}, {100, 100}}, 0, unchanged},
    };
    for (const Case& c : cases) {
        Source stages(Path(c.path), false);
        // The stored frame is overwritten after the constructor has set it. The 65 % limits still
        // work out against 1000 units, so the cover is not measured against this field, which is
        // the output of the check.
        stages.Shapes().frame = unchanged;
        EXPECT_EQ(stages->MatchAt(PAT_FRAME), c.confirmed ? PAT_FRAME : 0) << c.what;
        // The stored sides are compared for refused paths too, because a return value of 0 does
        // not mean that the frame was left alone.
        const RECT& f = stages.Shapes().frame;
        EXPECT_EQ(f.left, c.stored.left) << c.what;
        EXPECT_EQ(f.top, c.stored.top) << c.what;
        EXPECT_EQ(f.right, c.stored.right) << c.what;
        EXPECT_EQ(f.bottom, c.stored.bottom) << c.what;
    }
}

TEST(MatchAtTest, FirstConfirmedPatternAlongTheWalkWins) {
    Source stages(SmallCross({500, 500}) + "st\n");
    // The offset is kept to show at the end that MatchAt only looks ahead: after five matches the
    // head is still on the first record.
    const int32_t offset = stages.Buffer()->HeadOffset();
    // The first stroke of a cross is itself a complete line, and the walk reaches that node
    // earlier. With all patterns allowed the answer is therefore the line; to get the cross, the
    // mask must leave the line out.
    EXPECT_EQ(stages->MatchAt(PAT_ALL), PAT_LINE);
    EXPECT_EQ(stages->MatchAt(PAT_CROSS), PAT_CROSS);
    // The tick node is passed unconfirmed, and the walk goes on to the cross.
    EXPECT_EQ(stages->MatchAt(PAT_TICK | PAT_CROSS), PAT_CROSS);
    EXPECT_EQ(stages->MatchAt(PAT_TICK), 0);
    EXPECT_EQ(stages->MatchAt(PAT_POLYLINE | PAT_FRAME), 0);
    EXPECT_EQ(stages.Buffer()->HeadOffset(), offset);
    EXPECT_EQ(stages.Head().kind, RK_MOVETO);
}

TEST(MatchAtTest, PatternAtTheEndOfTheSourceIsTestedAndAnUnknownLineEndsTheWalk) {
    // The pattern ends on the last record of the source, so nothing follows that could push the
    // walk on. The match must be found all the same.
    Source atEnd(M({0, 0}) + L({10, 0}) + ST);
    EXPECT_EQ(atEnd->MatchAt(PAT_LINE), PAT_LINE);
    // A move and five line segments are enough for a polyline, even with no stroke operator after
    // them.
    Source polyline(M({0, 0}) + L({1, 1}) + L({2, 2}) + L({3, 3}) + L({4, 4}) + L({5, 5}));
    EXPECT_EQ(polyline->MatchAt(PAT_ALL), PAT_POLYLINE);
    // The unknown line stands between the move and the segment. The walk does not skip it to join
    // the two, so no pattern is found. The line of two bare numbers below has the same effect.
    Source broken(M({0, 0}) + "newpath\n" + L({10, 0}) + ST);
    EXPECT_EQ(broken->MatchAt(PAT_ALL), 0);
    Source pair(M({0, 0}) + "10 0\n" + ST);
    EXPECT_EQ(pair->MatchAt(PAT_ALL), 0);
}

TEST(FindPatternTest, StopsOnTheFirstRecordOfTheMatchAndEndsExhausted) {
    // The short line before the cross is there to be passed over: it is a valid pattern, but not
    // one in the mask.
    Source stages("%!PS\n" + M({1, 2}) + L({3, 4}) + ST + "gsave\n" + SmallCross({300, 700}) +
                  "showpage\n");
    EXPECT_EQ(stages->FindPattern(PAT_CROSS), PAT_CROSS);
    EXPECT_EQ(stages.Head().kind, RK_MOVETO);
    EXPECT_EQ(stages.Head().x, 300);
    // The head stops on the start of the vertical arm, not on the centre: 700 - 10 = 690.
    EXPECT_EQ(stages.Head().y, 690);
    // A match is not consumed by the search. Without this step over the seven records of the
    // cross, the next search would start on the same cross and find it again.
    stages.Buffer()->Consume(7);
    EXPECT_EQ(stages->FindPattern(PAT_CROSS), 0);
    EXPECT_EQ(stages.Buffer()->IsExhausted(), 1);
    EXPECT_EQ(stages->FindPattern(PAT_ALL), 0);  // nothing is left to examine

    // Rewinding makes an exhausted source searchable again from offset 0. The search for a line
    // then stops at (1, 2), the line that the search for a cross had passed over.
    EXPECT_EQ(stages->Rewind(), 1);
    EXPECT_EQ(stages.Buffer()->HeadOffset(), 0);
    EXPECT_EQ(stages->FindPattern(PAT_LINE), PAT_LINE);
    EXPECT_EQ(stages.Head().x, 1);
    EXPECT_EQ(stages.Head().y, 2);
}

// Each call answers 0 and returns; for Rewind that means it failed.
TEST(FindPatternTest, WithoutAnOpenSourceNothingIsFound) {
    Unopened unopened;
    EXPECT_EQ(unopened->FindPattern(PAT_ALL), 0);
    EXPECT_EQ(unopened->MatchAt(PAT_ALL), 0);
    EXPECT_EQ(unopened->Rewind(), 0);
}

// A source whose stream is closed while records are still to be read neither finds anything
// nor searches for ever.
TEST(FindPatternTest, UnreadableRestOfTheSourceEndsTheSearch) {
    std::string source;
    // The filler puts the line far enough back that it has not been read when the stream is
    // closed.
    for (int i = 0; i < 50; ++i) {
        source += "gsave\n";
    }
    Source stages(source + M({0, 0}) + L({10, 0}) + ST);
    stages.Buffer()->Close();
    EXPECT_EQ(stages->FindPattern(PAT_LINE), 0);
}

TEST(NoteCheckTest, LabelFollowedByAConfirmedCross) {
    const std::string label = Text({480, 530}, "7");
    const std::string rotated = RotatedText({480, 530}, "7");
    const std::string cross = SmallCross({500, 500});
    // The arms are the same as in a good cross, but the closing move ends at y 499 instead of 500,
    // so only the confirmation can tell the difference; the sequence of records is identical.
    const std::string badCross =
        Cross({{500, 490}, {500, 510}, {490, 500}, {510, 500}, {500, 499}});
    struct Case {
        const char* what;
        std::string source;
        bool calibrated;
        int32_t mask;
        int found;
    };
    // A note stands or falls with the cross behind its label. That is why the uncalibrated source
    // gives 0 although label and cross are both well formed: the cross cannot be confirmed.
    const std::vector<Case> cases = {
        {"note", label + cross, true, PAT_NOTE, PAT_NOTE},
        {"note, cross off", label + badCross, true, PAT_NOTE, 0},
        {"note, uncalibrated", label + cross, false, PAT_NOTE, 0},
        {"rotated note", rotated + cross, true, PAT_ROTATED_NOTE, PAT_ROTATED_NOTE},
        {"rotated note, cross off", rotated + badCross, true, PAT_ROTATED_NOTE, 0},
        {"rotated note, uncalibrated", rotated + cross, false, PAT_ROTATED_NOTE, 0},
    };
    for (const Case& c : cases) {
        Source stages(c.source + "showpage\n", c.calibrated);
        EXPECT_EQ(stages->MatchAt(c.mask), c.found) << c.what;
        EXPECT_EQ(stages.Buffer()->HeadOffset(), 0) << c.what;
        // Record 2 is the label itself in upright text, after the move and the font, but GCT in
        // rotated text. Finding it there shows that confirming the cross further on left the head
        // and the records where they were.
        EXPECT_EQ(stages.Head(2).kind, c.mask == PAT_NOTE ? RK_LABEL : RK_GCT) << c.what;
    }
}

TEST(CrossRunCheckTest, TwoConfirmedCrossesInARow) {
    const std::string good = SmallCross({500, 500});
    const std::string bad = Cross({{500, 490}, {500, 510}, {490, 500}, {510, 500}, {499, 500}});
    struct Case {
        const char* what;
        std::string source;
        int found;
    };
    // The bad cross is tried in both places, because a check that confirmed just one of the two
    // would still pass one of these cases.
    const std::vector<Case> cases = {
        {"two crosses", good + SmallCross({520, 600}), PAT_CROSS_RUN},
        {"second cross off", good + bad, 0},
        {"first cross off", bad + good, 0},
    };
    for (const Case& c : cases) {
        Source stages(c.source + "showpage\n");
        EXPECT_EQ(stages->MatchAt(PAT_CROSS_RUN), c.found) << c.what;
        EXPECT_EQ(stages->CrossRunCheck(), c.found ? 1 : 0) << c.what;
        EXPECT_EQ(stages.Buffer()->HeadOffset(), 0) << c.what;
        // Two crosses of seven records take up records 0 to 13, so this is the closing move of the
        // second one. It must still be held after the checks.
        EXPECT_EQ(stages.Head(13).kind, RK_MOVETO) << c.what;
    }
}

TEST(DotCheckTest, ConfirmsATinyStrokeThatReturnsToItsPointInsideTheFrame) {
    struct Case {
        const char* what;
        std::string source;
        bool calibrated;
        int confirmed;
    };
    // The step is judged by its size in each direction, whatever its sign: (49, -49) is 4.9 % both
    // ways and passes, while 50 across or -50 up is exactly 5 % and refused. The stroke must
    // return exactly to its starting point, and that point may lie on the corner of the frame but
    // not outside.
    const std::vector<Case> cases = {
        {"GSAS's dot", SmallDot({500, 500}), true, 1},
        {"uncalibrated", SmallDot({500, 500}), false, 0},
        {"back one unit right", Dot({500, 500}, {1, 1}, {501, 500}), true, 0},
        {"back one unit up", Dot({500, 500}, {1, 1}, {500, 501}), true, 0},
        {"on the frame's corner", SmallDot({1000, 1000}), true, 1},
        {"one unit outside", SmallDot({1001, 500}), true, 0},
        {"step back and down", Dot({500, 500}, {-3, -2}, {500, 500}), true, 1},
        {"step of 4.9 %", Dot({500, 500}, {49, -49}, {500, 500}), true, 1},
        {"step of exactly 5 % across", Dot({500, 500}, {50, 0}, {500, 500}), true, 0},
        {"step of exactly 5 % up", Dot({500, 500}, {0, -50}, {500, 500}), true, 0},
    };
    for (const Case& c : cases) {
        Source stages(c.source + "showpage\n", c.calibrated);
        EXPECT_EQ(stages->DotCheck(), c.confirmed) << c.what;
        EXPECT_EQ(stages->MatchAt(PAT_DOT), c.confirmed ? PAT_DOT : 0) << c.what;
        EXPECT_EQ(stages.Buffer()->HeadOffset(), 0) << c.what;
    }
}

// On a frame 2000 wide and 1000 high, the step across is held to 100 units, the step up to 50.
TEST(DotCheckTest, EachStepIsHeldToItsOwnDimensionOfTheFrame) {
    struct Case {
        P step;
        int confirmed;
    };
    // The step of 99 across is 9.9 % of the height, so it passes only when held to the width; the
    // step of 50 up is 2.5 % of the width, so it is refused only when held to the height.
    for (const Case c : {Case{{99, 0}, 1}, Case{{100, 0}, 0}, Case{{0, 49}, 1}, Case{{0, 50}, 0}}) {
        Source stages(Dot({1000, 500}, c.step, {1000, 500}) + "showpage\n", true, kWideFrame);
        EXPECT_EQ(stages->DotCheck(), c.confirmed) << c.step.x << "," << c.step.y;
    }
}

TEST(DotCheckTest, ARunIsTwoConfirmedDotsInARowAndNoOtherPatternTakesADot) {
    const std::string good = SmallDot({500, 500});
    const std::string bad = Dot({500, 500}, {1, 1}, {500, 499});
    struct Case {
        const char* what;
        std::string source;
        int found;
    };
    // The last case shows that a confirmed dot followed by a different confirmed shape is not a
    // run.
    const std::vector<Case> cases = {
        {"two dots", good + SmallDot({501, 520}), PAT_DOT_RUN},
        {"second dot off", good + bad, 0},
        {"first dot off", bad + good, 0},
        {"a dot then a cross", good + SmallCross({520, 600}), 0},
    };
    for (const Case& c : cases) {
        Source stages(c.source + "showpage\n");
        EXPECT_EQ(stages->MatchAt(PAT_DOT_RUN), c.found) << c.what;
        EXPECT_EQ(stages->DotRunCheck(), c.found ? 1 : 0) << c.what;
        EXPECT_EQ(stages.Buffer()->HeadOffset(), 0) << c.what;
    }
    // A dot is no segment, tick, cross or polyline.
    Source dots(good + good + "showpage\n");
    // The two dot bits are taken out of the mask, so a result other than 0 would mean that another
    // pattern accepts the records of a dot.
    EXPECT_EQ(dots->MatchAt(PAT_ALL & ~(PAT_DOT | PAT_DOT_RUN)), 0);
    // With all patterns allowed, two dots give the single dot and not the run, because the walk
    // confirms the first dot before it gets to the second. To find a run, the mask must leave
    // PAT_DOT out.
    EXPECT_EQ(dots->MatchAt(PAT_ALL), PAT_DOT);
}

}  // namespace
