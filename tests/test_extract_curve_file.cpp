// CurveFile: X direction, bounds, the points read back (values whose text is no finite number
// among them), files cut short or damaged, Reclassify, and the temporary file's life.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>  // DBL_MAX, DBL_TRUE_MIN
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/curves.h"
#include "common/testing.h"
#include "extract/curve_file.h"
#include "output/file_camp.h"

namespace {

struct Read {
    int result;
    double x;
    double y;
};

// Reads a curve file holding the given bytes call by call up to the end, and once more after it.
std::vector<Read> ReadAll(const std::string& bytes) {
    CurveFile curve(CAT_EXP);
    WriteFileBytes(curve.TempName(), bytes);
    EXPECT_EQ(curve.OpenFile(CurveFile::READ), 1);
    std::vector<Read> reads;
    for (int guard = 0; guard < 1000; ++guard) {
        Read r{};
        r.result = curve.ReadPoint(r.x, r.y);
        reads.push_back(r);
        if (r.result == CurveFile::END_OF_FILE) {
            break;
        }
    }
    Read after{};
    after.result = curve.ReadPoint(after.x, after.y);
    reads.push_back(after);
    return reads;
}

// The bytes of a curve file written with the points.
std::string WrittenBytes(const CurvePoints& points) {
    const std::unique_ptr<CurveFile> curve(MakeCurve(CAT_EXP, points));
    return ReadFileBytes(curve->TempName());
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

TEST(CurveFileRead, AValueWhoseTextIsNoFiniteNumberCostsItsPointAlone) {
    // Between two points, a point with the value as X or as Y: it reads back as its six-digit
    // text reads, or as no point when that text is no finite number.
    struct Case {
        double value;
        int result;
        double back;
        const char* text;  // of the value and of what it reads back as
    };
    const Case cases[] = {
        {std::nan(""), CurveFile::NO_POINT, 0, "nan"},
        {HUGE_VAL, CurveFile::NO_POINT, 0, "inf"},
        {-HUGE_VAL, CurveFile::NO_POINT, 0, "-inf"},
        // The largest doubles round down, to a text that still reads as a finite number.
        {-DBL_MAX, CurveFile::POINT_READ, -1.79769e308, "-1.79769e+308"},
        {-0.0, CurveFile::POINT_READ, 0.0, "0"},  // the text keeps no sign
        {DBL_TRUE_MIN, CurveFile::POINT_READ, DBL_TRUE_MIN, "4.94066e-324"},
        {12.3456789, CurveFile::POINT_READ, 12.3457, "12.3457"},
        {-999999.5, CurveFile::POINT_READ, -1e6, "-1e+006"},
        {1234565.0, CurveFile::POINT_READ, 1234570.0, "1.23457e+006"},  // a tie: away from 0
        {3.000004e-300, CurveFile::POINT_READ, 3e-300, "3e-300"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Text(c.value), c.text);
        for (int asY = 0; asY < 2; ++asY) {
            SCOPED_TRACE(std::string(c.text) + (asY ? " as Y" : " as X"));
            const std::vector<Read> got =
                ReadAll(WrittenBytes({{1, 2}, {asY ? 5.0 : c.value, asY ? c.value : 5.0}, {3, 4}}));
            ASSERT_EQ(got.size(), 5u);
            EXPECT_EQ(got[0].result, CurveFile::POINT_READ);
            EXPECT_EQ(got[0].x, 1.0);
            EXPECT_EQ(got[0].y, 2.0);
            ASSERT_EQ(got[1].result, c.result);
            if (c.result == CurveFile::POINT_READ) {
                EXPECT_EQ(Bits(asY ? got[1].y : got[1].x), Bits(c.back));
                EXPECT_EQ(Text(asY ? got[1].y : got[1].x), c.text);
                EXPECT_EQ(asY ? got[1].x : got[1].y, 5.0);
            }
            EXPECT_EQ(got[2].result, CurveFile::POINT_READ);
            EXPECT_EQ(got[2].x, 3.0);
            EXPECT_EQ(got[2].y, 4.0);
            EXPECT_EQ(got[3].result, CurveFile::END_OF_FILE);
            EXPECT_EQ(got[4].result, CurveFile::END_OF_FILE);
        }
    }
}

TEST(CurveFileRead, AFileCutShortOrTornEndsAfterItsWholePoints) {
    const CurvePoints points{{1.5, -2}, {3e-7, 4e12}, {-5, 6.25}};
    const std::string whole = WrittenBytes(points);
    ASSERT_EQ(whole.size() % points.size(), 0u);
    const std::size_t record = whole.size() / points.size();
    // Cut at every byte: the points wholly before the cut, then the end, and nothing made up.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::vector<Read> got = ReadAll(whole.substr(0, cut));
        const std::size_t kept = cut / record;
        ASSERT_EQ(got.size(), kept + 2);
        for (std::size_t i = 0; i < kept; ++i) {
            EXPECT_EQ(got[i].result, CurveFile::POINT_READ);
            EXPECT_EQ(got[i].x, points[i].first);
            EXPECT_EQ(got[i].y, points[i].second);
        }
        EXPECT_EQ(got[kept].result, CurveFile::END_OF_FILE);
        EXPECT_EQ(got[kept + 1].result, CurveFile::END_OF_FILE);
    }
    // A record that lost its tail, the next one whole after it: the reading ends before it,
    // however much was lost.
    for (std::size_t left = 1; left < record; ++left) {
        SCOPED_TRACE("record of " + std::to_string(left) + " bytes");
        const std::vector<Read> got =
            ReadAll(whole.substr(0, record + left) + whole.substr(2 * record));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].result, CurveFile::POINT_READ);
        EXPECT_EQ(got[1].result, CurveFile::END_OF_FILE);
        EXPECT_EQ(got[2].result, CurveFile::END_OF_FILE);
    }
}

TEST(CurveFileRead, ALongCurveComesBackWholeAcrossTheReadBuffer) {
    // Several times the read buffer, so that records lie across the edges of its refills.
    CurvePoints points;
    for (int i = 0; i < 20000; ++i) {
        points.push_back({i, i * -0.5});
    }
    const std::unique_ptr<CurveFile> curve(MakeCurve(CAT_THE, points));
    ASSERT_EQ(curve->OpenFile(CurveFile::READ), 1);
    for (const auto& p : points) {
        double x = 0, y = 0;
        ASSERT_EQ(curve->ReadPoint(x, y), CurveFile::POINT_READ) << p.first;
        ASSERT_EQ(x, p.first);
        ASSERT_EQ(y, p.second);
    }
    double x, y;
    EXPECT_EQ(curve->ReadPoint(x, y), CurveFile::END_OF_FILE);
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

TEST(CurveFileTemporary, EachCurveHasAFileOfItsOwnFromConstructionToDestruction) {
    // However a curve was used when it goes: its file exists, empty, from the construction on,
    // under a name of its own, and is gone after the destruction.
    const std::function<void(CurveFile&)> uses[] = {
        [](CurveFile&) {},
        [](CurveFile& c) {
            c.OpenFile(CurveFile::WRITE);
            c.AppendPoint(1, 2);  // left open for writing
        },
        [](CurveFile& c) {
            c.OpenFile(CurveFile::WRITE);
            c.AppendPoint(1, 2);
            c.Close();
            c.OpenFile(CurveFile::READ);  // left open for reading
            double x, y;
            c.ReadPoint(x, y);
        },
        [](CurveFile& c) {
            c.OpenFile(CurveFile::WRITE);
            c.AppendPoint(1, std::nan(""));
            c.AppendPoint(2, 3);
            c.OpenFile(CurveFile::WRITE);  // written anew: the earlier points are gone
            c.AppendPoint(3, 4);
            c.Close();
            ASSERT_EQ(c.OpenFile(CurveFile::READ), 1);
            double x = 0, y = 0;
            EXPECT_EQ(c.ReadPoint(x, y), CurveFile::POINT_READ);
            EXPECT_EQ(x, 3.0);
            EXPECT_EQ(c.ReadPoint(x, y), CurveFile::END_OF_FILE);
        },
    };
    for (std::size_t u = 0; u < sizeof uses / sizeof uses[0]; ++u) {
        SCOPED_TRACE("use " + std::to_string(u));
        std::vector<std::string> names;
        {
            std::vector<std::unique_ptr<CurveFile>> curves;
            for (int i = 0; i < 3; ++i) {
                curves.emplace_back(new CurveFile(CAT_AUX));
                ASSERT_NE(curves.back()->TempName(), nullptr);
                names.push_back(curves.back()->TempName());
                EXPECT_TRUE(FileExists(names.back()));
                EXPECT_EQ(ReadFileBytes(names.back()), "");
            }
            EXPECT_NE(names[0], names[1]);
            EXPECT_NE(names[1], names[2]);
            EXPECT_NE(names[0], names[2]);
            for (auto& curve : curves) {
                uses[u](*curve);
            }
        }
        for (const std::string& name : names) {
            EXPECT_FALSE(FileExists(name)) << name;
        }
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
