// CurveFile: X direction, bounds, the bytes of the temporary file, reading back, Reclassify,
// and a temporary file that vanished.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing.h"
#include "extract/curve_file.h"
#include "output/file_camp.h"

namespace {

std::string WrittenBytes(const std::vector<std::pair<double, double>>& points) {
    CurveFile curve(CAT_THE);
    EXPECT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
    for (const auto& p : points) {
        EXPECT_EQ(curve.AppendPoint(p.first, p.second), 1);
    }
    curve.Close();
    return ReadFileBytes(curve.TempName());
}

struct ReadResult {
    int result;
    double x;
    double y;
};

// Reads back a temporary file holding the given bytes, call by call, until the end.
std::vector<ReadResult> ReadAll(const std::string& bytes) {
    CurveFile curve(CAT_EXP);
    WriteFileBytes(curve.TempName(), bytes);
    EXPECT_EQ(curve.OpenFile(CurveFile::READ), 1);
    std::vector<ReadResult> results;
    for (int guard = 0; guard < 100; ++guard) {
        ReadResult r{0, std::nan(""), std::nan("")};
        r.result = curve.ReadPoint(r.x, r.y);
        results.push_back(r);
        if (r.result == CurveFile::END_OF_FILE) {
            break;
        }
    }
    return results;
}

}  // namespace

TEST(CurveFileDirection, FollowsTheFirstStepThatIsNotZero) {
    struct Case {
        std::vector<double> xs;
        int32_t direction;
    };
    const Case cases[] = {
        {{7}, DIR_UNKNOWN},
        {{3, 3, 3}, DIR_UNKNOWN},
        {{3, 3, 4}, DIR_INCREASING},
        {{1, 2, 2, 3}, DIR_INCREASING},
        {{5, 4, 4, 1}, DIR_DECREASING},
        {{3, 4, 4, 2}, DIR_MIXED},
        {{4, 3, 5}, DIR_MIXED},
        {{1, 3, 2}, DIR_MIXED},
        {{1, 3, 2, 9, 10}, DIR_MIXED},  // mixed is final
    };
    for (const Case& c : cases) {
        CurveFile curve(CAT_EXP);
        ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
        for (double x : c.xs) {
            curve.AppendPoint(x, 1.0);
        }
        EXPECT_EQ(curve.Direction(), c.direction)
            << "first x " << c.xs[0] << ", " << c.xs.size() << " points";
    }
}

TEST(CurveFileBounds, CoverEveryPointAndStartEmpty) {
    CurveFile curve(CAT_THE);
    EXPECT_EQ(curve.Top(), -1.0);  // the empty rectangle before any point
    ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
    curve.AppendPoint(2.0, 5.0);
    EXPECT_EQ(curve.Bounds().l, 2.0);
    EXPECT_EQ(curve.Bounds().r, 2.0);
    EXPECT_EQ(curve.Bounds().b, 5.0);
    EXPECT_EQ(curve.Bounds().t, 5.0);
    curve.AppendPoint(-1.0, 9.0);
    curve.AppendPoint(4.0, -3.0);
    EXPECT_EQ(curve.Bounds().l, -1.0);
    EXPECT_EQ(curve.Bounds().r, 4.0);
    EXPECT_EQ(curve.Bounds().b, -3.0);
    EXPECT_EQ(curve.Top(), 9.0);
    EXPECT_EQ(curve.PointCount(), 3);

    // Reopening for writing starts a new curve: bounds and count are emptied.
    ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
    EXPECT_EQ(curve.Top(), -1.0);
    EXPECT_EQ(curve.PointCount(), 0);
}

TEST(CurveFileBounds, OpenedButNeverGivenAPointReadsNothing) {
    CurveFile curve(CAT_REF);
    ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
    curve.Close();
    EXPECT_EQ(curve.Top(), -1.0);
    EXPECT_EQ(curve.Direction(), DIR_UNKNOWN);
    ASSERT_EQ(curve.OpenFile(CurveFile::READ), 1);
    double x = 0.0, y = 0.0;
    EXPECT_EQ(curve.ReadPoint(x, y), CurveFile::END_OF_FILE);
}

TEST(CurveFileBytes, OneLinePerPointWithTabAndLineFeedInSixDigits) {
    EXPECT_EQ(WrittenBytes({{1.0, 2.0}, {2.5, -0.125}, {1234567.0, 1.0 / 3.0}, {1e-5, 42.0}}),
              "1\t2\n2.5\t-0.125\n1.23457e+006\t0.333333\n1e-005\t42\n");
}

TEST(CurveFileRead, ReturnsPointsBadLinesAndTheEnd) {
    const int P = CurveFile::POINT_READ, BAD = CurveFile::BAD_LINE, END = CurveFile::END_OF_FILE;
    struct Case {
        const char* bytes;
        std::vector<ReadResult> expected;
    };
    const Case cases[] = {
        {"1\t2\n\n3 4 5\n6\t7\n", {{P, 1, 2}, {BAD, 0, 0}, {P, 6, 7}, {END, 0, 0}}},
        {"1\t2  \r\n", {{P, 1, 2}, {END, 0, 0}}},     // trimmed before it is read
        {"  \t\r\n\n8 9", {{P, 8, 9}, {END, 0, 0}}},  // blank lines; no final line end
        {"1\n", {{BAD, 0, 0}, {END, 0, 0}}},          // one number
        {"1,2\n", {{BAD, 0, 0}, {END, 0, 0}}},        // not separated
        // Numbers that would read apart without a separator between them.
        {"1-2\n", {{BAD, 0, 0}, {END, 0, 0}}},
        {"1.5.5\n", {{BAD, 0, 0}, {END, 0, 0}}},
        {"1e2+3\n", {{BAD, 0, 0}, {END, 0, 0}}},
        // Separators are the bytes 1 to 32, and only they.
        {"1\x01-2\n", {{P, 1, -2}, {END, 0, 0}}},
        {"1\x1f\v\f\r 2\n", {{P, 1, 2}, {END, 0, 0}}},
        {"1!2\n", {{BAD, 0, 0}, {END, 0, 0}}},
        {"1\x7f"
         "2\n",
         {{BAD, 0, 0}, {END, 0, 0}}},
        {"1\xa0"
         "2\n",
         {{BAD, 0, 0}, {END, 0, 0}}},
        {"1\t2x\n", {{BAD, 0, 0}, {END, 0, 0}}},  // text after the second number
        {"1.23457e+006\t-2.5e-007\n", {{P, 1234570.0, -2.5e-7}, {END, 0, 0}}},
        {"+.5\t-5.\n", {{P, 0.5, -5.0}, {END, 0, 0}}},
        {"1E3\t2e-2\n", {{P, 1000.0, 0.02}, {END, 0, 0}}},
        {"1e\t2\n", {{BAD, 0, 0}, {END, 0, 0}}},     // "e" without digits is not a number
        {"1e400\t2\n", {{BAD, 0, 0}, {END, 0, 0}}},  // overflow
        {"2\t-1e999\n", {{BAD, 0, 0}, {END, 0, 0}}},
        {"1e-400\t2\n", {{P, 0.0, 2.0}, {END, 0, 0}}},  // underflow reads as zero
        {"nan\t1\ninf\t1\n1\t-inf\n", {{BAD, 0, 0}, {BAD, 0, 0}, {BAD, 0, 0}, {END, 0, 0}}},
        {".\t1\n", {{BAD, 0, 0}, {END, 0, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<ReadResult> got = ReadAll(c.bytes);
        ASSERT_EQ(got.size(), c.expected.size()) << c.bytes;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].result, c.expected[i].result) << c.bytes << " call " << i;
            if (got[i].result == P) {
                EXPECT_EQ(got[i].x, c.expected[i].x) << c.bytes;
                EXPECT_EQ(got[i].y, c.expected[i].y) << c.bytes;
            }
        }
    }
}

TEST(CurveFileRead, ALineLongerThanTheReadIsReadInPieces) {
    // 79 bytes per read: the first piece is one number padded with blanks (no second number),
    // the rest of the line is a point of its own.
    const std::string line = "5" + std::string(78, ' ') + "3\t4\n";
    const std::vector<ReadResult> got = ReadAll(line);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].result, CurveFile::BAD_LINE);
    EXPECT_EQ(got[1].result, CurveFile::POINT_READ);
    EXPECT_EQ(got[1].x, 3.0);
    EXPECT_EQ(got[1].y, 4.0);
    EXPECT_EQ(got[2].result, CurveFile::END_OF_FILE);
}

TEST(CurveFileRead, RoundTripKeepsSixSignificantDigits) {
    CurveFile curve(CAT_EXP);
    ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
    const double xs[] = {0.0, 12.3456789, -0.000123456789, 6.02e23, 1e100, -2.5e-7, 999999.5};
    for (double x : xs) {
        curve.AppendPoint(x, -x);
    }
    ASSERT_EQ(curve.OpenFile(CurveFile::READ), 1);
    const double expected[] = {0.0, 12.3457, -0.000123457, 6.02e23, 1e100, -2.5e-7, 1e6};
    for (double e : expected) {
        double x = 1.0, y = 1.0;
        ASSERT_EQ(curve.ReadPoint(x, y), CurveFile::POINT_READ);
        EXPECT_EQ(x, e);
        EXPECT_EQ(y, -e);
    }
    double x, y;
    EXPECT_EQ(curve.ReadPoint(x, y), CurveFile::END_OF_FILE);
    // Reopening starts over from the first point.
    ASSERT_EQ(curve.OpenFile(CurveFile::READ), 1);
    ASSERT_EQ(curve.ReadPoint(x, y), CurveFile::POINT_READ);
    EXPECT_EQ(x, 0.0);
}

TEST(CurveFileRead, ClosedFileReportsNotOpenAndTakesNoPoint) {
    CurveFile curve(CAT_EXP);
    double x, y;
    EXPECT_EQ(curve.ReadPoint(x, y), CurveFile::NOT_OPEN);
    EXPECT_EQ(curve.AppendPoint(1.0, 2.0), 0);
    EXPECT_EQ(curve.PointCount(), 0);
    EXPECT_EQ(curve.Top(), -1.0);
}

TEST(CurveFileReclassify, LowestPointAndWidthDecide) {
    // A frame of data width 40 and height 100.
    const dRECT frame{10.0, 50.0, -20.0, 80.0};
    struct Case {
        int32_t category;
        double left, right, lowest;
        int result;
        int32_t after;
    };
    const Case cases[] = {
        {CAT_EXP, 10, 12, -0.5, 1, CAT_EXP},  // exactly 0.005 of the height: stays
        {CAT_EXP, 10, 12, -0.51, 1, CAT_PLOT},
        {CAT_EXP, 10, 10.5, -9.0, 1, CAT_PLOT},  // markers are never refused for width
        {CAT_THE, 10, 39.9, 0.0, 0, CAT_THE},    // 29.9 wide: refused
        {CAT_THE, 10, 40, 0.0, 1, CAT_THE},      // exactly 0.75 of the width: kept
        {CAT_THE, 10, 40, -0.5, 1, CAT_THE},
        {CAT_THE, 10, 40, -0.51, 1, CAT_DIF},
        {CAT_THE, 10, 20, -9.0, 0, CAT_THE},  // narrow is refused before depth is seen
        {CAT_REF, 10, 11, -50.0, 1, CAT_REF},
        {CAT_AUX, 10, 10, -50.0, 1, CAT_AUX},
    };
    for (const Case& c : cases) {
        CurveFile curve(c.category);
        ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
        curve.AppendPoint(c.left, 5.0);
        curve.AppendPoint(c.right, c.lowest);
        curve.Close();
        EXPECT_EQ(curve.Reclassify(frame), c.result) << c.category << " " << c.right;
        EXPECT_EQ(curve.Category(), c.after) << c.category << " " << c.right;
    }
}

TEST(CurveFileTemporary, AFileThatVanishedCannotBeReadBack) {
    CurveFile curve(CAT_THE);
    ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
    curve.AppendPoint(1.0, 2.0);
    curve.Close();
    std::filesystem::remove(curve.TempName());
    EXPECT_EQ(curve.OpenFile(CurveFile::READ), 0);
    EXPECT_FALSE(FileExists(curve.TempName()));  // reading never creates it
}

TEST(SetRectDeathTest, ANullRectangleIsAConsistencyFailure) {
    EXPECT_EXIT(my_SetRect(nullptr, 1, 2, 3, 4), testing::ExitedWithCode(1),
                testing::Eq("Error in void my_SetRect( dRECT * rect, const double l, const double "
                            "r, const double b, const double t )\n"));
    dRECT rect{0, 0, 0, 0};
    my_SetRect(&rect, 1, 2, 3, 4);
    EXPECT_EQ(rect.l, 1);
    EXPECT_EQ(rect.r, 2);
    EXPECT_EQ(rect.b, 3);
    EXPECT_EQ(rect.t, 4);
}
