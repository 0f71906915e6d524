// CurveFile: X direction, bounds, the points read back (values whose text is no finite number
// among them), files cut short or damaged, Reclassify, the temporary file's life, and curves
// kept in memory until they outgrow it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>  // DBL_MAX, DBL_TRUE_MIN
#include <cmath>
#include <cstdint>  // int64_t, uint64_t
#include <cstring>  // memcpy
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/curves.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"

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

// The most points a curve keeps in memory.
constexpr int32_t kPointsKept = CurveFile::kMemoryBytes / CurveFile::kRecordSize;

// `count` points from X = first on, every value exact in six digits.
CurvePoints Line(int32_t count, int32_t first = 0) {
    CurvePoints points;
    for (int32_t i = 0; i < count; ++i) {
        points.push_back({first + i, 3.0 * i});
    }
    return points;
}

// Reads the curve from its first point: exactly the points, in order, then the end.
void ExpectReadsBack(CurveFile& curve, const CurvePoints& points) {
    ASSERT_EQ(curve.OpenFile(CurveFile::READ), 1);
    for (const auto& p : points) {
        double x = 0, y = 0;
        ASSERT_EQ(curve.ReadPoint(x, y), CurveFile::POINT_READ) << p.first;
        ASSERT_EQ(x, p.first);
        ASSERT_EQ(y, p.second);
    }
    double x, y;
    EXPECT_EQ(curve.ReadPoint(x, y), CurveFile::END_OF_FILE);
    curve.Close();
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
    // Kept in memory first, the curve goes to its file with the points so far.
    CurvePoints points;
    for (int i = 0; i < 20000; ++i) {
        points.push_back({i, i * -0.5});
    }
    for (int kept = 0; kept < 2; ++kept) {
        SCOPED_TRACE(kept ? "kept in memory first" : "a file from the start");
        CurveMemory memory;
        const std::unique_ptr<CurveFile> curve(
            MakeCurve(CAT_THE, points, kept ? &memory : nullptr));
        ExpectReadsBack(*curve, points);
    }
}

TEST(CurveFileRead, RoundTripKeepsSixSignificantDigits) {
    for (int kept = 0; kept < 2; ++kept) {
        SCOPED_TRACE(kept ? "kept in memory" : "in a file");
        CurveMemory memory;
        const std::unique_ptr<CurveFile> written(NewCurve(CAT_EXP, kept ? &memory : nullptr));
        CurveFile& curve = *written;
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
    const DataRect frame{10.0, 50.0, -20.0, 80.0};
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

TEST(CurveFileMemory, ASmallCurveMakesNoFileAndReadsItsPointsBack) {
    TempDir temporaries;
    TmpDirSetting here(temporaries.path());
    CurveMemory memory;
    {
        const CurvePoints points = Line(kPointsKept);  // as many as memory keeps
        const std::unique_ptr<CurveFile> curve(MakeCurve(CAT_THE, points, &memory));
        EXPECT_EQ(curve->TempName(), nullptr);
        EXPECT_EQ(memory.Held(), kPointsKept * CurveFile::kRecordSize);
        ExpectReadsBack(*curve, points);
        ExpectReadsBack(*curve, points);  // reading again starts over
        EXPECT_EQ(curve->Bounds().r, kPointsKept - 1.0);
        EXPECT_EQ(curve->Direction(), DIR_INCREASING);

        // Written anew, it gives back the memory of the points it had.
        ASSERT_EQ(curve->OpenFile(CurveFile::WRITE), 1);
        curve->AppendPoint(5, 6);
        EXPECT_EQ(memory.Held(), CurveFile::kRecordSize);
        curve->Close();
        ExpectReadsBack(*curve, {{5, 6}});
        EXPECT_TRUE(NamesIn(temporaries.path()).empty());
    }
    EXPECT_EQ(memory.Held(), 0);
}

TEST(CurveFileMemory, ACurvePastItsLimitMovesToOneFileWithEveryPointInOrder) {
    TempDir temporaries;
    TmpDirSetting here(temporaries.path());
    CurveMemory memory;
    const CurvePoints points = Line(3 * kPointsKept + 7);
    std::string name;
    {
        CurveFile curve(CAT_EXP, &memory);
        ASSERT_EQ(curve.OpenFile(CurveFile::WRITE), 1);
        for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) {
            if (i == kPointsKept) {
                ASSERT_EQ(curve.TempName(), nullptr);
                EXPECT_TRUE(NamesIn(temporaries.path()).empty());
            }
            curve.AppendPoint(points[i].first, points[i].second);
            if (i == kPointsKept) {
                // The first point past the limit makes the file, and memory is given back.
                ASSERT_NE(curve.TempName(), nullptr);
                name = curve.TempName();
                EXPECT_EQ(memory.Held(), 0);
            }
        }
        curve.Close();
        EXPECT_EQ(NamesIn(temporaries.path()),
                  std::vector<std::string>{std::filesystem::path(name).filename().string()});
        // The file is the one a curve with a file from the start writes.
        EXPECT_TRUE(ReadFileBytes(name) == WrittenBytes(points));
        ExpectReadsBack(curve, points);
        EXPECT_EQ(curve.Bounds().r, points.back().first);
    }
    EXPECT_FALSE(FileExists(name));
    EXPECT_TRUE(NamesIn(temporaries.path()).empty());
}

TEST(CurveFileMemory, ASharedBudgetMovesOnlyTheCurveThatWouldPassIt) {
    TempDir temporaries;
    TmpDirSetting here(temporaries.path());
    CurveMemory memory;
    constexpr int32_t kFullBytes = kPointsKept * CurveFile::kRecordSize;
    const int32_t full = CurveMemory::kLimit / kFullBytes;  // curves that fit whole
    // Points left for one more curve, fewer than a curve keeps: the budget stops it first.
    const int32_t rest = (CurveMemory::kLimit - full * kFullBytes) / CurveFile::kRecordSize;
    ASSERT_LT(rest, kPointsKept);
    {
        std::vector<std::unique_ptr<CurveFile>> curves;
        for (int32_t c = 0; c < full; ++c) {
            curves.emplace_back(MakeCurve(CAT_REF, Line(kPointsKept, 10000 * c), &memory));
        }
        const CurvePoints points = Line(rest + 1, 500000);
        CurveFile last(CAT_THE, &memory);
        ASSERT_EQ(last.OpenFile(CurveFile::WRITE), 1);
        for (int32_t i = 0; i < rest; ++i) {
            last.AppendPoint(points[i].first, points[i].second);
        }
        EXPECT_EQ(last.TempName(), nullptr);
        EXPECT_TRUE(NamesIn(temporaries.path()).empty());
        last.AppendPoint(points[rest].first, points[rest].second);
        last.Close();
        ASSERT_NE(last.TempName(), nullptr);
        EXPECT_EQ(NamesIn(temporaries.path()).size(), 1u);
        EXPECT_EQ(memory.Held(), full * kFullBytes);
        for (int32_t c = 0; c < full; ++c) {
            EXPECT_EQ(curves[c]->TempName(), nullptr) << c;
            ExpectReadsBack(*curves[c], Line(kPointsKept, 10000 * c));
        }
        ExpectReadsBack(last, points);

        // The memory of a curve that goes serves the next one.
        curves.pop_back();
        curves.emplace_back(MakeCurve(CAT_EXP, Line(kPointsKept, 7), &memory));
        EXPECT_EQ(curves.back()->TempName(), nullptr);
        EXPECT_EQ(NamesIn(temporaries.path()).size(), 1u);
        ExpectReadsBack(*curves.back(), Line(kPointsKept, 7));
    }
    EXPECT_EQ(memory.Held(), 0);
    EXPECT_TRUE(NamesIn(temporaries.path()).empty());
}

TEST(CurveFileMemory, ACurveWhoseFileCannotBeMadeIsRefusedForReading) {
    // With no directory for temporary files, a curve that fits in memory reads back; one that
    // outgrows it has lost its points.
    TempDir nowhere;
    TmpDirSetting missing(nowhere.file("missing"));
    struct Case {
        int32_t points;
        int readable;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {kPointsKept, 1}, {kPointsKept + 1, 0}, {20000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points");
        CurveMemory memory;
        {
            const CurvePoints points = Line(c.points);
            const std::unique_ptr<CurveFile> curve(MakeCurve(CAT_EXP, points, &memory));
            EXPECT_EQ(curve->TempName(), nullptr);
            if (c.readable) {
                ExpectReadsBack(*curve, points);
            } else {
                EXPECT_EQ(curve->OpenFile(CurveFile::READ), 0);
                EXPECT_EQ(memory.Held(), 0);
                double x, y;
                EXPECT_EQ(curve->ReadPoint(x, y), CurveFile::NOT_OPEN);
            }
        }
        EXPECT_EQ(memory.Held(), 0);
    }
    EXPECT_FALSE(FileExists(nowhere.file("missing")));
}

TEST(CurveFileMemory, NothingIsLeftAfterAnyEnding) {
    // However a curve kept in memory was used when it goes, in memory or moved to its file: no
    // file stays and no memory is counted.
    using Use = std::function<void(CurveFile&, CurveMemory&)>;
    const auto write = [](CurveFile& c, int32_t points) {
        ASSERT_EQ(c.OpenFile(CurveFile::WRITE), 1);
        for (const auto& p : Line(points)) {
            c.AppendPoint(p.first, p.second);
        }
    };
    const auto readOne = [](CurveFile& c) {
        c.Close();
        ASSERT_EQ(c.OpenFile(CurveFile::READ), 1);
        double x, y;
        EXPECT_EQ(c.ReadPoint(x, y), CurveFile::POINT_READ);
    };
    const Use uses[] = {
        [](CurveFile&, CurveMemory&) {},
        [&](CurveFile& c, CurveMemory&) { write(c, 3); },  // left open for writing
        [&](CurveFile& c, CurveMemory&) {
            write(c, 3);
            readOne(c);  // left open for reading
        },
        [&](CurveFile& c, CurveMemory&) { write(c, kPointsKept + 1); },
        [&](CurveFile& c, CurveMemory&) {
            write(c, kPointsKept + 1);
            readOne(c);
        },
        [&](CurveFile& c, CurveMemory& m) {
            // Written anew once it has its file, it keeps the file and the new points alone.
            write(c, kPointsKept + 1);
            write(c, 1);
            EXPECT_EQ(m.Held(), 0);
            c.Close();
            ExpectReadsBack(c, Line(1));
            EXPECT_NE(c.TempName(), nullptr);
        },
    };
    for (std::size_t u = 0; u < sizeof uses / sizeof uses[0]; ++u) {
        SCOPED_TRACE("use " + std::to_string(u));
        TempDir temporaries;
        TmpDirSetting here(temporaries.path());
        CurveMemory memory;
        {
            CurveFile curve(CAT_AUX, &memory);
            uses[u](curve, memory);
        }
        EXPECT_EQ(memory.Held(), 0);
        EXPECT_TRUE(NamesIn(temporaries.path()).empty());
    }
}

TEST(CurveFileMemory, ReadsAsACurveWithAFileFromTheStartDoes) {
    // Values of every kind (random bits, not-a-number and the infinities among them, and values
    // as plots have them), in curves that stay in memory and curves that outgrow it: the same
    // results, bounds and direction, the same bits read back.
    std::mt19937_64 random(20261223);
    const auto value = [&random]() {
        const uint64_t bits = random();
        if (bits % 3 == 0) {
            return static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) / 64;
        }
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    const int32_t sizes[] = {0, 1, 100, kPointsKept, kPointsKept + 1, 2 * kPointsKept + 5};
    for (int32_t size : sizes) {
        SCOPED_TRACE(std::to_string(size) + " points");
        CurvePoints points;
        for (int32_t i = 0; i < size; ++i) {
            const double x = value();
            points.push_back({x, value()});
        }
        CurveMemory memory;
        const std::unique_ptr<CurveFile> file(MakeCurve(CAT_EXP, points));
        const std::unique_ptr<CurveFile> kept(MakeCurve(CAT_EXP, points, &memory));
        EXPECT_EQ(kept->TempName() == nullptr, size <= kPointsKept);
        EXPECT_EQ(Bits(kept->Bounds().l), Bits(file->Bounds().l));
        EXPECT_EQ(Bits(kept->Bounds().t), Bits(file->Bounds().t));
        EXPECT_EQ(kept->Direction(), file->Direction());
        ASSERT_EQ(file->OpenFile(CurveFile::READ), 1);
        ASSERT_EQ(kept->OpenFile(CurveFile::READ), 1);
        for (int32_t read = 0; read <= size + 1; ++read) {
            double fx = 0, fy = 0, kx = 0, ky = 0;
            const int result = file->ReadPoint(fx, fy);
            ASSERT_EQ(kept->ReadPoint(kx, ky), result) << read;
            if (result == CurveFile::POINT_READ) {
                ASSERT_EQ(Bits(kx), Bits(fx)) << read;
                ASSERT_EQ(Bits(ky), Bits(fy)) << read;
            }
            if (read >= size) {
                ASSERT_EQ(result, CurveFile::END_OF_FILE);
            }
        }
    }
}

TEST(SetRectDeathTest, ANullRectangleIsAConsistencyFailure) {
    EXPECT_EXIT(my_SetRect(nullptr, 1, 2, 3, 4), testing::ExitedWithCode(1),
                testing::Eq("Error in void my_SetRect( dRECT * rect, const double l, const double "
                            "r, const double b, const double t )\n"));
    DataRect rect{0, 0, 0, 0};
    my_SetRect(&rect, 1, 2, 3, 4);
    EXPECT_EQ(rect.l, 1);
    EXPECT_EQ(rect.r, 2);
    EXPECT_EQ(rect.b, 3);
    EXPECT_EQ(rect.t, 4);
}
