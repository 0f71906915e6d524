// The curve collection and the output table: order, refusals, both layouts byte for byte, the
// shared-X merge, and every failure result with the state of the output file it leaves, a full
// disk among them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/curves.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "output/curve_cursor.h"
#include "output/output_format.h"
#include "output/table_writer.h"
#include "support/text_stream.h"

#ifndef _WIN32
#include <sys/resource.h>  // setrlimit: a file size limit stands in for a full disk

#include <csignal>  // SIGXFSZ
#endif

namespace {

using Points = CurvePoints;

// Writes the table of a collection and returns its bytes; the result goes to *result.
std::string Table(CurveStore& store, int32_t format, TableResult* result = nullptr) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    const TableResult r = TableWriter(store).WriteTable(path.c_str(), format);
    if (result != nullptr) {
        *result = r;
    }
    EXPECT_EQ(r, TableResult::TABLE_WRITTEN);
    return ReadFileBytes(path);
}

std::vector<double> Tops(const CurveStore& store, int32_t category) {
    std::vector<double> tops;
    for (int32_t i = 0; i < store.CurveCount(category); ++i) {
        tops.push_back(store.CurveAt(category, i)->Top());
    }
    return tops;
}

#ifndef _WIN32
// Lets no file of this process grow past `bytes`: a write beyond fails as on a full disk.
void LimitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;  // the soft limit only, so that it can be lifted again
    setrlimit(RLIMIT_FSIZE, &limit);
}
#endif

}  // namespace

TEST(CurveCollection, KeepsEachCategoryInAscendingTopAndRefusesARepeatedTop) {
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_REF, {{1, 3.0}});
    AddCurve(store, CAT_REF, {{1, 1.0}});
    AddCurve(store, CAT_REF, {{1, 2.0}});
    EXPECT_EQ(Tops(store, CAT_REF), (std::vector<double>{1.0, 2.0, 3.0}));

    CurveFile* repeat = MakeCurve(CAT_REF, {{5, 0.0}, {6, 2.0}});
    EXPECT_EQ(store.AddCurve(repeat), 0);  // Top 2.0 is held: the caller keeps the curve
    delete repeat;
    EXPECT_EQ(store.CurveCount(CAT_REF), 3);
    EXPECT_EQ(store.Total(), 3);

    AddCurve(store, CAT_AUX, {{1, 2.0}});  // the same Top in another category is accepted
    EXPECT_EQ(store.Total(), 4);
    // ... whether that category holds curves already or not, and on either side of the
    // category that holds the Top.
    AddCurve(store, CAT_EXP, {{1, 1.5}});
    AddCurve(store, CAT_EXP, {{1, 2.0}});
    AddCurve(store, CAT_ZLINE, {{1, 2.0}});
    EXPECT_EQ(Tops(store, CAT_EXP), (std::vector<double>{1.5, 2.0}));
    EXPECT_EQ(Tops(store, CAT_REF), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(Tops(store, CAT_ZLINE), (std::vector<double>{2.0}));
    EXPECT_EQ(store.Total(), 7);

    CurveFile* outside = MakeCurve(CAT_END, {{1, 9.0}});
    EXPECT_EQ(store.AddCurve(outside), 0);
    delete outside;
    CurveFile* negative = MakeCurve(-1, {{1, 9.0}});
    EXPECT_EQ(store.AddCurve(negative), 0);
    delete negative;
    EXPECT_EQ(store.Total(), 7);
}

TEST(CurveCollection, GrowsPastSeveralStepsInAnyInsertionOrder) {
    // 17 curves cross the growth steps at the 6th, 11th and 16th insertion; a wrong capacity
    // writes past the array, which the sanitized build reports.
    CurveStore store(CurveCategory);
    std::vector<double> expected;
    for (int i = 0; i < 17; ++i) {
        const double top = (i * 7) % 17;  // a permutation of 0..16
        AddCurve(store, CAT_AUX, {{1, top}});
        expected.push_back(i);
    }
    EXPECT_EQ(Tops(store, CAT_AUX), expected);
}

TEST(CurveCollection, DeletesTheTemporaryFilesOfItsCurves) {
    std::vector<std::string> names;
    {
        CurveStore store(CurveCategory);
        for (int i = 0; i < 3; ++i) {
            CurveFile* curve = MakeCurve(CAT_THE, {{0, double(i)}});
            names.push_back(curve->TempName());
            ASSERT_EQ(store.AddCurve(curve), 1);
        }
        for (const std::string& n : names) {
            EXPECT_TRUE(FileExists(n));
        }
    }
    for (const std::string& n : names) {
        EXPECT_FALSE(FileExists(n));
    }
}

TEST(TableWriter, WithoutCurvesWritesTheHeaderAlone) {
    CurveStore store(CurveCategory);
    EXPECT_EQ(Table(store, FORMAT_XYYY), "(X)\r\n");
    EXPECT_EQ(Table(store, FORMAT_XYXY), "\r\n");
}

TEST(TableWriter, OneCurveInBothLayouts) {
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, {{1, 10}, {2, 20}});
    EXPECT_EQ(Table(store, FORMAT_XYYY), "(X) \tEXP\r\n1\t10\r\n2\t20\r\n");
    EXPECT_EQ(Table(store, FORMAT_XYXY), "(X)  \tEXP\r\n1\t10\t\r\n2\t20\t\r\n");
}

TEST(TableWriter, HeaderNumbersTheCurvesOfACategoryInColumnOrder) {
    // Added out of column order; the header follows the category table, then ascending Top.
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_REF, {{1, -2}});
    AddCurve(store, CAT_DIF, {{1, -5}});
    AddCurve(store, CAT_REF, {{1, -3}});
    AddCurve(store, CAT_THE, {{1, 7}});
    AddCurve(store, CAT_EXP, {{1, 8}});
    AddCurve(store, CAT_AUX, {{1, 12.5}});
    EXPECT_EQ(Table(store, FORMAT_XYYY),
              "(X) \tEXP \tTHE \tDIF \tREF1 \tREF2 \tAUX\r\n"
              "1\t8\t7\t-5\t-3\t-2\t12.5\r\n");
    EXPECT_EQ(Table(store, FORMAT_XYXY),
              "(X)  \tEXP \t(X)  \tTHE \t(X)  \tDIF \t(X)  \tREF1 \t(X)  \tREF2 \t(X)  \tAUX\r\n"
              "1\t8\t1\t7\t1\t-5\t1\t-3\t1\t-2\t1\t12.5\t\r\n");
}

TEST(TableWriter, SharedXMergesRowsInTheCurvesDirection) {
    struct Case {
        Points a, b;
        const char* rows;
    };
    const Case cases[] = {
        {{{1, 11}, {2, 12}, {3, 13}},
         {{2, 22}, {3, 23}, {4, 24}},
         "1\t11\t\r\n2\t12\t22\r\n3\t13\t23\r\n4\t\t24\r\n"},
        {{{3, 13}, {2, 12}, {1, 11}},
         {{4, 24}, {3, 23}, {2, 22}},
         "4\t\t24\r\n3\t13\t23\r\n2\t12\t22\r\n1\t11\t\r\n"},
        // A single point has no direction and finds its place in the ascending order.
        {{{2.5, 5}}, {{1, 21}, {2, 22}, {3, 23}}, "1\t\t21\r\n2\t\t22\r\n2.5\t5\t\r\n3\t\t23\r\n"},
        // ... and in the descending order.
        {{{3, 23}, {2, 22}, {1, 21}}, {{2.5, 5}}, "3\t23\t\r\n2.5\t\t5\r\n2\t22\t\r\n1\t21\t\r\n"},
        // Two points of one X give two rows of that X.
        {{{1, 11}, {1, 12}, {2, 13}}, {{1, 21}}, "1\t11\t21\r\n1\t12\t\r\n2\t13\t\r\n"},
        // X values equal in their six-digit text share a row.
        {{{1.0000001, 11}, {2, 12}}, {{1.0000004, 21}}, "1\t11\t21\r\n2\t12\t\r\n"},
        // Neighbours in the six-digit text are other X values, however small or large, and
        // however close (999998 and 999999 are a millionth apart).
        {{{1, 11}, {2, 12}}, {{1.00001, 21}}, "1\t11\t\r\n1.00001\t\t21\r\n2\t12\t\r\n"},
        {{{0.0001, 11}, {1, 12}},
         {{0.000100001, 21}},
         "0.0001\t11\t\r\n0.000100001\t\t21\r\n1\t12\t\r\n"},
        {{{999998, 11}}, {{999999, 21}}, "999998\t11\t\r\n999999\t\t21\r\n"},
        {{{3e-300, 11}, {2e-300, 12}},
         {{2.00001e-300, 21}},
         "3e-300\t11\t\r\n2.00001e-300\t\t21\r\n2e-300\t12\t\r\n"},
    };
    for (const Case& c : cases) {
        CurveStore store(CurveCategory);
        AddCurve(store, CAT_EXP, c.a);
        AddCurve(store, CAT_THE, c.b);
        EXPECT_EQ(Table(store, FORMAT_XYYY), std::string("(X) \tEXP \tTHE\r\n") + c.rows);
    }
}

TEST(TableWriter, PairedLayoutRunsUntilEveryCurveIsExhausted) {
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, {{1, 11}, {2, 12}});
    AddCurve(store, CAT_THE, {{5, 25}, {6, 26}, {7, 27}});
    EXPECT_EQ(Table(store, FORMAT_XYXY),
              "(X)  \tEXP \t(X)  \tTHE\r\n"
              "1\t11\t5\t25\t\r\n"
              "2\t12\t6\t26\t\r\n"
              "\t\t7\t27\t\r\n");
}

TEST(TableWriter, ABadLineCostsOnlyItsOwnPoint) {
    // A Y whose text is no number ("nan", "inf", "-inf") is no point. The points after it, in
    // this curve and in the others, must still reach the table.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        CurveStore store(CurveCategory);
        AddCurve(store, CAT_EXP, {{1, 11}, {2, bad}, {3, 13}, {4, 14}});
        AddCurve(store, CAT_THE, {{2, 22}});
        EXPECT_EQ(Table(store, FORMAT_XYYY),
                  "(X) \tEXP \tTHE\r\n1\t11\t\r\n2\t\t22\r\n3\t13\t\r\n4\t14\t\r\n")
            << bad;
        EXPECT_EQ(Table(store, FORMAT_XYXY),
                  "(X)  \tEXP \t(X)  \tTHE\r\n1\t11\t2\t22\t\r\n3\t13\t\t\t\r\n4\t14\t\t\t\r\n")
            << bad;
    }
}

TEST(TableWriter, MixedDirectionsDeleteTheTable) {
    struct Case {
        Points a, b;
    };
    const Case cases[] = {
        {{{1, 1}, {2, 2}}, {{5, 1}, {4, 2}}},  // two curves run opposite ways
        {{{1, 1}, {3, 2}, {2, 3}}, {{1, 1}}},  // one curve turns back
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("run1.txt");
        WriteFileBytes(path, "an older table\r\n");
        CurveStore store(CurveCategory);
        AddCurve(store, CAT_EXP, c.a);
        AddCurve(store, CAT_THE, c.b);
        EXPECT_EQ(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY),
                  TableResult::TABLE_MIXED_DIRECTIONS);
        EXPECT_FALSE(FileExists(path));
    }
}

TEST(TableWriter, ACurveThatCannotBeReadBackDeletesTheTable) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    CurveStore store(CurveCategory);
    CurveFile* curve = MakeCurve(CAT_THE, {{1, 2}, {2, 3}});
    std::filesystem::remove(curve->TempName());
    ASSERT_EQ(store.AddCurve(curve), 1);
    EXPECT_EQ(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY),
              TableResult::TABLE_CURVE_UNREAD);
    // A header row alone would look like a valid table of an empty plot.
    EXPECT_FALSE(FileExists(path));
}

TEST(TableWriter, ATableHeldOpenElsewhereIsNeitherOpenedNorEmptied) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    // The holder writes far more than a stream buffers, so most of it is on disk when the
    // writer tries the file: emptying it there would leave a hole of zero bytes.
    const std::string before(1 << 20, 'a');
    TextStream holder;
    ASSERT_EQ(holder.OpenExclusive(path.c_str(), TextStream::BINARY), 1);
    holder << before.c_str();

    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, {{1, 10}});
    EXPECT_EQ(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY),
              TableResult::TABLE_OUTPUT_FAILED);
    holder << "end\n";
    holder.Close();
    EXPECT_TRUE(ReadFileBytes(path) == before + "end\n");
    // Once released, the same table is written.
    EXPECT_EQ(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY), TableResult::TABLE_WRITTEN);
    EXPECT_EQ(ReadFileBytes(path), "(X) \tEXP\r\n1\t10\r\n");
}

TEST(TableWriterDeathTest, ATableHeldByAnotherProcessIsAnOutputFailure) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    TextStream holder;  // this process holds the table; a child process tries to write it
    ASSERT_EQ(holder.OpenExclusive(path.c_str(), TextStream::BINARY), 1);
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, {{1, 10}});
    EXPECT_EXIT(std::_Exit(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY) ==
                                   TableResult::TABLE_OUTPUT_FAILED
                               ? 12
                               : 10),
                testing::ExitedWithCode(12), "");
    holder << "held\n";
    holder.Close();
    EXPECT_EQ(ReadFileBytes(path), "held\n");
}

TEST(TableWriter, AnOutputPathNamingTheSourceIsRefusedUntouched) {
    TempDir dir;
    const std::string source = dir.file("run1.txt");
    WriteFileBytes(source, "%!PS the source\n");
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, {{1, 10}});
    EXPECT_EQ(TableWriter(store).WriteTable(source.c_str(), FORMAT_XYYY, source.c_str()),
              TableResult::TABLE_OUTPUT_FAILED);
    EXPECT_EQ(TableWriter(store).WriteTable(source.c_str(), FORMAT_XYXY, source.c_str()),
              TableResult::TABLE_OUTPUT_FAILED);
    EXPECT_EQ(ReadFileBytes(source), "%!PS the source\n");
    const std::string other = dir.file("run1.ps");
    EXPECT_EQ(TableWriter(store).WriteTable(source.c_str(), FORMAT_XYYY, other.c_str()),
              TableResult::TABLE_WRITTEN);
#ifndef _WIN32
    // POSIX names are case-sensitive: the table RUN1.txt of the source RUN1.TXT is another file.
    const std::string upper = dir.file("RUN1.TXT");
    WriteFileBytes(upper, "%!PS the source\n");
    const std::string table = dir.file("RUN1.txt");
    EXPECT_EQ(TableWriter(store).WriteTable(table.c_str(), FORMAT_XYYY, upper.c_str()),
              TableResult::TABLE_WRITTEN);
    EXPECT_EQ(ReadFileBytes(table), "(X) \tEXP\r\n1\t10\r\n");
    EXPECT_EQ(ReadFileBytes(upper), "%!PS the source\n");
#endif
}

TEST(TableWriter, AnUnwritablePathIsAnOutputFailure) {
    TempDir dir;
    CurveStore store(CurveCategory);
    EXPECT_EQ(TableWriter(store).WriteTable(dir.file("no/such/dir.txt").c_str(), FORMAT_XYYY),
              TableResult::TABLE_OUTPUT_FAILED);
    EXPECT_EQ(TableWriter(store).WriteTable("", FORMAT_XYYY), TableResult::TABLE_OUTPUT_FAILED);
    EXPECT_EQ(TableWriter(store).WriteTable(nullptr, FORMAT_XYYY),
              TableResult::TABLE_OUTPUT_FAILED);
}

TEST(TableWriterOrientation, IgnoresCurvesWithoutDirection) {
    struct Case {
        std::vector<Points> curves;
        int32_t orientation;
    };
    const Points unknown{{5, 1}}, up{{1, 1}, {2, 2}}, down{{2, 1}, {1, 2}},
        mixed{{1, 1}, {3, 2}, {2, 3}};
    const Case cases[] = {
        {{}, DIR_UNKNOWN},
        {{unknown, up, unknown}, DIR_INCREASING},
        {{down, unknown}, DIR_DECREASING},
        {{unknown, unknown}, DIR_UNKNOWN},
        {{up, down}, DIR_MIXED},
        {{down, unknown, up}, DIR_MIXED},
        {{unknown, mixed}, DIR_MIXED},
    };
    for (const Case& c : cases) {
        CurveStore store(CurveCategory);
        for (std::size_t i = 0; i < c.curves.size(); ++i) {
            // Distinct Tops keep all of them in one category.
            Points p = c.curves[i];
            p.push_back({p.back().first, 100.0 + i});
            AddCurve(store, CAT_AUX, p);
        }
        std::vector<CurveCursor> cursors(c.curves.size());
        for (std::size_t i = 0; i < c.curves.size(); ++i) {
            cursors[i].SetCurve(store.CurveAt(CAT_AUX, static_cast<int32_t>(i)));
        }
        EXPECT_EQ(TableWriter(store).GetFileOrientation(cursors.data()), c.orientation)
            << c.curves.size();
    }
}

TEST(TableWriterOrientation, NextRowXTakesTheSmallestOrInDecreasingFilesTheLargest) {
    CurveStore store(CurveCategory);
    const double xs[] = {5.0, 3.0, 0.0, 4.0};  // the third curve will have nothing pending
    for (int i = 0; i < 4; ++i) {
        AddCurve(store, CAT_AUX, {{xs[i], double(i)}});
    }
    std::vector<CurveCursor> cursors(4);
    for (int i = 0; i < 4; ++i) {
        cursors[i].SetCurve(store.CurveAt(CAT_AUX, i));
        ASSERT_EQ(cursors[i].OpenForRead(), 1);
        if (i != 2) {
            ASSERT_EQ(cursors[i].Fetch(), 1);
        }
    }
    EXPECT_EQ(TableWriter(store).NextRowX(DIR_INCREASING, cursors.data()), 3.0);
    EXPECT_EQ(TableWriter(store).NextRowX(DIR_UNKNOWN, cursors.data()), 3.0);
    EXPECT_EQ(TableWriter(store).NextRowX(DIR_DECREASING, cursors.data()), 5.0);
}

#ifndef _WIN32
// 7 when a curve that lost points is refused for reading, and written anew is readable again.
int WriteBeyondTheDiskThenAnew() {
    CurveFile curve(CAT_EXP);
    curve.OpenFile(CurveFile::WRITE);
    for (int i = 0; i < 20000; ++i) {
        curve.AppendPoint(i * 0.01, 1000.0 + i);
    }
    curve.Close();
    const int refused = curve.OpenFile(CurveFile::READ) == 0;
    LimitFileSize(RLIM_INFINITY);
    curve.OpenFile(CurveFile::WRITE);
    curve.AppendPoint(1.0, 2.0);
    curve.Close();
    const int readable = curve.OpenFile(CurveFile::READ) == 1;
    return refused && readable ? 7 : 1;
}

TEST(FullDiskDeathTest, ACurveWhosePointsDidNotAllReachTheDiskIsNotReadBack) {
    // In a child process whose files may not grow past 16 KiB, as on a disk that fills up.
    EXPECT_EXIT(
        {
            LimitFileSize(16384);
            std::_Exit(WriteBeyondTheDiskThenAnew());
        },
        testing::ExitedWithCode(7), "");
}

TEST(FullDiskDeathTest, ATableCutShortIsDeletedAndFails) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    CurveStore store(CurveCategory);
    Points many;
    for (int i = 0; i < 20000; ++i) {
        many.push_back({i * 0.01, 1000.0 + i});
    }
    AddCurve(store, CAT_EXP, many);
    // In a child process whose files may not grow past 16 KiB, as on a disk that fills up.
    EXPECT_EXIT(
        {
            LimitFileSize(16384);
            std::_Exit(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY) ==
                               TableResult::TABLE_OUTPUT_FAILED
                           ? 12
                           : 10);
        },
        testing::ExitedWithCode(12), "");
    EXPECT_FALSE(FileExists(path));
}
#endif
