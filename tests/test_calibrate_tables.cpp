// Calibration tables: the straight line through the smallest and the largest label, the
// sorted insertion, duplicates, growth, and the two-axis validity.
#include <gtest/gtest.h>

#include <algorithm>  // next_permutation
#include <cmath>      // nextafter, ldexp, isinf, HUGE_VAL
#include <cstdio>     // fprintf
#include <limits>     // numeric_limits
#include <string>
#include <vector>

#include "calibrate/calibration.h"
#include "common/table_values.h"
#include "support/heap_testing.h"  // SetHeapFailure
#include "support/message_text.h"  // kConsoleFatalStatus
#include "support/number_text.h"   // FormatReal: the text the table is written in

namespace {

struct Label {
    double value;
    double device;
};

void Fill(CalibrationTable& table, const std::vector<Label>& labels) {
    for (const Label& l : labels) {
        ASSERT_EQ(table.AddPoint(l.value, l.device), 1) << "value " << l.value;
    }
}

TEST(CalibrationTableTest, OnePointIsNotValidAndLeavesTheOutValueAlone) {
    CalibrationTable table;
    Fill(table, {{3.0, 120.0}});
    EXPECT_EQ(table.IsValid(), 0);
    double out = -7.0;
    EXPECT_EQ(table.ValueAt(120.0, out), 0);
    EXPECT_EQ(table.DeviceAt(3.0, out), 0);
    EXPECT_EQ(out, -7.0);
}

// (value 0, device 100) and (value 10, device 200), with and without an inner point.
TEST(CalibrationTableTest, MapsAndExtrapolatesThroughTheEndPoints) {
    struct Case {
        double device;
        double value;
    };
    const std::vector<Case> cases = {
        {150.0, 5.0}, {100.0, 0.0}, {200.0, 10.0}, {300.0, 20.0}, {50.0, -5.0}, {-100.0, -20.0},
    };
    for (bool inner : {false, true}) {
        CalibrationTable table;
        Fill(table, {{0.0, 100.0}, {10.0, 200.0}});
        if (inner) {
            Fill(table, {{5.0, 170.0}});  // off the line, and still no part of the map
        }
        ASSERT_EQ(table.IsValid(), 1);
        for (const Case& c : cases) {
            double value = 0.0;
            double device = 0.0;
            EXPECT_EQ(table.ValueAt(c.device, value), 1);
            EXPECT_DOUBLE_EQ(value, c.value) << "device " << c.device << " inner " << inner;
            EXPECT_EQ(table.DeviceAt(c.value, device), 1);
            EXPECT_DOUBLE_EQ(device, c.device) << "value " << c.value << " inner " << inner;
        }
    }
}

// The line is computed from the end point farther from the device coordinate, and from the
// smallest value when both are as far. The other anchor gives the same line, but now and then
// a value one bit off, which the six-digit text of the table shows.
TEST(CalibrationTableTest, MapIsAnchoredAtTheFartherEndPoint) {
    struct Case {
        Label first, last;
        double device;
        const char* written;
    };
    const Case cases[] = {
        {{3.5, 4985.0}, {8.4, 8185.0}, 3075.0, "0.575313"},  // farther from the largest value
        {{3.5, 4985.0}, {8.4, 8185.0}, 3007.0, "0.471188"},
        {{3.5, 4985.0}, {8.4, 8185.0}, 6629.0, "6.01737"},  // farther from the smallest value
        {{3.5, 4985.0}, {8.4, 8185.0}, 6877.0, "6.39713"},
        {{354.0, 4340.0}, {360.075, 10488.0}, 7414.0, "357.038"},  // as far from both
    };
    for (const Case& c : cases) {
        CalibrationTable table;
        Fill(table, {c.last, c.first});
        double value = 0.0;
        ASSERT_EQ(table.ValueAt(c.device, value), 1);
        char text[kNumberTextSize];
        FormatReal(value, text);
        EXPECT_STREQ(text, c.written) << "device " << c.device;
    }
}

TEST(CalibrationTableTest, DecreasingDeviceAxisMapsAsWell) {
    CalibrationTable table;
    Fill(table, {{10.0, 100.0}, {0.0, 500.0}});
    double value = 0.0;
    ASSERT_EQ(table.ValueAt(300.0, value), 1);
    EXPECT_DOUBLE_EQ(value, 5.0);
    ASSERT_EQ(table.ValueAt(600.0, value), 1);
    EXPECT_DOUBLE_EQ(value, -2.5);
    double device = 0.0;
    ASSERT_EQ(table.DeviceAt(12.5, device), 1);
    EXPECT_DOUBLE_EQ(device, 0.0);
}

// Labels near 1e306 over thousands of device units: the map's products pass the largest double
// while its values do not. The same labels scaled down by a power of two, which changes no bit
// of the arithmetic, give the values to expect, bit for bit.
TEST(CalibrationTableTest, ValuesNearTheLargestDoubleMapWithoutOverflow) {
    constexpr int kShift = 1016;  // 12 * 2^1016 is about 8.4e306
    const std::vector<Label> labels = {{-2.0, 1527.0}, {4.0, 4087.0}, {12.0, 7500.0}};
    CalibrationTable plain, large;
    Fill(plain, labels);
    for (const Label& l : labels) {
        ASSERT_EQ(large.AddPoint(std::ldexp(l.value, kShift), l.device), 1);
    }
    for (const double device : {1100.0, 1527.0, 3000.0, 6000.0, 7500.0, 7644.0, 12000.0}) {
        double small = 0.0, big = 0.0;
        ASSERT_EQ(plain.ValueAt(device, small), 1);
        ASSERT_EQ(large.ValueAt(device, big), 1);
        EXPECT_EQ(big, std::ldexp(small, kShift)) << "device " << device;
        double back = 0.0;
        ASSERT_EQ(large.DeviceAt(big, back), 1);
        EXPECT_NEAR(back, device, 1e-9 * device) << "value " << big;
    }
    // A value that is beyond a double stays beyond it.
    double beyond = 0.0;
    ASSERT_EQ(large.ValueAt(200000.0, beyond), 1);
    EXPECT_TRUE(std::isinf(beyond)) << beyond;
}

TEST(CalibrationTableTest, ALineNeedsFiniteEndsApartOnTheDevice) {
    struct Case {
        const char* what;
        std::vector<Label> labels;
        int hasLine;
    };
    const double huge = std::numeric_limits<double>::max();
    const std::vector<Case> cases = {
        {"no label", {}, 0},
        {"one label", {{3.0, 120.0}}, 0},
        {"two labels", {{0.0, 100.0}, {10.0, 200.0}}, 1},
        {"ends on one device coordinate", {{0.0, 100.0}, {5.0, 150.0}, {10.0, 100.0}}, 0},
        {"an infinite end", {{0.0, 100.0}, {HUGE_VAL, 200.0}}, 0},
        {"ends a double holds, their span not", {{-huge, 100.0}, {huge, 200.0}}, 0},
        {"the largest double as an end", {{0.0, 100.0}, {huge, 200.0}}, 1},
    };
    for (const Case& c : cases) {
        CalibrationTable table;
        Fill(table, c.labels);
        EXPECT_EQ(table.HasLine(), c.hasLine) << c.what;
    }
}

TEST(CalibrationTableTest, MapsFinitelyWhereTheLineStaysWithinADouble) {
    CalibrationTable table;  // 0 at device 1000 and 1e308 at device 2000
    Fill(table, {{0.0, 1000.0}, {1e308, 2000.0}});
    struct Case {
        double low, high;
        int finite;
    };
    const Case cases[] = {
        {1000.0, 2000.0, 1},
        {1000.0, 2700.0, 1},  // up to 1.7e308
        {200.0, 1800.0, 1},   // -0.8e308 to 0.8e308
        {1000.0, 2900.0, 0},  // 1.9e308 is beyond a double
        {-900.0, 1000.0, 0},
        {0.0, 2000.0, 0},  // -1e308 to 1e308: each a double, their difference not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.MapsFinitely(c.low, c.high), c.finite) << c.low << " to " << c.high;
    }
    CalibrationTable one;
    Fill(one, {{0.0, 1000.0}});
    EXPECT_EQ(one.MapsFinitely(1000.0, 1000.0), 0);
}

// (value 0, device 100) and (value 10, device 200): a label in between fits within 1 % of the
// span of 10 when it lies within 0.1 of the line.
TEST(CalibrationTableTest, InnerLabelsMustLieOnTheLineOfTheEnds) {
    struct Case {
        Label inner;
        int fits;
    };
    for (const Case c : {Case{{5.0, 150.0}, 1}, Case{{5.0, 150.9}, 1}, Case{{5.0, 149.1}, 1},
                         Case{{5.0, 151.1}, 0}, Case{{5.0, 170.0}, 0}, Case{{-0.5, 100.0}, 0}}) {
        CalibrationTable table;
        Fill(table, {{0.0, 100.0}, {10.0, 200.0}, c.inner});
        EXPECT_EQ(table.FitsItsLine(0.01), c.fits)
            << "value " << c.inner.value << " at " << c.inner.device;
    }
    CalibrationTable two;
    Fill(two, {{0.0, 100.0}, {10.0, 200.0}});
    EXPECT_EQ(two.FitsItsLine(0.0), 1);  // the ends lie on their own line
    CalibrationTable one;
    Fill(one, {{0.0, 100.0}});
    EXPECT_EQ(one.FitsItsLine(0.01), 0);
}

// Every order of adding four labels gives the same sorted table and the same map.
TEST(CalibrationTableTest, ResultsDoNotDependOnTheOrderOfAdding) {
    std::vector<Label> labels = {{-4.0, 30.0}, {2.5, 95.0}, {0.0, 70.0}, {8.0, 150.0}};
    std::sort(labels.begin(), labels.end(),
              [](const Label& a, const Label& b) { return a.value < b.value; });
    do {
        CalibrationTable table;
        Fill(table, labels);
        EXPECT_EQ(Values(table), (std::vector<double>{-4.0, 0.0, 2.5, 8.0}));
        double value = 0.0;
        ASSERT_EQ(table.ValueAt(90.0, value), 1);
        EXPECT_DOUBLE_EQ(value, -4.0 + 12.0 * 60.0 / 120.0);
    } while (
        std::next_permutation(labels.begin(), labels.end(),
                              [](const Label& a, const Label& b) { return a.value < b.value; }));
}

TEST(CalibrationTableTest, ExactDuplicateValueIsRejectedAndChangesNothing) {
    CalibrationTable table;
    Fill(table, {{1.0, 10.0}, {3.0, 30.0}, {2.0, 20.0}});
    EXPECT_EQ(table.AddPoint(2.0, 999.0), 0);
    EXPECT_EQ(table.AddPoint(-0.0, 5.0), 1);
    EXPECT_EQ(table.AddPoint(0.0, 6.0), 0);  // zero of either sign is one value
    EXPECT_EQ(Values(table), (std::vector<double>{-0.0, 1.0, 2.0, 3.0}));
    EXPECT_EQ(table.PointAt(2)->device, 20.0);
    // No tolerance: one bit apart is another label.
    EXPECT_EQ(table.AddPoint(std::nextafter(2.0, 3.0), 21.0), 1);
    EXPECT_EQ(table.Count(), 5);
    EXPECT_EQ(table.PointAt(5), nullptr);
    EXPECT_EQ(table.PointAt(-1), nullptr);
}

TEST(CalibrationTableTest, FindValueGivesTheIndexOrTheInsertionPlace) {
    CalibrationTable table;
    int found = -1;
    EXPECT_EQ(table.FindValue(1.0, found), 0);
    EXPECT_EQ(found, 0);
    Fill(table, {{10.0, 0.0}, {20.0, 0.0}, {30.0, 0.0}});
    struct Case {
        double v;
        int32_t index;
        int found;
    };
    for (const Case c : {Case{5.0, 0, 0}, Case{10.0, 0, 1}, Case{25.0, 2, 0}, Case{30.0, 2, 1},
                         Case{31.0, 3, 0}}) {
        EXPECT_EQ(table.FindValue(c.v, found), c.index) << "value " << c.v;
        EXPECT_EQ(found, c.found) << "value " << c.v;
    }
}

// Past the first two growth steps of the pointer array (at the 21st and the 41st point), with
// insertions at the front and in the middle so that every move crosses the old end.
TEST(CalibrationTableTest, GrowsPastTwentyAndFortyPointsKeepingTheOrder) {
    CalibrationTable table;
    std::vector<double> expected;
    for (int i = 0; i < 45; ++i) {
        const double v = (i % 3 == 0) ? -i : (i % 3 == 1 ? 1000.0 + i : 500.0 + i);
        ASSERT_EQ(table.AddPoint(v, 2.0 * v), 1);
        expected.push_back(v);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(table.Count(), i + 1);
        ASSERT_EQ(Values(table), expected) << "after point " << i + 1;
    }
    for (int32_t i = 0; i < table.Count(); ++i) {
        EXPECT_EQ(table.PointAt(i)->device, 2.0 * table.PointAt(i)->value);
    }
}

// The pointer array grows at the 1st, 21st and 41st point only: with the heap refusing every
// request, points 2 to 20 still go in, and the 21st ends the process asking for 40 pointers.
TEST(CalibrationTableDeathTest, PointerArrayGrowsInStepsOfTwenty) {
    const std::string twenty = std::to_string(20 * sizeof(CalibrationPoint*));
    const std::string forty = std::to_string(40 * sizeof(CalibrationPoint*));
    EXPECT_EXIT(
        {
            CalibrationTable table;
            SetHeapFailure(HEAP_FAILURE_NULL);
            table.AddPoint(1.0, 1.0);
        },
        ::testing::ExitedWithCode(kConsoleFatalStatus),
        "heap-realloc\\(00000000, " + twenty + "\\)");
    EXPECT_EXIT(
        {
            CalibrationTable table;
            table.AddPoint(0.0, 0.0);
            SetHeapFailure(HEAP_FAILURE_NULL);
            for (int i = 1; i < 20; ++i) {
                table.AddPoint(-i, i);  // each at the front
            }
            std::fprintf(stderr, "%d held\n", static_cast<int>(table.Count()));
            table.AddPoint(100.0, 100.0);
        },
        ::testing::ExitedWithCode(kConsoleFatalStatus),
        "^20 held\n.*heap-realloc\\([0-9A-F]{8}, " + forty + "\\)");
}

TEST(AxisCalibrationTest, ValidOnlyWhenBothAxesHoldTwoLabels) {
    AxisCalibration calibration;
    EXPECT_EQ(calibration.AddX(0.0, 100.0), 1);
    EXPECT_EQ(calibration.AddX(10.0, 200.0), 1);
    EXPECT_EQ(calibration.AddY(0.0, 50.0), 1);
    EXPECT_EQ(calibration.IsValid(), 0);
    EXPECT_EQ(calibration.AddX(20.0, 300.0), 1);
    EXPECT_EQ(calibration.IsValid(), 0);  // Y still holds one label
    EXPECT_DOUBLE_EQ(calibration.MapY(75.0), 75.0);
    EXPECT_DOUBLE_EQ(calibration.MapYToDevice(3.0), 3.0);
    EXPECT_EQ(calibration.AddY(100.0, 550.0), 1);
    EXPECT_EQ(calibration.IsValid(), 1);
    EXPECT_EQ(calibration.AddY(100.0, 560.0), 0);  // a rejected label leaves the flag
    EXPECT_EQ(calibration.IsValid(), 1);
    EXPECT_DOUBLE_EQ(calibration.MapX(150.0), 5.0);
    EXPECT_DOUBLE_EQ(calibration.MapY(300.0), 50.0);
    EXPECT_DOUBLE_EQ(calibration.MapYToDevice(50.0), 300.0);
}

TEST(AxisCalibrationTest, UncalibratedAxisMapsToItsArgument) {
    AxisCalibration calibration;
    EXPECT_EQ(calibration.AddX(0.0, 100.0), 1);
    EXPECT_DOUBLE_EQ(calibration.MapX(123.5), 123.5);
    EXPECT_EQ(calibration.AddX(0.0, 140.0), 0);
    EXPECT_EQ(calibration.XTable().Count(), 1);
}

TEST(AxisCalibrationTest, MapRectMapsEachSideThroughItsAxis) {
    AxisCalibration calibration;
    calibration.AddX(0.0, 100.0);
    calibration.AddX(10.0, 200.0);
    calibration.AddY(-1.0, 0.0);
    calibration.AddY(1.0, 100.0);
    DataRect out{0.0, 0.0, 0.0, 0.0};
    const RECT in{100, 200, 300, 50};  // left, top, right, bottom
    calibration.MapRect(out, in);
    EXPECT_DOUBLE_EQ(out.l, 0.0);
    EXPECT_DOUBLE_EQ(out.r, 20.0);
    EXPECT_DOUBLE_EQ(out.b, 0.0);
    EXPECT_DOUBLE_EQ(out.t, 3.0);
}

}  // namespace
