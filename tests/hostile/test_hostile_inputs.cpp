// Hostile inputs through the terminal program: whatever a user hands zelk, it ends with the
// right exit status and log line, leaves the source as it was, no temporary file behind and no
// partial table. One table of cases; the big inputs are made once per run, in TMPDIR.
#include <gtest/gtest.h>

#include <fcntl.h>      // open, O_*
#include <sched.h>      // unshare, CLONE_NEWNS
#include <sys/file.h>   // flock
#include <sys/mount.h>  // mount, umount2
#include <sys/stat.h>   // mkfifo, chmod
#include <sys/wait.h>   // waitpid
#include <unistd.h>     // geteuid, close

#include <sys/resource.h>  // wait4, and the rusage it fills

#include <algorithm>  // max
#include <cerrno>
#include <chrono>
#include <cmath>    // fabs, pow
#include <cstdint>  // uint64_t
#include <cstdio>
#include <cstdlib>  // strtod
#include <cstring>  // strerror
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/held_program.h"  // kZelkHeld
#include "common/spawn.h"
#include "common/testing.h"
#include "curves/curve_file.h"  // what a curve keeps in memory
#include "tools/plot.h"

namespace fs = std::filesystem;

namespace {

const std::string kZelk = std::string(ZELK_BINARY_DIR) + "/zelk";

// Long enough for every row under the slowest sanitizer; a program that blocks (on a FIFO,
// say) is killed then and the row fails, instead of the whole test hanging.
constexpr auto kWatchdog = std::chrono::seconds(120);

// ---- the program ----------------------------------------------------------------------------

struct Outcome {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string err;
    long peakKiB;  // the most memory it held at once (its maximum resident set), in KiB
};

// Runs zelk ARGS (-q ARGS when `quiet`) with TMPDIR set to `tmpdir`; standard output goes to
// `outPath`, standard error is kept in `errPath`. Given `variables` ("NAME=value" each), the
// test build runs, with them set.
Outcome RunZelk(const std::vector<std::string>& args, const std::string& tmpdir,
                const std::string& errPath, const std::string& outPath, bool quiet,
                const std::vector<std::string>& variables) {
    const std::string& program = variables.empty() ? kZelk : kZelkHeld;
    std::vector<std::string> argv;
    if (quiet) {
        argv.push_back("-q");
    }
    argv.insert(argv.end(), args.begin(), args.end());
    int error = 0;
    const pid_t pid = SpawnProgram(program, argv, tmpdir, variables, outPath, errPath, error);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
        return {-1, "", 0};
    }
    int raw = 0;
    struct rusage usage = {};
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (wait4(pid, &raw, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            ADD_FAILURE() << "zelk did not end; killed";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, ReadFileBytes(errPath), usage.ru_maxrss};
}

// ---- what a run must leave ------------------------------------------------------------------

// FNV-1a over the file's bytes, so that a 200 MB source is compared without being held.
// Anything but a regular file (a FIFO would block the open) counts by its type alone.
uint64_t Fingerprint(const std::string& path) {
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    if (type != fs::file_type::regular) {
        return static_cast<uint64_t>(type);
    }
    // A sparse file past 2 GiB is told by its size and time: reading it would take longest.
    if (fs::file_size(path, error) > (1ull << 30)) {
        return fs::file_size(path, error) ^
               static_cast<uint64_t>(fs::last_write_time(path, error).time_since_epoch().count());
    }
    uint64_t h = 0xCBF29CE484222325ull;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return 0;
    }
    static char chunk[1 << 20];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            h = (h ^ static_cast<unsigned char>(chunk[i])) * 0x100000001B3ull;
        }
    }
    std::fclose(f);
    return h;
}

std::set<std::string> NamesIn(const std::string& dir) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

// The lines of one source's block in the log, blank ones left out: from its INPUT line to the
// next rule. None when the log has no block of that name.
std::vector<std::string> BlockLines(const std::string& log, const std::string& name) {
    std::vector<std::string> lines;
    const std::string input = "INPUT : " + name + "\r\n";
    std::size_t at = log.find(input);
    if (at == std::string::npos) {
        return lines;
    }
    at += input.size();
    for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = log.substr(at, end - at);
        if (line.compare(0, 10, "==========") == 0) {
            break;
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// ---- the inputs -----------------------------------------------------------------------------

// A small plot of the plot writer's with every element (the fuzz targets' first seed), whose
// table every row that converts is held against.
std::string PlainPlot() {
    const std::string plot = ReadFileBytes(std::string(ZELK_SOURCE_DIR) + "/fuzz/corpus/zelk.ps");
    EXPECT_NE(plot.find("(X10E3) s"), std::string::npos) << "not the plot the rows expect";
    return plot;
}

// A plot whose observed curve has twice the points a curve keeps in memory, so that its
// conversion needs a temporary file.
void WriteLargePlot(const std::string& path) {
    gsasplot::Options options;
    options.x = {10.0, 80.0, 0};
    options.y = {-2000.0, 14000.0, 3};
    gsasplot::Plot plot(options);
    const int points = 2 * CurveFile::kMemoryBytes / CurveFile::kRecordSize;
    std::vector<gsasplot::Point> observed;
    for (int i = 0; i < points; ++i) {
        observed.push_back({10.5 + 69.0 * i / points, 3000.0 + (i % 50) * 100.0});
    }
    plot.add_crosses(observed);
    ASSERT_TRUE(plot.write(path)) << plot.error();
}

// The plot with every device coordinate moved by (dx, dy): "n X Y m" and "X Y l" lines.
std::string Shifted(const std::string& plot, long long dx, long long dy) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t end; (end = plot.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = plot.substr(from, end - from);
        long long x, y;
        char tail[8];
        int used = 0;
        if (std::sscanf(line.c_str(), "n %lld %lld m%n", &x, &y, &used) == 2 &&
            used == static_cast<int>(line.size())) {
            out += "n " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " m\n";
        } else if (std::sscanf(line.c_str(), "%lld %lld %1s%n", &x, &y, tail, &used) == 3 &&
                   std::string(tail) == "l" && used == static_cast<int>(line.size())) {
            out += std::to_string(x + dx) + " " + std::to_string(y + dy) + " l\n";
        } else {
            out += line + "\n";
        }
    }
    return out + plot.substr(from);
}

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + by.size())) {
        text.replace(at, what.size(), by);
    }
    return text;
}

// A piece of a file to make, and how many times over it is written.
struct Run {
    std::string piece;
    std::size_t count;
};

// Writes the runs one after the other without holding them all.
void WriteRuns(const std::string& path, const std::vector<Run>& runs) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    for (const Run& run : runs) {
        std::string block = run.piece;
        while (block.size() < (1u << 20) && block.size() < run.piece.size() * run.count) {
            block += run.piece;
        }
        const std::size_t perBlock = block.size() / run.piece.size();
        for (std::size_t left = run.count; left > 0;) {
            const std::size_t n = left < perBlock ? left : perBlock;
            std::fwrite(block.data(), run.piece.size(), n, f);
            left -= n;
        }
    }
    std::fclose(f);
}

// Writes `count` copies of `piece`, then `tail`.
void WriteRepeated(const std::string& path, const std::string& piece, std::size_t count,
                   const std::string& tail) {
    WriteRuns(path, {{piece, count}, {tail, 1}});
}

// Random bytes from a fixed seed, the same in every run (xorshift64*).
std::string RandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    uint64_t s = 0x9E3779B97F4A7C15ull;
    for (char& c : bytes) {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        c = static_cast<char>((s * 0x2545F4914F6CDD1Dull) >> 56);
    }
    return bytes;
}

// A file system of its own at `dir`, `bytes` large, visible to this process and its children
// only, so that it is gone when the process ends however it ends; `fill` then puts its files in.
// Empty when it is mounted; otherwise why not.
std::string PrivateMount(const std::string& dir, std::size_t bytes,
                         const std::function<void()>& fill) {
    if (geteuid() != 0) {
        return "mounting a file system needs root";
    }
    static const bool isolated = unshare(CLONE_NEWNS) == 0 &&
                                 mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!isolated) {
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    }
    const std::string size = "size=" + std::to_string(bytes);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        return std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
    }
    fill();
    return "";
}

// Makes `dir` read-only after `fill` has put its files in: by its mode, or for root, whom the
// mode does not stop, as a private file system mounted read-only.
std::string ReadOnlyDirectory(const std::string& dir, const std::function<void()>& fill) {
    if (geteuid() != 0) {
        fill();
        return chmod(dir.c_str(), 0555) == 0 ? "" : std::strerror(errno);
    }
    const std::string why = PrivateMount(dir, 1 << 20, fill);
    if (why.empty() && mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr)) {
        return std::string("tmpfs cannot be made read-only: ") + std::strerror(errno);
    }
    return why;
}

// Undoes PrivateMount and ReadOnlyDirectory, so that the row's directory can be removed.
void Release(const std::string& dir) {
    umount2(dir.c_str(), MNT_DETACH);
    chmod(dir.c_str(), 0755);
}

// Fills the file system of `dir` to its last byte.
void FillUp(const std::string& dir) {
    std::FILE* f = std::fopen((dir + "/filler").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
}

// ---- the table ------------------------------------------------------------------------------

// Where one row's source lies and how zelk is called on it.
struct Scene {
    std::string dir;                     // the row's own directory, where its log goes
    std::string source;                  // the hostile source
    std::string name;                    // its name as its log block names it
    std::vector<std::string> args;       // empty: the source alone
    std::string tmpdir;                  // zelk's TMPDIR; the row's own empty one unless changed
    std::string skipped;                 // why the row could not be set up here; empty: it can
    std::vector<std::string> held;       // given: the test build runs, with these variables set
    bool changesSource = false;          // the row itself changes the source while it is read
    int lockedFd = -1;                   // a file this test holds as another batch would, if any
    std::string out = "/dev/null";       // where standard output goes
    bool quiet = true;                   // -q: the log is not printed
    std::vector<std::string> untouched;  // other files whose bytes the run must leave alone
    std::vector<std::string> made;       // names the run adds beside the source besides its
                                         // table and log
    // The tables of its pages that it leaves, each the plain plot's table.
    std::vector<std::string> pageTables;
    long mostKiB = 0;  // the most memory zelk may hold at once; 0: not looked at
};

struct Row {
    const char* what;
    // Makes the source; `plain` is the plain plot's bytes, `big` a directory of inputs made
    // once for every row.
    std::function<void(Scene&, const std::string& plain, const std::string& big)> make;
    int status;
    // The last line of the source's block in the log, or one of the three below.
    const char* line;
    // The first line on standard error, PATH standing for the source as given and DIR for the
    // row's directory; "" for none.
    const char* err;
    bool sameTable;  // it converts, and its table is the plain plot's
    // Not 0: it converts, and its table is the plain plot's with every Y value this many powers
    // of ten larger (its power-of-ten label was raised by as much).
    int yPowersUp = 0;
};

const char kInputOnly[] = "(the INPUT line alone)";  // the source cannot be opened
const char kNoLog[] = "(no log: a usage error)";
const char kLogRefused[] = "(no log: it would replace the source)";  // the tables are written

const char kSuccess[] = ">>>> Conversion Success <<<<";
const char kOutputError[] = "Error with output file.";
// What the system says of a table made in a read-only directory: root meets a read-only file
// system (ReadOnlyDirectory), anyone else the directory's mode.
const std::string kReadOnlyError =
    std::string("zelk: PATH: Error with output file. (cannot create DIR/ro/run.txt: ") +
    (geteuid() == 0 ? "Read-only file system" : "Permission denied") + ")";
const char kNotAPlot[] = "Either file format is not compatible, or source file has problem.";
const char kNoCalibration[] = "File format is not compatible. - Ng";
const char kSourceError[] = "Error with Source file.";

void Write(Scene& s, const std::string& name, const std::string& bytes) {
    s.name = name;
    s.source = s.dir + "/" + name;
    WriteFileBytes(s.source, bytes);
}

// One of the inputs made once, under the row's directory by a second name of the same file.
void Link(Scene& s, const std::string& big, const std::string& name) {
    s.name = name;
    s.source = s.dir + "/" + name;
    fs::create_hard_link(big + "/" + name, s.source);
}

// A plot in a batch after the plain one, so that the log is written beside the plain one
// while the plot's own directory (`sub`) is made hostile.
void AfterPlain(Scene& s, const std::string& plain, const std::string& sub) {
    WriteFileBytes(s.dir + "/first.ps", plain);
    fs::create_directory(s.dir + "/" + sub);
    s.name = "run.ps";
    s.source = s.dir + "/" + sub + "/run.ps";
    s.args = {s.dir + "/first.ps", s.source};
}

// What a batch over a source of very many pages may hold at once, in KiB.
constexpr long kMostKiBForPages = 64 * 1024;

// A sanitizer's shadow memory and quarantine count in the program's resident set, which then
// says nothing of what the program itself holds.
#if defined(__has_feature)
#define ZELK_HAS_FEATURE(x) __has_feature(x)
#else
#define ZELK_HAS_FEATURE(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || \
    ZELK_HAS_FEATURE(address_sanitizer) || ZELK_HAS_FEATURE(thread_sanitizer)
constexpr bool kPeakMeasured = false;
#else
constexpr bool kPeakMeasured = true;
#endif

// The pages of the row of one drawing record a page: as many as show that memory does not grow
// with them where the peak is measured, a tenth of that where it is not, since a sanitizer
// takes minutes over 200,000 conversions.
constexpr int kDrawnPages = kPeakMeasured ? 200000 : 20000;
const std::string kDrawnCount = std::to_string(kDrawnPages);
const std::string kDrawnName = "drawn.ps (page " + kDrawnCount + " of " + kDrawnCount + ")";
const std::string kDrawnError = "zelk: PATH: page 1 of " + kDrawnCount +
                                ": Either file format is not compatible, or source file has "
                                "problem.";

using Big = const std::string&;
using Plain = const std::string&;

// ---- links under an output's name, and a standard output that cannot be written ----

enum LinkKind { SYMBOLIC, HARD };

// Makes `name` a second name of the file `target` (both under the row's directory), as `ln -s`
// (with a relative target) or `ln` makes it.
void LinkName(const Scene& s, LinkKind kind, const std::string& target, const std::string& name) {
    const fs::path at = s.dir + "/" + name;
    fs::create_directories(at.parent_path());
    if (kind == SYMBOLIC) {
        fs::create_symlink(fs::path(s.dir + "/" + target).lexically_relative(at.parent_path()), at);
    } else {
        fs::create_hard_link(s.dir + "/" + target, at);
    }
}

// A file nobody converts, in a directory of its own.
std::string Notes(Scene& s) {
    fs::create_directories(s.dir + "/keep");
    WriteFileBytes(s.dir + "/keep/notes.txt", "notes of my own\n");
    s.untouched.push_back(s.dir + "/keep/notes.txt");
    return "keep/notes.txt";
}

template <LinkKind kind>
void LogIsTheSource(Scene& s, Plain plain, Big) {
    Write(s, "plain.ps", plain);
    LinkName(s, kind, "plain.ps", "log.txt");
}

template <LinkKind kind>
void LogOptionIsTheSource(Scene& s, Plain plain, Big) {
    Write(s, "plain.ps", plain);
    LinkName(s, kind, "plain.ps", "logs/batch.log");
    s.args = {"--log", s.dir + "/logs/batch.log", s.source};
}

// A link to any other file is replaced by the log: the file it led to stays as it was.
template <LinkKind kind>
void LogIsAnotherFile(Scene& s, Plain plain, Big) {
    Write(s, "plain.ps", plain);
    LinkName(s, kind, Notes(s), "log.txt");
}

// `other.ps` has the name EXTENSION of its output made another name of plain.ps.
template <LinkKind kind>
void OutputIsAnotherSource(Scene& s, Plain plain, const std::string& option,
                           const std::string& extension) {
    Write(s, "plain.ps", plain);
    WriteFileBytes(s.dir + "/other.ps", plain);
    LinkName(s, kind, "plain.ps", "other." + extension);
    s.args = {s.source, s.dir + "/other.ps"};
    if (!option.empty()) {
        s.args.insert(s.args.begin(), option);
    }
}

const char kOtherTableRefused[] =
    "zelk: DIR/other.ps: Error with output file. (its table would replace DIR/plain.ps, a file "
    "of this batch)";

const Row kRows[] = {
    {"the plain plot", [](Scene& s, Plain plain, Big) { Write(s, "plain.ps", plain); }, 0, kSuccess,
     "", true},
    {"an empty file", [](Scene& s, Plain, Big) { Write(s, "e.ps", ""); }, 1, kNotAPlot,
     "zelk: PATH: Either file format is not compatible, or source file has problem.", false},
    {"a mebibyte of random bytes",
     [](Scene& s, Plain, Big) { Write(s, "random.ps", RandomBytes(1 << 20)); }, 1, kNotAPlot,
     "zelk: PATH: Either file format is not compatible, or source file has problem.", false},
    {"one line of 200 MB", [](Scene& s, Plain, Big big) { Link(s, big, "line.ps"); }, 1, kNotAPlot,
     "zelk: PATH: Either file format is not compatible, or source file has problem.", false},
    {"three million blank lines before the plot",
     [](Scene& s, Plain, Big big) { Link(s, big, "blank.ps"); }, 0, kSuccess, "", true},
    {"a million tokens on one line", [](Scene& s, Plain, Big big) { Link(s, big, "tokens.ps"); }, 1,
     kNotAPlot, "zelk: PATH: Either file format is not compatible, or source file has problem.",
     false},
    {"NUL bytes only", [](Scene& s, Plain, Big) { Write(s, "nul.ps", std::string(65536, '\0')); },
     1, kNotAPlot, "zelk: PATH: Either file format is not compatible, or source file has problem.",
     false},
    {"the plot with a NUL byte and junk at the end of every line",
     [](Scene& s, Plain plain, Big) {
         Write(s, "nul-ends.ps", Replaced(plain, "\n", std::string("\0 9 9 l\n", 8)));
     },
     0, kSuccess, "", true},
    {"a directory",
     [](Scene& s, Plain, Big) {
         s.name = "dir.ps";
         s.source = s.dir + "/dir.ps";
         fs::create_directory(s.source);
     },
     1, kInputOnly, "zelk: PATH: Is a directory", false},
    // Refused without being opened: an open would wait for a writer.
    {"a FIFO",
     [](Scene& s, Plain, Big) {
         s.name = "fifo.ps";
         s.source = s.dir + "/fifo.ps";
         ASSERT_EQ(mkfifo(s.source.c_str(), 0644), 0);
     },
     1, kInputOnly, "zelk: PATH: Is not a regular file", false},
    {"a missing file",
     [](Scene& s, Plain, Big) {
         s.name = "missing.ps";
         s.source = s.dir + "/missing.ps";
     },
     1, kInputOnly, "zelk: PATH: No such file or directory", false},
    {"a path of 4000 characters",
     [](Scene& s, Plain plain, Big) {
         std::string deep = s.dir;
         while (deep.size() < 3990) {
             deep += "/" + std::string(200, 'd');
         }
         fs::create_directories(deep);
         s.dir = deep;  // the log goes beside the source
         Write(s, "run.ps", plain);
     },
     0, kSuccess, "", true},
    {"a name with spaces", [](Scene& s, Plain plain, Big) { Write(s, "run 1 of May.ps", plain); },
     0, kSuccess, "", true},
    // A name is the system's bytes, whatever they are.
    {"a UTF-8 name", [](Scene& s, Plain plain, Big) { Write(s, "quartz-\xCE\xB1.ps", plain); }, 0,
     kSuccess, "", true},
    {"a name with a leading dash, after --",
     [](Scene& s, Plain plain, Big) {
         Write(s, "-run.ps", plain);
         s.args = {"--", s.source};
     },
     0, kSuccess, "", true},
    {"a name with a leading dash, alone: options",
     [](Scene& s, Plain plain, Big) {
         Write(s, "-run.ps", plain);
         s.args = {"-run.ps"};
     },
     2, kNoLog, "zelk: unknown option '-r'", false},
    {"coordinates up to the 32-bit limit",
     [](Scene& s, Plain plain, Big) {
         Write(s, "high.ps", Shifted(plain, 2147483646LL - 11000, 2147483646LL - 9000));
     },
     0, kSuccess, "", true},
    {"coordinates down to the 32-bit limit",
     [](Scene& s, Plain plain, Big) {
         Write(s, "low.ps", Shifted(plain, -2147483647LL + 100, -2147483647LL + 100));
     },
     0, kSuccess, "", true},
    {"a power of ten of X10E400",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e400.ps", Replaced(plain, "(X10E3) s", "(X10E400) s"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    {"a power of ten of X10E-400",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e-400.ps", Replaced(plain, "(X10E3) s", "(X10E-400) s"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    // Values at the edge of what a double holds.
    // The plain plot's Y labels print -2 to 12 under X10E3, and its drawing reaches from -4.1 to
    // 12.3 of them.
    {"a Y power of ten of X10E300",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e300.ps", Replaced(plain, "(X10E3) s", "(X10E300) s"));
     },
     0, kSuccess, "", false, 297},
    // Values near 1e306 times thousands of device units: beyond a double in the map's
    // products, not in its results.
    {"a Y power of ten of X10E305",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e305.ps", Replaced(plain, "(X10E3) s", "(X10E305) s"));
     },
     0, kSuccess, "", false, 302},
    {"a Y power of ten of X10E307, the largest whose labels a double holds",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e307.ps", Replaced(plain, "(X10E3) s", "(X10E307) s"));
     },
     0, kSuccess, "", false, 304},
    {"a Y power of ten of X10E308: labels beyond a double",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e308.ps", Replaced(plain, "(X10E3) s", "(X10E308) s"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    // The title raised from 12.3 to 18.1 of the labels: above 1.8e308, while the frame still
    // covers enough of the drawing to be found.
    {"a Y power of ten of X10E307 and a title where the values pass a double",
     [](Scene& s, Plain plain, Big) {
         const std::string e307 = Replaced(plain, "(X10E3) s", "(X10E307) s");
         Write(s, "past.ps", Replaced(e307, "n 1400 7644 m\n", "n 1400 10100 m\n"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    {"a power-of-ten label whose exponent is not a number",
     [](Scene& s, Plain plain, Big) {
         Write(s, "nan.ps", Replaced(plain, "(X10E3) s", "(X10\\u NaN ) s"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    {"a power-of-ten label whose exponent is beyond 32 bits",
     [](Scene& s, Plain plain, Big) {
         Write(s, "e-huge.ps", Replaced(plain, "(X10E3) s", "(X10\\u 99999999999 ) s"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    // -0 becomes the smallest X label, at the tick of 40: a line through it and 70 would move
    // every X.
    {"an X tick label that disagrees with the others",
     [](Scene& s, Plain plain, Big) {
         Write(s, "minus0.ps", Replaced(plain, "\n(40) s\n", "\n(-0) s\n"));
     },
     1, kNoCalibration, "zelk: PATH: File format is not compatible. - Ng", false},
    {"a full disk where the table goes",
     [](Scene& s, Plain plain, Big) {
         AfterPlain(s, plain, "full");
         s.skipped = PrivateMount(s.dir + "/full", 64 * 1024, [&] {
             WriteFileBytes(s.source, plain);
             FillUp(s.dir + "/full");
         });
     },
     1, kOutputError,
     "zelk: PATH: Error with output file. (cannot write DIR/full/run.txt: No space left on device)",
     false},
    {"a full disk where the temporary files go, for a plot too large for memory",
     [](Scene& s, Plain, Big) {
         s.name = "large.ps";
         s.source = s.dir + "/large.ps";
         WriteLargePlot(s.source);
         s.skipped = PrivateMount(s.tmpdir, 64 * 1024, [&] { FillUp(s.tmpdir); });
     },
     1, "Error with Source file.", "zelk: PATH: Error with Source file.", false},
    // Its curves stay in memory: it needs no temporary file.
    {"a full disk where the temporary files go, for a small plot",
     [](Scene& s, Plain plain, Big) {
         Write(s, "run.ps", plain);
         s.skipped = PrivateMount(s.tmpdir, 64 * 1024, [&] { FillUp(s.tmpdir); });
     },
     0, kSuccess, "", true},
    {"a read-only directory where the table goes",
     [](Scene& s, Plain plain, Big) {
         AfterPlain(s, plain, "ro");
         s.skipped = ReadOnlyDirectory(s.dir + "/ro", [&] { WriteFileBytes(s.source, plain); });
     },
     1, kOutputError, kReadOnlyError.c_str(), false},

    // Sources that change while they are read, a source too large to address, and a table
    // that another batch holds. The changes come through the test build, between two reads.
    {"a source cut short between two of its reads",
     [](Scene& s, Plain, Big) {
         s.name = "cut.ps";
         s.source = s.dir + "/cut.ps";
         WriteLargePlot(s.source);
         ASSERT_GT(fs::file_size(s.source), 100000u) << "read in one piece";
         s.held = {"ZELK_HOLD_AT=read", "ZELK_HOLD_SOURCE=cut.ps", "ZELK_TRUNCATE_TO=60000"};
         s.changesSource = true;
     },
     1, kSourceError, "zelk: PATH: Error with Source file. (it changed while it was read)", false},
    {"a source that grows between two of its reads",
     [](Scene& s, Plain, Big) {
         s.name = "grown.ps";
         s.source = s.dir + "/grown.ps";
         WriteLargePlot(s.source);
         s.held = {"ZELK_HOLD_AT=read", "ZELK_HOLD_SOURCE=grown.ps", "ZELK_TRUNCATE_TO=4000000"};
         s.changesSource = true;
     },
     1, kSourceError, "zelk: PATH: Error with Source file. (it changed while it was read)", false},
    {"a source over 2 GiB",
     [](Scene& s, Plain plain, Big) {
         Write(s, "huge.ps", plain);
         fs::resize_file(s.source, 1ull << 31);  // sparse: no disk taken
     },
     1, kSourceError, "zelk: PATH: Error with Source file. (larger than 2 GiB)", false},
    {"a table that another batch is writing",
     [](Scene& s, Plain plain, Big) {
         Write(s, "held.ps", plain);
         s.lockedFd = open((s.dir + "/held.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         ASSERT_GE(s.lockedFd, 0);
         ASSERT_EQ(flock(s.lockedFd, LOCK_EX | LOCK_NB), 0);
     },
     1, kOutputError,
     "zelk: PATH: Error with output file. (the table is being written by another batch)", false},

    // ---- links under an output's name; a standard output that cannot be written ----
    {"log.txt, a symbolic link to the source", LogIsTheSource<SYMBOLIC>, 1, kLogRefused,
     "zelk: cannot write the batch log DIR/log.txt: it is one of the files to convert", true},
    {"log.txt, a hard link to the source", LogIsTheSource<HARD>, 1, kLogRefused,
     "zelk: cannot write the batch log DIR/log.txt: it is one of the files to convert", true},
    {"--log, a symbolic link to the source", LogOptionIsTheSource<SYMBOLIC>, 1, kLogRefused,
     "zelk: cannot write the batch log DIR/logs/batch.log: it is one of the files to convert",
     true},
    {"--log, a hard link to the source", LogOptionIsTheSource<HARD>, 1, kLogRefused,
     "zelk: cannot write the batch log DIR/logs/batch.log: it is one of the files to convert",
     true},
    {"log.txt, a symbolic link to a file not converted", LogIsAnotherFile<SYMBOLIC>, 0, kSuccess,
     "", true},
    {"log.txt, a hard link to a file not converted", LogIsAnotherFile<HARD>, 0, kSuccess, "", true},
    // Nothing is made where the link points.
    {"log.txt, a symbolic link to no file",
     [](Scene& s, Plain plain, Big) {
         Write(s, "plain.ps", plain);
         LinkName(s, SYMBOLIC, "made.txt", "log.txt");
     },
     0, kSuccess, "", true},
    {"a table's name, a symbolic link to another source",
     [](Scene& s, Plain plain, Big) { OutputIsAnotherSource<SYMBOLIC>(s, plain, "", "txt"); }, 1,
     kSuccess, kOtherTableRefused, true},
    {"a table's name, a hard link to another source",
     [](Scene& s, Plain plain, Big) { OutputIsAnotherSource<HARD>(s, plain, "", "txt"); }, 1,
     kSuccess, kOtherTableRefused, true},
    {"a CSV table's name, a symbolic link to another source",
     [](Scene& s, Plain plain, Big) {
         OutputIsAnotherSource<SYMBOLIC>(s, plain, "--csv", "csv");
         s.made = {"plain.csv"};
     },
     1, kSuccess, kOtherTableRefused, false},
    {"a picture's name, a hard link to another source",
     [](Scene& s, Plain plain, Big) {
         OutputIsAnotherSource<HARD>(s, plain, "--svg", "svg");
         s.made = {"plain.svg", "other.txt"};
     },
     1, kSuccess,
     "zelk: DIR/other.ps: the picture was not drawn: it would replace DIR/plain.ps, a file of "
     "this batch",
     true},
    // The table replaces the link; the file it led to stays.
    {"a table's name, a symbolic link to a file not converted",
     [](Scene& s, Plain plain, Big) {
         Write(s, "plain.ps", plain);
         LinkName(s, SYMBOLIC, Notes(s), "plain.txt");
     },
     0, kSuccess, "", true},
    {"a standard output that cannot be written",
     [](Scene& s, Plain plain, Big) {
         Write(s, "plain.ps", plain);
         s.out = "/dev/full";
         s.quiet = false;
     },
     1, kSuccess, "zelk: write error: No space left on device", true},

    // ---- pages: a "%%Page:" line with nothing drawn after it begins no page, and what a
    // batch holds does not grow with the pages of its sources.
    // A source with structuring comments that ends in a page line says it was cut short, so
    // the page lines at the end come in the next row, a source without them.
    {"a million page lines in a row between two with a plot",
     [](Scene& s, Plain plain, Big) {
         const std::size_t pageLine = plain.find("%%Page:");
         const std::string page = plain.substr(pageLine);  // the page without the prolog
         s.name = "pages.ps (page 2 of 2)";
         s.source = s.dir + "/pages.ps";
         WriteRuns(s.source, {{plain, 1}, {"%%Page: 2 2\n", 1000000}, {page, 1}});
         s.pageTables = {"pages_page1.txt", "pages_page2.txt"};
         s.mostKiB = kMostKiBForPages;
     },
     0, kSuccess, "", false},
    {"pages of one drawing record each, page lines in a row and at the end",
     [](Scene& s, Plain, Big) {
         s.name = kDrawnName;
         s.source = s.dir + "/drawn.ps";
         WriteRuns(s.source, {{"%%Page: 1 1\nst\n", kDrawnPages / 2},
                              {"%%Page: 2 2\n", 2},
                              {"%%Page: 3 3\nst\n", kDrawnPages / 2},
                              {"%%Page: 4 4\n", 1}});
         s.mostKiB = kMostKiBForPages;
     },
     1, kNotAPlot, kDrawnError.c_str(), false},
};

// The inputs too big to make per row, made once in TMPDIR.
class BigInputs {
public:
    explicit BigInputs(const std::string& plain) {
        WriteRepeated(dir.file("line.ps"), "x", 200u * 1000 * 1000, "\n");
        WriteRepeated(dir.file("blank.ps"), "\n", 3u * 1000 * 1000, plain);
        WriteRepeated(dir.file("tokens.ps"), "1 ", 1000u * 1000, "l\n");
    }
    const std::string& path() const { return dir.path(); }

private:
    TempDir dir;
};

// The cells of a table's rows, the header first, each cell as written.
std::vector<std::vector<std::string>> Cells(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::size_t from = 0;
    for (std::size_t end; (end = table.find("\r\n", from)) != std::string::npos; from = end + 2) {
        std::vector<std::string> row;
        const std::string line = table.substr(from, end - from);
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
            row.push_back(line.substr(at, tab - at));
        }
        row.push_back(line.substr(at));
        rows.push_back(row);
    }
    return rows;
}

// `got` is the table `plain` with every Y value 10^powers times larger, up to the six digits of
// the tables. The X column and the numbered marks (AUX: the numbers printed at the marks,
// neither mapped nor scaled) stay as they are written.
void ExpectYValuesRaised(const std::string& got, const std::string& plain, int powers) {
    const std::vector<std::vector<std::string>> g = Cells(got), p = Cells(plain);
    ASSERT_EQ(g.size(), p.size()) << got;
    ASSERT_FALSE(p.empty());
    const std::vector<std::string>& header = p[0];
    auto scaled = [&](std::size_t r, std::size_t c) {
        return r > 0 && c > 0 && !p[r][c].empty() && header[c].compare(0, 3, "AUX") != 0;
    };
    double largest = 0;  // the tolerance: the sixth digit of the largest Y
    for (std::size_t r = 0; r < p.size(); ++r) {
        for (std::size_t c = 0; c < p[r].size(); ++c) {
            if (scaled(r, c)) {
                largest = std::max(largest, std::fabs(std::strtod(p[r][c].c_str(), nullptr)));
            }
        }
    }
    const double factor = std::pow(10.0, powers);
    for (std::size_t r = 0; r < p.size(); ++r) {
        ASSERT_EQ(g[r].size(), p[r].size()) << "row " << r;
        for (std::size_t c = 0; c < p[r].size(); ++c) {
            if (!scaled(r, c)) {
                EXPECT_EQ(g[r][c], p[r][c]) << "row " << r << " column " << c;
                continue;
            }
            const double want = std::strtod(p[r][c].c_str(), nullptr) * factor;
            EXPECT_NEAR(std::strtod(g[r][c].c_str(), nullptr), want, 1e-5 * largest * factor)
                << "row " << r << " column " << c << ": " << g[r][c] << " for " << p[r][c];
        }
    }
}

std::string TableName(const std::string& source) {
    const std::size_t dot = source.rfind('.');
    return source.substr(0, dot) + ".txt";
}

TEST(HostileInputs, EachEndsAsItShouldAndLeavesNothingBehind) {
    const std::string plain = PlainPlot();
    const BigInputs big(plain);
    std::string plainTable;
    int n = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        TempDir io;
        Scene s;
        s.dir = io.file("row" + std::to_string(n++));
        s.tmpdir = io.file("tmp");
        fs::create_directory(s.dir);
        fs::create_directory(s.tmpdir);
        row.make(s, plain, big.path());
        if (!s.skipped.empty()) {
            std::cout << "row skipped, " << row.what << ": " << s.skipped << std::endl;
            Release(s.dir + "/full");
            Release(s.dir + "/ro");
            Release(s.tmpdir);
            continue;
        }
        const std::string sourceDir = fs::path(s.source).parent_path().string();
        const std::set<std::string> before = NamesIn(sourceDir);
        const uint64_t fingerprint = Fingerprint(s.source);
        const std::set<std::string> tmpBefore = NamesIn(s.tmpdir);

        std::vector<uint64_t> untouched;
        for (const std::string& file : s.untouched) {
            untouched.push_back(Fingerprint(file));
        }

        const Outcome run = RunZelk(s.args.empty() ? std::vector<std::string>{s.source} : s.args,
                                    s.tmpdir, io.file("stderr"), s.out, s.quiet, s.held);
        if (s.lockedFd >= 0) {
            close(s.lockedFd);
        }

        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
                  Replaced(Replaced(row.err, "PATH", s.source), "DIR", s.dir));
        const std::string log = ReadFileBytes(s.dir + "/log.txt");
        const std::vector<std::string> block = BlockLines(log, s.name);
        if (row.line == kNoLog) {
            EXPECT_FALSE(FileExists(s.dir + "/log.txt"));
        } else if (row.line == kLogRefused) {
            EXPECT_EQ(log.find("DIRECTORY: "), std::string::npos) << log;  // none was written
        } else if (row.line == kInputOnly) {
            EXPECT_NE(log.find("INPUT : " + s.name + "\r\n"), std::string::npos) << log;
            EXPECT_TRUE(block.empty()) << log;
        } else if (block.empty()) {
            ADD_FAILURE() << "no block of " << s.name << " in the log:\n" << log;
        } else {
            EXPECT_EQ(block.back(), row.line) << log;
        }

        if (!s.changesSource) {
            EXPECT_EQ(Fingerprint(s.source), fingerprint) << "the source changed";
        }
        for (std::size_t i = 0; i < untouched.size(); ++i) {
            EXPECT_EQ(Fingerprint(s.untouched[i]), untouched[i]) << s.untouched[i] << " changed";
        }
        EXPECT_EQ(NamesIn(s.tmpdir), tmpBefore) << "files were left in TMPDIR";
        std::set<std::string> expected = before;
        const std::string table = TableName(s.source);
        if (row.sameTable) {
            expected.insert(fs::path(table).filename().string());
            const std::string got = ReadFileBytes(table);
            if (plainTable.empty()) {
                plainTable = got;
                EXPECT_FALSE(got.empty());
            }
            EXPECT_EQ(got, plainTable);
        } else if (row.yPowersUp != 0) {
            expected.insert(fs::path(table).filename().string());
            ASSERT_FALSE(plainTable.empty()) << "the plain plot's row comes first";
            ExpectYValuesRaised(ReadFileBytes(table), plainTable, row.yPowersUp);
        }
        for (const std::string& name : s.pageTables) {
            expected.insert(name);
            EXPECT_EQ(ReadFileBytes(sourceDir + "/" + name), plainTable) << name;
        }
        if (sourceDir == s.dir && row.line != kNoLog && row.line != kLogRefused) {
            expected.insert("log.txt");
        }
        expected.insert(s.made.begin(), s.made.end());
        if (s.mostKiB > 0 && kPeakMeasured) {
            EXPECT_LT(run.peakKiB, s.mostKiB) << "the most memory held at once, in KiB";
        }
        EXPECT_EQ(NamesIn(sourceDir), expected) << "no partial table, nothing else left";
        Release(sourceDir);
        Release(s.tmpdir);
    }
}

}  // namespace
