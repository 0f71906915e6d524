// The kept records of a source: each record as the source's own reading gives it, with exactly
// the fields that reading writes, from memory or from a temporary file; seeks to every kind of
// offset; the file's lifetime, and the source read as it stands when nothing can be kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/curves.h"      // Bits
#include "common/gsas_files.h"  // GsasRealPlots
#include "common/testing.h"
#include "scan/record_cache.h"
#include "scan/record_ring.h"
#include "support/byte_reader.h"
#include "tools/plot.h"

namespace {

namespace fs = std::filesystem;

// Lines of every kind, and lines of no kind that still read numbers on the way; coordinates
// at both 32-bit limits, blank and overlong lines, CR LF, a zero byte, no final line end.
std::string AwkwardLines() {
    std::string s =
        "%!PS-Adobe-2.0\n"
        "n 100 200 m\n"
        "300 400 l\n"
        "st\n"
        "  \t \n"
        "gct\n"
        "90 r\n"
        "Cf 160 sf\n"
        "( 1.5 ) s\n"
        "(X10\\u 3 ) s\n"
        "( X 10 E -2 ) s\n"
        "gr\n"
        "12 34\n"
        "5 -7 rlineto\n"
        "n -2147483625 2147483624 m\n"  // each of them a coordinate read as a mark itself
        "-2147483625 -2147483625 l\n"
        "2147483624 2147483624 l\n"
        "2147483647 5 l\n"
        "12 foo\n"
        "-2147483625 foo\n"
        "2147483624 foo\n"
        "n 5 foo m\n"
        "n -2147483625 foo m\n"
        "( 2.5 ) q\n"
        "Cf -2147483625 xx\n"
        "1 2 3 4 5 6 7 8 9 10 11 12\n"
        "n 1 2 m\r\n"
        "3 4 l\r\n"
        "st\r\n";
    s += std::string(100, 'a') + " 5 6 l\n";
    s += std::string(90, ' ') + "st\n";
    s += "n 7 8 m";
    s += '\0';
    s += " junk\n";
    for (int i = 0; i < 300; ++i) {
        s += "n " + std::to_string(i * 400) + " " + std::to_string(40000 - i * 137) + " m\n";
        s += std::to_string(i * 400 + 70000) + " " + std::to_string(i) + " l\n";  // long steps
        s += "st\n";
    }
    s += "9 9 l";  // no line end
    return s;
}

gsasplot::Options Writer(gsasplot::Dialect dialect) {
    gsasplot::Options o;
    o.dialect = dialect;
    o.x = {20.0, 150.0, 0};
    o.y = {-500.0, 3000.0, 3};
    o.title = "quartz";
    return o;
}

// A plot of `points` observed points with its curves, a tick row and the zero line.
void WritePlot(const std::string& path, gsasplot::Options o, std::size_t points) {
    gsasplot::Plot plot(o);
    const auto at = [points](std::size_t i) {
        const double u = static_cast<double>(i) / static_cast<double>(points);
        return gsasplot::Point{20.0 + 130.0 * u, 200.0 + 2500.0 * u * (1.0 - u)};
    };
    plot.add_crosses(gsasplot::Series(points, at));
    plot.add_curve(gsasplot::Series(points, at));
    plot.add_curve(gsasplot::Series(points,
                                    [points](std::size_t i) {
                                        const double u = static_cast<double>(i) / points;
                                        return gsasplot::Point{20.0 + 130.0 * u, -300.0 + 50 * u};
                                    }),
                   gsasplot::Role::DIFFERENCE);
    plot.add_reflections({40.0, 60.0, 90.0}, -100.0, "Quartz");
    plot.add_zero_line(-300.0);
    ASSERT_TRUE(plot.write(path)) << plot.error();
}

struct Read {
    int32_t kind, x, y, offset;
    uint64_t valueBits;
};

bool operator==(const Read& a, const Read& b) {
    return a.kind == b.kind && a.x == b.x && a.y == b.y && a.offset == b.offset &&
           a.valueBits == b.valueBits;
}

// Before each reading the fields hold fresh random values, the same for both readings: a
// reading that writes a field the other leaves alone shows.
struct Stale {
    std::mt19937 random{7};
    void Fill(int32_t& x, int32_t& y, double& value) {
        x = static_cast<int32_t>(random());
        y = static_cast<int32_t>(random());
        value = static_cast<double>(random()) / 7.0;
    }
};

std::vector<Read> SourceReadings(const std::string& path, uint32_t seed) {
    ByteReader reader;
    EXPECT_EQ(reader.Open(path.c_str()), 1) << path;
    Stale stale;
    stale.random.seed(seed);
    std::vector<Read> all;
    for (;;) {
        int32_t x, y, offset = -1;
        double value;
        stale.Fill(x, y, value);
        const int32_t kind = ReadRecord(reader, x, y, value, offset);
        all.push_back({kind, x, y, offset, Bits(value)});
        if (kind == RK_EOF) {
            return all;
        }
    }
}

// The kept records from the cursor on, `n` of them at most (the end record ends them).
std::vector<Read> CacheReadings(RecordCache& cache, uint32_t seed, std::size_t n = SIZE_MAX) {
    Stale stale;
    stale.random.seed(seed);
    std::vector<Read> all;
    while (all.size() < n) {
        int32_t x, y, offset = -1;
        double value;
        stale.Fill(x, y, value);
        const int32_t kind = cache.Next(x, y, value, offset);
        all.push_back({kind, x, y, offset, Bits(value)});
        if (kind == RK_EOF || kind == RK_NONE) {
            break;
        }
    }
    return all;
}

void ExpectSame(const std::vector<Read>& want, const std::vector<Read>& got,
                const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_TRUE(got[i] == want[i])
            << name << ": record " << i << " at " << want[i].offset << ": kind " << got[i].kind
            << " (want " << want[i].kind << "), x " << got[i].x << " (" << want[i].x << "), y "
            << got[i].y << " (" << want[i].y << "), offset " << got[i].offset;
    }
}

// The sources of the tests, with whether their records take more than memory holds.
struct Source {
    std::string name;
    std::string path;
    bool inFile;
};

std::vector<Source> MakeSources(const TempDir& dir) {
    std::vector<Source> sources;
    WriteFileBytes(dir.file("awkward.ps"), AwkwardLines());
    sources.push_back({"awkward lines", dir.file("awkward.ps"), false});
    WritePlot(dir.file("zelk.ps"), Writer(gsasplot::Dialect::ZELK), 3000);
    sources.push_back({"writer plot", dir.file("zelk.ps"), false});
    gsasplot::Options crlf = Writer(gsasplot::Dialect::ZELK);
    crlf.line_end = gsasplot::LineEnd::CRLF;
    crlf.blank_every = 5;
    crlf.long_lines = true;
    crlf.legend = true;
    WritePlot(dir.file("crlf.ps"), crlf, 2000);
    sources.push_back({"CR LF, blank and long lines", dir.file("crlf.ps"), false});
    gsasplot::Options gsas = Writer(gsasplot::Dialect::GSAS);
    gsas.colour = true;
    WritePlot(dir.file("gsas.ps"), gsas, 3000);
    sources.push_back({"GSAS dialect", dir.file("gsas.ps"), false});
    // Some 400,000 records: more than memory keeps.
    WritePlot(dir.file("large.ps"), Writer(gsasplot::Dialect::GSAS), 80000);
    sources.push_back({"large plot", dir.file("large.ps"), true});
    for (const char* example : {"quartz.ps", "quartz-corundum.ps", "silicon-tof.ps"}) {
        sources.push_back({example, std::string(ZELK_SOURCE_DIR) + "/examples/" + example, false});
    }
    for (const std::string& path : GsasRealPlots()) {
        sources.push_back({fs::path(path).filename().string(), path, false});
    }
    return sources;
}

class RecordCacheTest : public ::testing::Test {
protected:
    TempDir dir;
    TempDir temp;  // the cache's own temporary files
    TmpDirSetting tmp{temp.path()};
    std::vector<Source> sources = MakeSources(dir);
};

TEST_F(RecordCacheTest, GivesEveryRecordAsTheSourceReadingDoes) {
    for (const Source& s : sources) {
        ByteReader reader;
        ASSERT_EQ(reader.Open(s.path.c_str()), 1) << s.name;
        RecordCache cache;
        ASSERT_EQ(cache.Build(reader), 1) << s.name;
        EXPECT_EQ(cache.InFile(), s.inFile) << s.name;
        EXPECT_EQ(NamesIn(temp.path()).size(), s.inFile ? 1u : 0u) << s.name;
        const std::vector<Read> want = SourceReadings(s.path, 11);
        EXPECT_EQ(static_cast<std::size_t>(cache.Count()), want.size()) << s.name;
        ExpectSame(want, CacheReadings(cache, 11), s.name);
        // At the end the end record comes again, and a rewind reads everything once more.
        const std::vector<Read> again = CacheReadings(cache, 3, 1);
        EXPECT_EQ(again[0].kind, RK_EOF) << s.name;
        ASSERT_EQ(cache.SeekTo(0, 0), 1) << s.name;
        ExpectSame(want, CacheReadings(cache, 11), s.name + ", read again");
    }
    EXPECT_TRUE(NamesIn(temp.path()).empty()) << "a kept file outlived its cache";
}

TEST_F(RecordCacheTest, SeeksToRecordsTheEndAndNothingElse) {
    for (const Source& s : sources) {
        if (s.name != "awkward lines" && s.name != "writer plot" && s.name != "large plot") {
            continue;
        }
        const std::vector<Read> all = SourceReadings(s.path, 5);
        ByteReader reader;
        ASSERT_EQ(reader.Open(s.path.c_str()), 1);
        RecordCache cache;
        ASSERT_EQ(cache.Build(reader), 1);
        // Every record, far ahead and far back (across the blocks of a file), then nearby.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < all.size(); i += all.size() / 97 + 1) {
            order.push_back(all.size() - 1 - i);
            order.push_back(i);
        }
        for (std::size_t i = 0; i < 40 && i < all.size(); ++i) {
            order.push_back(all.size() / 2 + i % 7);
        }
        for (std::size_t i : order) {
            ASSERT_EQ(cache.SeekTo(all[i].offset, 0), 1) << s.name << ": record " << i;
            // Within a reading the fields a record leaves alone hold the last record's, so the
            // reference reading starts at a record and carries its fields along.
            const std::vector<Read> got = CacheReadings(cache, 5, 4);
            for (std::size_t k = 0; k < got.size() && i + k < all.size(); ++k) {
                EXPECT_EQ(got[k].kind, all[i + k].kind) << s.name << ": record " << i + k;
                EXPECT_EQ(got[k].offset, all[i + k].offset) << s.name << ": record " << i + k;
            }
        }
        const int32_t end = all.back().offset;
        struct Target {
            int32_t offset;
            int result;
            int32_t kind;
        } targets[] = {
            {0, 1, all[0].kind},
            {end, 1, RK_EOF},
            {end + 1000, 1, RK_EOF},
            {all[1].offset + 1, 0, 0},  // inside a line
            {all[all.size() / 2].offset + 1, 0, 0},
            {-1, 0, 0},
        };
        for (const Target& t : targets) {
            EXPECT_EQ(cache.SeekTo(t.offset, 0), t.result) << s.name << ": offset " << t.offset;
            if (t.result == 1) {
                EXPECT_EQ(CacheReadings(cache, 1, 1)[0].kind, t.kind) << s.name;
            }
        }
    }
}

TEST_F(RecordCacheTest, ARangeStartsAtItsFirstRecord) {
    const std::string path = dir.file("awkward.ps");
    const std::vector<Read> all = SourceReadings(path, 1);
    const std::size_t from = 4;  // "gct", after a blank line of five bytes
    ByteReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    // The range begins with the blank line before record `from`.
    const int32_t first = all[from].offset - 5;
    ASSERT_EQ(reader.SetRange(first, all[from + 20].offset), 1);
    RecordCache cache;
    ASSERT_EQ(cache.Build(reader), 1);
    EXPECT_EQ(cache.Count(), 21);
    for (int32_t offset : {0, first}) {
        ASSERT_EQ(cache.SeekTo(offset, first), 1);
        EXPECT_EQ(CacheReadings(cache, 1, 1)[0].offset, all[from].offset);
    }
}

TEST_F(RecordCacheTest, WithoutATemporaryFileTheSourceIsReadAsItStands) {
    const Source& large = sources[4];
    ASSERT_EQ(large.name, "large plot");
    const std::vector<Read> want = SourceReadings(large.path, 2);
    TmpDirSetting nowhere(dir.file("no-such-directory"));
    ByteReader reader;
    ASSERT_EQ(reader.Open(large.path.c_str()), 1);
    RecordCache cache;
    EXPECT_EQ(cache.Build(reader), 0);
    EXPECT_EQ(cache.Count(), 0);

    // The record buffer then reads the source itself, and gives the same records.
    RecordRing buffer(large.path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    for (std::size_t i = 0; i < want.size(); ++i) {
        DrawRecord r{};
        ASSERT_EQ(buffer.PopRecord(r.kind, r.x, r.y, r.value, r.offset), 1) << i;
        ASSERT_EQ(r.kind, want[i].kind) << i;
        ASSERT_EQ(r.offset, want[i].offset) << i;
        if (r.kind == RK_EOF) {
            break;
        }
    }
}

// Lines "n i 7 m" from `first` on, `n` of them: some 12 bytes each.
std::string Moves(int first, int n) {
    std::string s;
    for (int i = first; i < first + n; ++i) {
        s += "n " + std::to_string(i) + " 7 m\n";
    }
    return s;
}

TEST_F(RecordCacheTest, ASearchNearFontsSkipsOnlyLongStretches) {
    // Far from the start a font record; a second one soon after it; then a long stretch
    // without one, and the end.
    const std::string path = dir.file("fonts.ps");
    WriteFileBytes(path, Moves(0, 8000) + "Cf 160 sf\n" + Moves(8000, 100) + "Cf 120 sf\n" +
                             Moves(8100, 8000));
    const std::vector<Read> all = SourceReadings(path, 1);
    const std::size_t font1 = 8000, font2 = 8101;
    ASSERT_EQ(all[font1].kind, RK_FONT);
    ASSERT_EQ(all[font2].kind, RK_FONT);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    const auto head = [&buffer]() { return buffer.At(0).offset; };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        buffer.SkipTowardsFont();  // to the lead of the first font record
        EXPECT_EQ(head(), all[font1 - RecordRing::kFontLeadRecords].offset);
        buffer.SkipTowardsFont();  // again: the head has not passed it
        EXPECT_EQ(head(), all[font1 - RecordRing::kFontLeadRecords].offset);
        ASSERT_EQ(buffer.Consume(RecordRing::kFontLeadRecords + 1),
                  RecordRing::kFontLeadRecords + 1);
        buffer.SkipTowardsFont();  // the next is near: the search walks there
        EXPECT_EQ(head(), all[font1 + 1].offset);
        for (std::size_t i = font1 + 1; i <= font2; ++i) {
            ASSERT_EQ(buffer.Consume(1), 1);
        }
        buffer.SkipTowardsFont();  // none follows: to the end
        EXPECT_EQ(buffer.At(0).kind, RK_EOF);
        EXPECT_EQ(buffer.IsExhausted(), 0);  // the end record is still held
        ASSERT_EQ(buffer.SeekTo(0), 1);      // a rewind looks again
    }

    // A source with more font records than are kept is searched throughout.
    std::string many;
    for (int i = 0; i < 70000; ++i) {
        many += "Cf 1 sf\n";
    }
    WriteFileBytes(path, many + Moves(0, 8000) + "Cf 160 sf\n" + Moves(8000, 10));
    RecordRing crowded(path.c_str(), 30);
    ASSERT_EQ(crowded.Open(), 1);
    for (int i = 0; i < 70000; ++i) {
        ASSERT_EQ(crowded.Consume(1), 1);
    }
    const int32_t before = crowded.At(0).offset;
    crowded.SkipTowardsFont();
    EXPECT_EQ(crowded.At(0).offset, before);
}

TEST_F(RecordCacheTest, TheExtentOfMovesAndLineTosIsKnownAtTheFirstRecordOnly) {
    const std::string path = dir.file("extent.ps");
    WriteFileBytes(path, "%!PS\nn 40 7 m\n-3 900 l\n-500 9000\n55 -2 rlineto\nst\nn 12 30 m\n");
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    RECT rect{};
    int32_t points = 0;
    ASSERT_EQ(buffer.KeptExtent(rect, points), 1);
    EXPECT_EQ(points, 3);  // the pair and the relative line-to are neither
    EXPECT_EQ(rect.left, -3);
    EXPECT_EQ(rect.right, 40);
    EXPECT_EQ(rect.bottom, 7);
    EXPECT_EQ(rect.top, 900);
    ASSERT_EQ(buffer.Consume(1), 1);
    EXPECT_EQ(buffer.KeptExtent(rect, points), 0);
    ASSERT_EQ(buffer.SeekTo(0), 1);
    EXPECT_EQ(buffer.KeptExtent(rect, points), 1);
}

}  // namespace
