// The tables and logs of a fixed set of plots, held to the bytes they had before the converter
// was made faster: the examples, the writer's plots in both dialects (notes, two phases, pages,
// CR LF, blank and long lines, right to left, powers of ten of both signs, dots, a plot large
// enough that its curves outgrow memory) and, where present, the real GSAS plots, converted in
// both layouts and as CSV. Each file is held by a 64-bit hash of its bytes; a failure prints
// the hashes found, for a change that means to alter the tables.
#include <gtest/gtest.h>

#include <algorithm>  // sort
#include <cstdint>    // uint64_t
#include <cstdio>     // snprintf
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "common/gsas_files.h"  // GsasRealPlots
#include "common/testing.h"
#include "output/output_format.h"
#include "tools/plot.h"

namespace {

namespace fs = std::filesystem;

// Writes plots into a temporary directory, runs a batch over them and reduces each file the batch
// adds to a hash, which the test compares with kExpected. WritePlots provides the sources, drawing
// most of them with Draw, and ConvertAll repeats the whole round for each format, collecting the
// hashes in one map that the test owns. Plots must be written before the batch is built from their
// names, and the directory is listed only after the batch returns. Hashing takes bytes as unsigned
// char, so that a byte above 127 is not sign-extended into the upper bits of the hash.
uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

// Zero padding keeps each hash at sixteen digits, the form kExpected uses: without it
// 055c197326ecdb0d would lose its first digit and never match. The digits and the closing zero
// need 17 of the 24 chars.
std::string Hex(uint64_t h) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Two peaks on a flat ground: a full-height one at u = 0.3, half as high 0.05 away from its
// centre, and a narrower one of height 0.6 at u = 0.62. Changing a constant here changes every
// plot that Draw makes, and so their hashes.
gsasplot::Point Profile(double u, double low, double high) {
    const double peak =
        1.0 / (1.0 + 400.0 * (u - 0.3) * (u - 0.3)) + 0.6 / (1.0 + 900.0 * (u - 0.62) * (u - 0.62));
    // The sum of the peaks is just over 1 at its highest, so the height stays between about 0.1
    // and 0.91 of the way from low to high. With 0.25 and 0.95, as Draw passes them, the top at u
    // = 0.3 is 0.25 + 0.7 * 0.905, about 0.884.
    return {u, low + (high - low) * (0.1 + 0.8 * peak)};
}

// Draws a profile of `points` observed points across the options' axes: crosses (or dots), the
// calculated and difference curves, two rows of ticks, the zero line and two notes.
void Draw(gsasplot::Plot& plot, const gsasplot::Options& o, std::size_t points, bool dots) {
    // Everything below is placed by fractions of the axes, so one drawing suits any range: on an x
    // axis from 20 to 150, w is 130 and the fraction 0.3 falls at 59.
    const double x0 = o.x.min, w = o.x.max - o.x.min;
    const double y0 = o.y.min, h = o.y.max - o.y.min;
    // Captures by value, so the function carries its own copies of the ranges and the point count.
    const auto at = [=](std::size_t i) {
        // The cast comes before the division, as whole-number division would give 0 for every i
        // below `points`. The last point has u = (points - 1) / points, so the profile stops one
        // step short of the right end of the axis.
        const gsasplot::Point p = Profile(static_cast<double>(i) / points, 0.25, 0.95);
        return gsasplot::Point{x0 + w * p.x, y0 + h * p.y};
    };
    if (dots) {
        plot.add_dots(gsasplot::Series(points, at));
    } else {
        plot.add_crosses(gsasplot::Series(points, at));
    }
    // Uses the same function as the observed points, so the calculated curve runs exactly through
    // them.
    plot.add_curve(gsasplot::Series(points, at));
    plot.add_curve(
        gsasplot::Series(points,
                         [=](std::size_t i) {
                             const double u = static_cast<double>(i) / points;
                             // A sawtooth of seven levels, from 0.12 to 0.18 of the height, whose
                             // lowest level lies on the zero line drawn below at 0.12.
                             return gsasplot::Point{x0 + w * u, y0 + h * (0.12 + 0.01 * (i % 7))};
                         }),
        gsasplot::Role::DIFFERENCE);
    // The ticks at 0.3 and 0.62 stand under the two peaks of Profile, and the notes below use the
    // same two positions; the other ticks have no peak above them.
    plot.add_reflections({x0 + 0.3 * w, x0 + 0.5 * w, x0 + 0.62 * w}, y0 + 0.06 * h, "Quartz");
    plot.add_reflections({x0 + 0.41 * w, x0 + 0.77 * w}, y0 + 0.03 * h, "Corundum");
    plot.add_zero_line(y0 + 0.12 * h);
    plot.add_note({x0 + 0.3 * w, y0 + 0.97 * h}, "101");
    plot.add_note({x0 + 0.62 * w, y0 + 0.92 * h}, "12.5", true);
}

struct WriterPlot {
    // Both the file name of the source and, with another extension, part of the keys in kExpected:
    // gsas-colour-dots.eps is held as xyyy/gsas-colour-dots.txt. Renaming a plot therefore means
    // renaming its entries.
    const char* name;
    gsasplot::Dialect dialect;
    gsasplot::Axis x, y;
    std::size_t points;
    bool dots;
    // A plain function pointer, so only lambdas without captures fit. WritePlots calls it without
    // a null check, which is why a plot with nothing to adjust still gives an empty lambda.
    void (*adjust)(gsasplot::Options&);
};

const WriterPlot kWriterPlots[] = {
    {"zelk-plain.ps",
     gsasplot::Dialect::ZELK,
     {20.0, 150.0, 0},
     {-500.0, 3000.0, 3},
     1500,
     false,
     [](gsasplot::Options& o) { o.title = "quartz"; }},
    {"zelk-awkward-lines.ps",
     gsasplot::Dialect::ZELK,
     {0.1, 0.8, -2},
     {-0.002, 0.014, -3},
     1200,
     false,
     [](gsasplot::Options& o) {
         o.line_end = gsasplot::LineEnd::CRLF;
         o.blank_every = 7;
         o.long_lines = true;
         o.legend = true;
         o.frame_vertical_first = true;
         // The parentheses matter: braces would make a string of two characters instead of ninety.
         o.title = std::string(90, 'T');
     }},
    {"zelk-right-to-left.ps",
     gsasplot::Dialect::ZELK,
     {1.0e4, 9.0e4, 4},
     {0.0, 2.0e7, 0},
     900,
     false,
     [](gsasplot::Options& o) { o.right_to_left = true; }},
    {"gsas-crosses.ps",
     gsasplot::Dialect::GSAS,
     {20.0, 150.0, 0},
     {0.0, 3000.0, 0},
     1500,
     false,
     [](gsasplot::Options& o) { o.subtitle = "Lambda 1.9090 A, L-S cycle 18"; }},
    {"gsas-colour-dots.eps",
     gsasplot::Dialect::GSAS,
     {5.0, 27.0, 0},
     {-2.0e4, 8.0e4, 4},
     1500,
     true,
     [](gsasplot::Options& o) {
         o.colour = true;
         o.encapsulated = true;
     }},
    // Some 20,000 points: more than the curves of a conversion keep in memory.
    {"gsas-large.ps",
     gsasplot::Dialect::GSAS,
     {3.0, 160.0, 0},
     {-1.0e3, 9.0e4, 3},
     20000,
     false,
     [](gsasplot::Options&) {}},
};

// The plots of the writer and the examples, or (`real`) those of the real plots' folder, written
// into `dir`; their names, sorted.
std::vector<std::string> WritePlots(const std::string& dir, bool real) {
    std::vector<std::string> names;
    if (real) {
        // The plots are copied by file name alone, so two paths that end in the same name would
        // share one copy. The names keep the order of GsasRealPlots, since this branch returns
        // before the sort below.
        for (const std::string& path : GsasRealPlots()) {
            const std::string name = fs::path(path).filename().string();
            WriteFileBytes(dir + "/" + name, ReadFileBytes(path));
            names.push_back(name);
        }
        return names;
    }
    for (const WriterPlot& p : kWriterPlots) {
        gsasplot::Options o;
        o.dialect = p.dialect;
        o.x = p.x;
        o.y = p.y;
        // Runs after the dialect and axes are set and before the plot is built, so an adjustment
        // can override them and both the plot and Draw see the result.
        p.adjust(o);
        gsasplot::Plot plot(o);
        Draw(plot, o, p.points, p.dots);
        // An EXPECT, as gtest's fatal ASSERT forms cannot be used in a function that returns a
        // value. After a failed write the name is still listed and the remaining plots are still
        // made.
        EXPECT_TRUE(plot.write(dir + "/" + p.name)) << plot.error();
        names.push_back(p.name);
    }
    gsasplot::Book book;
    // The pages differ so that their tables do too: x starts at 10, 11 and 12, y ends at 900, 1800
    // and 2700, the points number 400, 500 and 600, and only the second page has dots.
    for (int page = 0; page < 3; ++page) {
        gsasplot::Options o;
        o.dialect = gsasplot::Dialect::GSAS;
        o.x = {10.0 + page, 90.0, 0};
        o.y = {-100.0, 900.0 * (page + 1), 0};
        gsasplot::Plot& plot = book.add_page(o);
        Draw(plot, o, 400 + 100 * page, page == 1);
    }
    EXPECT_TRUE(book.write(dir + "/book.ps")) << book.error();
    names.push_back("book.ps");
    for (const char* example :
         {"quartz.ps", "quartz-corundum.ps", "silicon-tof.ps", "not-a-plot.ps"}) {
        WriteFileBytes(dir + "/" + example,
                       ReadFileBytes(std::string(ZELK_SOURCE_DIR) + "/examples/" + example));
        names.push_back(example);
    }
    // The batch receives its sources in this order, whatever the order of the blocks above.
    std::sort(names.begin(), names.end());
    return names;
}

struct Format {
    const char* name;
    // What the batch is given; the name serves only as the prefix of the keys.
    int32_t bits;
};
const Format kFormats[] = {
    {"xyyy", FORMAT_XYYY},
    {"xyxy", FORMAT_XYXY},
    {"csv", FORMAT_XYYY | FORMAT_CSV},
};

// The hashes of the files a batch of the set writes beside its sources in every format, by
// "format/name" ("real/format/name" for the real plots); the log without its first line,
// which names the directory. Nothing for a set without plots.
void ConvertAll(bool real, std::map<std::string, std::string>& hashes) {
    for (const Format& f : kFormats) {
        // A new directory for each format, because xyyy and xyxy write files of the same names,
        // such as book_page1.txt, and would otherwise mix.
        TempDir dir;
        const std::vector<std::string> sources = WritePlots(dir.path(), real);
        if (sources.empty()) {
            // Leaves no key starting with "real/", which is how the test learns that the real
            // plots are absent. The other formats would find the same empty set.
            return;
        }
        FileSet* set = new FileSet(f.bits);
        for (const std::string& name : sources) {
            // The path is a temporary that ends with this statement, so the set must not keep the
            // pointer.
            set->AddCopy(dir.file(name).c_str());
        }
        BatchSession session;
        // The directory is read straight afterwards, so the batch has to be finished when this
        // call returns. The set must not be used or deleted from here on.
        BatchWorker(session, set);  // takes the set
        for (const std::string& name : NamesIn(dir.path())) {
            // The listing holds the sources as well, and only what the batch added is hashed.
            if (std::find(sources.begin(), sources.end(), name) != sources.end()) {
                continue;
            }
            std::string bytes = ReadFileBytes(dir.file(name));
            if (name == "log.txt") {
                // Without a line break, find gives npos, and npos + 1 wraps to 0, so nothing is
                // erased and the whole log is hashed.
                bytes.erase(0, bytes.find('\n') + 1);
            }
            hashes[std::string(real ? "real/" : "") + f.name + "/" + name] = Hex(Fnv1a(bytes));
        }
    }
}

// What the converter wrote for the sets before it was made faster.
const std::map<std::string, std::string> kExpected = {
    {"csv/book_page1.csv", "b6136e55a97f09c2"},
    {"csv/book_page2.csv", "82c55600f205f2da"},
    {"csv/book_page3.csv", "559d15ddeb47196c"},
    {"csv/gsas-colour-dots.csv", "7756b31b956e5e9d"},
    {"csv/gsas-crosses.csv", "c9ab4138b2e6e6ea"},
    {"csv/gsas-large.csv", "c936207ef3cf163a"},
    {"csv/log.txt", "271bf858082c1302"},
    {"csv/quartz-corundum.csv", "8a0d38d6ea663477"},
    {"csv/quartz.csv", "3fb7121cbef4f199"},
    {"csv/silicon-tof.csv", "c83f203e2c41d644"},
    {"csv/zelk-awkward-lines.csv", "16d0b3b58d12ca80"},
    {"csv/zelk-plain.csv", "80a3eb1fc5db51d0"},
    {"csv/zelk-right-to-left.csv", "055c197326ecdb0d"},
    {"real/csv/fitspec_VANADIUM_4pages_page1.csv", "0800a5787b475c0f"},
    {"real/csv/fitspec_VANADIUM_4pages_page2.csv", "5e088a17c8df036e"},
    {"real/csv/fitspec_VANADIUM_4pages_page3.csv", "686c019dd2f0ac0a"},
    {"real/csv/fitspec_VANADIUM_4pages_page4.csv", "37f8bcaa90e23ed4"},
    {"real/csv/fitspec_vfit.csv", "686c019dd2f0ac0a"},
    {"real/csv/log.txt", "8ed931901c7c4ae6"},
    {"real/csv/powplot_GARNET_2phase_diff.csv", "81218a4fd277aa1e"},
    {"real/csv/powplot_GARNET_diff.csv", "15b046797b7da154"},
    {"real/csv/powplot_GARNET_diff_color.csv", "15b046797b7da154"},
    {"real/csv/powplot_GARNET_dots.csv", "15b046797b7da154"},
    {"real/csv/powplot_GARNET_obs.csv", "b6f36c35521ffc07"},
    {"real/xyxy/fitspec_VANADIUM_4pages_page1.txt", "fd2cf78612b36bf6"},
    {"real/xyxy/fitspec_VANADIUM_4pages_page2.txt", "6e0f9ad5402523ad"},
    {"real/xyxy/fitspec_VANADIUM_4pages_page3.txt", "9b22dcb9ecbf38a0"},
    {"real/xyxy/fitspec_VANADIUM_4pages_page4.txt", "fdb58e6c3d784526"},
    {"real/xyxy/fitspec_vfit.txt", "9b22dcb9ecbf38a0"},
    {"real/xyxy/log.txt", "9c4d6f7cc442fa42"},
    {"real/xyxy/powplot_GARNET_2phase_diff.txt", "5bf52afc8b4792a9"},
    {"real/xyxy/powplot_GARNET_diff.txt", "c0c02e05cd6a69fe"},
    {"real/xyxy/powplot_GARNET_diff_color.txt", "c0c02e05cd6a69fe"},
    {"real/xyxy/powplot_GARNET_dots.txt", "c0c02e05cd6a69fe"},
    {"real/xyxy/powplot_GARNET_obs.txt", "8e2f9649944b1cb3"},
    {"real/xyyy/fitspec_VANADIUM_4pages_page1.txt", "083fc12c40a79eb6"},
    {"real/xyyy/fitspec_VANADIUM_4pages_page2.txt", "cd49d7cf854b6890"},
    {"real/xyyy/fitspec_VANADIUM_4pages_page3.txt", "a7cd6c9cfd8dd7cf"},
    {"real/xyyy/fitspec_VANADIUM_4pages_page4.txt", "2e871c191a9eb525"},
    {"real/xyyy/fitspec_vfit.txt", "a7cd6c9cfd8dd7cf"},
    {"real/xyyy/log.txt", "9c4d6f7cc442fa42"},
    {"real/xyyy/powplot_GARNET_2phase_diff.txt", "932a39806c50d591"},
    {"real/xyyy/powplot_GARNET_diff.txt", "df0cbb70a750e4f1"},
    {"real/xyyy/powplot_GARNET_diff_color.txt", "df0cbb70a750e4f1"},
    {"real/xyyy/powplot_GARNET_dots.txt", "df0cbb70a750e4f1"},
    {"real/xyyy/powplot_GARNET_obs.txt", "52012cf8b9e94432"},
    {"xyxy/book_page1.txt", "b06b10152a820caa"},
    {"xyxy/book_page2.txt", "b4f4dcd2fa38126b"},
    {"xyxy/book_page3.txt", "19fe843acc1b678f"},
    {"xyxy/gsas-colour-dots.txt", "27c1636e3fad087c"},
    {"xyxy/gsas-crosses.txt", "e9d3ed99af64c53a"},
    {"xyxy/gsas-large.txt", "625a1211d3249639"},
    {"xyxy/log.txt", "3815240d1cc7f79a"},
    {"xyxy/quartz-corundum.txt", "5d4030276a5919f8"},
    {"xyxy/quartz.txt", "77b7122cb1f021a5"},
    {"xyxy/silicon-tof.txt", "226aa8cc685dceeb"},
    {"xyxy/zelk-awkward-lines.txt", "07f02dac8e9f8208"},
    {"xyxy/zelk-plain.txt", "79922a5baf0d58d8"},
    {"xyxy/zelk-right-to-left.txt", "3f0af9f825f976e7"},
    {"xyyy/book_page1.txt", "25eaf996241c3aff"},
    {"xyyy/book_page2.txt", "b6dea56076cfc553"},
    {"xyyy/book_page3.txt", "fad9ee1e44b713bd"},
    {"xyyy/gsas-colour-dots.txt", "49e62df36317d478"},
    {"xyyy/gsas-crosses.txt", "492a8b1f6f911211"},
    {"xyyy/gsas-large.txt", "f2da8667fcedfa58"},
    {"xyyy/log.txt", "3815240d1cc7f79a"},
    {"xyyy/quartz-corundum.txt", "77f4b09403787641"},
    {"xyyy/quartz.txt", "5bfc663df6680db6"},
    {"xyyy/silicon-tof.txt", "923058ef9e2a7fd7"},
    {"xyyy/zelk-awkward-lines.txt", "6d87b3989153b59b"},
    {"xyyy/zelk-plain.txt", "3f5dc89cb3f0f715"},
    {"xyyy/zelk-right-to-left.txt", "011fc95b7ada9dee"},
};

TEST(TablesUnchanged, EveryTableAndLogKeepsItsBytes) {
    std::map<std::string, std::string> found;
    ConvertAll(false, found);
    ConvertAll(true, found);
    // Searching backwards from position 0 can match only at the start, so rfind serves here as a
    // test for a prefix.
    const bool real = std::any_of(found.begin(), found.end(),
                                  [](const auto& f) { return f.first.rfind("real/", 0) == 0; });
    if (!real) {
        std::printf("No real GSAS plots here: the writer's plots and the examples only.\n");
    }
    for (const auto& [name, hash] : kExpected) {
        // Real entries are passed over only when no real plot was converted. With a folder that
        // holds just some of them, each missing table is reported as not written.
        if (name.rfind("real/", 0) == 0 && !real) {
            continue;
        }
        const auto at = found.find(name);
        if (at == found.end()) {
            ADD_FAILURE() << name << " was not written";
        } else {
            EXPECT_EQ(at->second, hash) << name;
        }
    }
    // The loop above cannot see a file that has no entry, such as an extra page or the table of a
    // new plot, so the found files are checked the other way round too.
    for (const auto& [name, hash] : found) {
        EXPECT_TRUE(kExpected.count(name) != 0) << name << " was written, and is not held";
    }
    // True also for failures inside ConvertAll, such as a plot that could not be written.
    if (::testing::Test::HasFailure()) {
        std::string listing;
        for (const auto& [name, hash] : found) {
            // Each line has the form of a kExpected entry and the map keeps them sorted, so they
            // can be pasted in. On a machine without the real plots the listing has no "real/"
            // lines, and replacing the whole table with it would drop those entries.
            listing += "    {\"" + name + "\", \"" + hash + "\"},\n";
        }
        std::printf("The files as written now:\n%s", listing.c_str());
    }
}

}  // namespace
