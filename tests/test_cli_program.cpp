// The terminal program end to end: build/zelk run as a user runs it, its exit status, its log
// and tables, a terminal's progress line, and Ctrl-C during a batch.
#include <gtest/gtest.h>

#include <fcntl.h>     // open, O_*
#include <signal.h>    // kill, SIGINT
#include <stdlib.h>    // posix_openpt, grantpt, unlockpt, ptsname, setenv
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, execv, dup2, chdir, read

#include <algorithm>  // count
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log_text.h"
#include "common/testing.h"
#include "output/file_camp.h"  // FORMAT_XYYY, FORMAT_XYXY
#include "extract/extractor.h"
#include "support/text_stream.h"
#include "tools/examples.h"  // WriteLargePlot
#include "tools/plot.h"

namespace fs = std::filesystem;

namespace {

const std::string kZelk = std::string(ZELK_BINARY_DIR) + "/zelk";
const std::string kUsage = "usage: zelk [-f xyyy|xyxy] [-q] [--beep] FILE...\n";

struct Outcome {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> args;
    std::string cwd = {};     // empty: the test's own
    std::string tmpdir = {};  // TMPDIR of the program; empty: the test's own
    int errFd = -1;           // standard error goes here when given, else into a file
};

// Starts build/zelk with its standard output (and error) sent to files in `io`.
pid_t Start(const Launch& launch, const TempDir& io) {
    const std::string outPath = io.file("stdout"), errPath = io.file("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = launch.errFd >= 0
                            ? launch.errFd
                            : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
            _exit(99);
        }
        if (!launch.tmpdir.empty()) {
            setenv("TMPDIR", launch.tmpdir.c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(kZelk.c_str())};
        for (const std::string& a : launch.args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(kZelk.c_str(), argv.data());
        _exit(98);
    }
    return pid;
}

Outcome Finish(pid_t pid, const TempDir& io) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, ReadFileBytes(io.file("stdout")), ReadFileBytes(io.file("stderr"))};
}

Outcome Zelk(const Launch& launch) {
    TempDir io;
    return Finish(Start(launch, io), io);
}

// ---- fixtures --------------------------------------------------------------------------------

// Two phases: crosses, a calculated and a difference curve, two rows of reflection ticks.
void WriteTwoPhasePlot(const std::string& path) {
    gsasplot::Options options;
    options.x = {5.0, 65.0, 0};
    options.y = {-1000.0, 6000.0, 3};
    gsasplot::Plot plot(options);
    std::vector<gsasplot::Point> observed, calculated, difference;
    for (int i = 0; i < 40; ++i) {
        const double x = 8.0 + 1.25 * i;
        const double y = 2500.0 + 1500.0 * ((i * 37) % 11) / 10.0;
        observed.push_back({x, y + 80.0});
        calculated.push_back({x, y});
        difference.push_back({x, -500.0 + 20.0 * (i % 4)});
    }
    plot.add_crosses(observed);
    plot.add_curve(calculated);
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    plot.add_reflections({12.5, 20.25, 33.0}, -150.0, "Phase A");
    plot.add_reflections({15.75, 41.5}, -300.0, "Phase B");
    ASSERT_TRUE(plot.write(path)) << plot.error();
}

// The category lines of the two-phase plot's block.
const std::string kTwoPhaseCounts =
    "* Experimental( 1 )\r\n"
    "* Theoretical curve( 1 )\r\n"
    "* Difference curve( 1 )\r\n"
    "* Reflection( 2 )\r\n";

// The table the converter itself writes for a source in a layout, beside a copy of it.
std::string TableOf(const std::string& source, int32_t format) {
    TempDir scratch;
    const std::string copy = scratch.file("ref.ps");
    WriteFileBytes(copy, ReadFileBytes(source));
    TextStream log;
    oExtractor converter(copy.c_str(), nullptr, format);
    EXPECT_EQ(converter.Convert(nullptr, log), 1);
    return ReadFileBytes(scratch.file("ref.txt"));
}

class ZelkProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(tmp.path()).string() + "/";
        temp = root + "temp";
        fs::create_directories(temp);
        WriteTwoPhasePlot(root + "a.ps");
        ASSERT_TRUE(gsasplot::WriteNotAPlot(root + "text.ps"));
    }
    std::string Copy(const std::string& name) {
        fs::create_directories(fs::path(root + name).parent_path());
        WriteFileBytes(root + name, ReadFileBytes(root + "a.ps"));
        return root + name;
    }

    // Four copies of a large plot; their conversions take long enough to be interrupted.
    std::vector<std::string> LargeBatch() {
        std::string error;
        EXPECT_TRUE(gsasplot::WriteLargePlot(root + "big0.ps", 150000, error)) << error;
        std::vector<std::string> files{root + "big0.ps"};
        for (int i = 1; i < 4; ++i) {
            files.push_back(root + "big" + std::to_string(i) + ".ps");
            fs::copy_file(files[0], files.back());
        }
        return files;
    }
    bool HoldsCurveFiles() const {
        for (const auto& entry : fs::directory_iterator(temp)) {
            if (entry.path().filename().string().rfind("xy", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    TempDir tmp;
    std::string root;  // with its trailing separator
    std::string temp;  // the program's TMPDIR, where its curve files go
};

// Whether a signal sent to the process still waits to be taken by one of its threads, from
// the process-wide pending set of /proc (Linux); -1 where there is no such file.
int SignalPending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 7, "ShdPnd:") == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return -1;
}

}  // namespace

TEST_F(ZelkProgram, ExitStatusesAndUsageErrors) {
    const std::string& usage = kUsage;
    struct Case {
        const char* situation;
        std::vector<std::string> args;
        int status;
        std::string err;  // standard error, whole; "*" where it is not looked at
    };
    const Case cases[] = {
        {"no file", {}, 2, "zelk: no file given\n" + usage},
        {"only options", {"-q", "--beep"}, 2, "zelk: no file given\n" + usage},
        {"unknown option", {"-x", root + "a.ps"}, 2, "zelk: unknown option '-x'\n" + usage},
        {"unknown long option",
         {"--fast", root + "a.ps"},
         2,
         "zelk: unknown option '--fast'\n" + usage},
        {"bad -f value",
         {"-f", "xy", root + "a.ps"},
         2,
         "zelk: unknown format 'xy': use xyyy or xyxy\n" + usage},
        {"bad --format= value",
         {"--format=XYXY", root + "a.ps"},
         2,
         "zelk: unknown format 'XYXY': use xyyy or xyxy\n" + usage},
        {"-f without its value",
         {"-f"},
         2,
         "zelk: option -f needs a value: xyyy or xyxy\n" + usage},
        {"every file converted", {"-q", root + "a.ps"}, 0, "*"},
        {"one file failed", {"-q", root + "a.ps", root + "text.ps"}, 1, "*"},
        {"a missing file", {"-q", root + "missing.ps"}, 1, "*"},
        {"a name after --", {"-q", "--", root + "a.ps"}, 0, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        const Outcome run = Zelk({c.args});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.err != "*") {
            EXPECT_EQ(run.err, c.err);
        }
    }
    EXPECT_FALSE(FileExists(root + "-x.txt"));  // a usage error converts nothing
}

TEST_F(ZelkProgram, HelpAndVersionGoToStandardOutput) {
    const Outcome version = Zelk({{"--version"}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zelk " ZELK_VERSION "\n");
    EXPECT_EQ(Zelk({{"-V"}}).out, "zelk " ZELK_VERSION "\n");

    const Outcome help = Zelk({{"-h"}});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, kUsage.size()), kUsage);
    EXPECT_NE(help.out.find("130"), std::string::npos);
    EXPECT_EQ(Zelk({{"--help", "-x"}}).out, help.out);  // help wins over what follows
}

TEST_F(ZelkProgram, MixedBatchWritesTheLogByteForByteAndPrintsIt) {
    const std::string b = Copy("sub/b.ps");
    const Outcome run = Zelk({{root + "a.ps", root + "text.ps", root + "missing.ps", b}});

    const std::string log = LogHead(root) + SuccessBlock("a", kTwoPhaseCounts) +
                            InputLine("text.ps") + kNotAPlotLine + InputLine("missing.ps") +
                            SuccessBlock("b", kTwoPhaseCounts) + kLogRules +
                            "2 out of 4 (50%) Successfully Converted.\r\n\r\n";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileBytes(root + "log.txt"), log);
    EXPECT_EQ(run.out, log);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);  // no progress line off a terminal
    EXPECT_EQ(run.err.find('\a'), std::string::npos);  // silent tones
    EXPECT_EQ(ReadFileBytes(root + "a.txt"), TableOf(root + "a.ps", FORMAT_XYYY));
    EXPECT_EQ(ReadFileBytes(root + "sub/b.txt"), TableOf(root + "a.ps", FORMAT_XYYY));
    EXPECT_FALSE(FileExists(root + "text.txt"));
    EXPECT_FALSE(FileExists(root + "missing.txt"));
    EXPECT_FALSE(FileExists(root + "sub/log.txt"));  // the log goes beside the first file only
}

TEST_F(ZelkProgram, FormatOptionChoosesTheTableLayout) {
    const std::string xyyy = TableOf(root + "a.ps", FORMAT_XYYY);
    const std::string xyxy = TableOf(root + "a.ps", FORMAT_XYXY);
    ASSERT_NE(xyyy, xyxy);
    struct Case {
        std::vector<std::string> options;
        const std::string* table;
    };
    const Case cases[] = {
        {{}, &xyyy},
        {{"-f", "xyyy"}, &xyyy},
        {{"-f", "xyxy"}, &xyxy},
        {{"-fxyxy"}, &xyxy},
        {{"--format=xyxy"}, &xyxy},
        {{"--format", "xyxy"}, &xyxy},
        {{"-f", "xyxy", "-f", "xyyy"}, &xyyy},  // the last one counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back("-q");
        args.push_back(root + "a.ps");
        EXPECT_EQ(Zelk({args}).status, 0);
        EXPECT_EQ(ReadFileBytes(root + "a.txt"), *c.table);
    }
}

TEST_F(ZelkProgram, RelativePathsAreMadeAbsoluteWithoutResolvingLinks) {
    Copy("real/c.ps");
    fs::create_directories(root + "work");
    fs::create_directory_symlink(root + "real", root + "work/link");
    struct Case {
        std::string arg;        // relative to root + "work"
        std::string directory;  // the log's DIRECTORY line
        std::string name;
        std::string table;  // where the table must appear
    };
    const Case cases[] = {
        {"../a.ps", root, "a.ps", root + "a.txt"},
        {".//./../sub/../a.ps", root, "a.ps", root + "a.txt"},
        {"link/c.ps", root + "work/link/", "c.ps", root + "real/c.txt"},
        {"link/../link/c.ps", root + "work/link/", "c.ps", root + "real/c.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        fs::remove(c.table);
        const Outcome run = Zelk({{c.arg}, root + "work"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), "DIRECTORY: " + c.directory);
        EXPECT_NE(run.out.find("INPUT : " + c.name + "\r\n"), std::string::npos);
        EXPECT_TRUE(FileExists(c.table));
    }
}

TEST_F(ZelkProgram, QuietPrintsNothingAndBeepRingsOncePerTune) {
    const Outcome quiet = Zelk({{"-q", root + "a.ps", root + "text.ps"}});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(ReadFileBytes(root + "log.txt").find("1 out of 2 (50%)"), std::string::npos);

    const Outcome beep = Zelk({{"--beep", "--quiet", root + "a.ps", root + "text.ps"}});
    EXPECT_EQ(beep.status, 1);
    EXPECT_EQ(std::count(beep.err.begin(), beep.err.end(), '\a'), 2);
}

TEST_F(ZelkProgram, OnATerminalTheBarsAreDrawnAndErased) {
    struct Case {
        std::vector<std::string> files;
        bool overall;
    };
    const Case cases[] = {{{root + "a.ps"}, false},
                          {{root + "a.ps", Copy("b.ps"), root + "text.ps"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.size());
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        TempDir io;
        Launch launch{c.files};
        launch.errFd = slave;
        const pid_t pid = Start(launch, io);
        close(slave);
        std::string drawn;
        char chunk[4096];
        for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) {
            drawn.append(chunk, static_cast<std::size_t>(n));  // ends with EIO once it exits
        }
        close(master);
        const Outcome run = Finish(pid, io);
        EXPECT_EQ(run.status, c.files.size() == 1 ? 0 : 1);

        EXPECT_NE(drawn.find("file [####################] 100%  Ctrl-C aborts"), std::string::npos);
        if (c.overall) {
            EXPECT_NE(drawn.find("\rbatch [#############.......]  66%  file ["), std::string::npos);
        } else {
            EXPECT_EQ(drawn.find("batch ["), std::string::npos);
        }
        // The last thing written is the line blanked out, the cursor back at its start.
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.back(), '\r');
        const std::size_t blankStart = drawn.rfind('\r', drawn.size() - 2) + 1;
        const std::string blank = drawn.substr(blankStart, drawn.size() - 1 - blankStart);
        EXPECT_EQ(blank, std::string(blank.size(), ' '));
        EXPECT_GT(blank.size(), 40u);
        EXPECT_EQ(run.out, ReadFileBytes(root + "log.txt"));  // the log is not on the terminal
    }
}

TEST_F(ZelkProgram, CtrlCDuringALargeBatchAbortsCleanly) {
    const std::vector<std::string> files = LargeBatch();
    TempDir io;
    const pid_t pid = Start({files, "", temp}, io);
    // Waits for the first table, for its curve files to go, and for the second file's first
    // curve file: the second conversion is then in its passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int phase = 0;
    while (phase < 3 && std::chrono::steady_clock::now() < deadline) {
        if (phase == 0 ? FileExists(root + "big0.txt") : HoldsCurveFiles() == (phase == 2)) {
            ++phase;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_EQ(phase, 3);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const Outcome run = Finish(pid, io);

    EXPECT_EQ(run.status, 130);
    const std::string log = ReadFileBytes(root + "log.txt");
    const std::string tail = kLogRules + kAbortLine;
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(run.out, log);
    EXPECT_TRUE(fs::is_empty(temp));  // no curve file outlives the abort

    // The first file converted whole; the second stopped with its INPUT line and no table;
    // the others never started.
    EXPECT_NE(log.find("OUTPUT: big0.txt"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(root + "big0.txt"), TableOf(files[0], FORMAT_XYYY));
    EXPECT_NE(log.find("INPUT : big1.ps"), std::string::npos);
    EXPECT_EQ(log.find("OUTPUT: big1.txt"), std::string::npos);
    EXPECT_FALSE(FileExists(root + "big1.txt"));
    for (const char* name : {"big2", "big3"}) {
        EXPECT_EQ(log.find(std::string("INPUT : ") + name), std::string::npos);
        EXPECT_FALSE(FileExists(root + name + ".txt"));
    }
}

TEST_F(ZelkProgram, ASecondCtrlCEndsTheProgramAtOnce) {
    const std::vector<std::string> files = LargeBatch();
    TempDir io;
    const pid_t pid = Start({files, "", temp}, io);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!HoldsCurveFiles() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(HoldsCurveFiles());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    // Two presses that arrive together are one signal: the second is sent once the first
    // has been taken, while the first file still runs towards its next abort check.
    int pending = 1;
    while ((pending = SignalPending(pid, SIGINT)) == 1) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (pending < 0) {
        kill(pid, SIGKILL);
        Finish(pid, io);
        GTEST_SKIP() << "no /proc to see when the first Ctrl-C has been taken";
    }
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const Outcome run = Finish(pid, io);

    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.out, "");  // ended before the log was finished and shown
    EXPECT_EQ(ReadFileBytes(root + "log.txt").find("aborted by the user"), std::string::npos);
}
