// The terminal program end to end: build/zelk run as a user runs it, its exit status, its log
// and tables, what it says went wrong, a terminal's screen, the log's lock, and every ending.
#include <gtest/gtest.h>

#include <fcntl.h>      // open, O_*
#include <signal.h>     // kill, SIGINT
#include <pty.h>        // openpty
#include <sys/ioctl.h>  // winsize
#include <stdlib.h>     // setenv, unsetenv
#include <sys/stat.h>   // mkfifo, chmod
#include <sys/wait.h>   // waitpid
#include <unistd.h>     // fork, execv, dup2, chdir, read

#include <algorithm>  // count
#include <chrono>
#include <cstring>  // strdup
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/options.h"  // CliUsage, CliTryHelp
#include "common/held_program.h"
#include "common/log_text.h"
#include "common/plot_kit.h"
#include "common/spawn.h"  // OrdinaryUserPrefix: modes that bind
#include "common/testing.h"
#include "extract/converter.h"
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY, FORMAT_UNSCALE
#include "support/sync.h"          // my_ProcessorCount
#include "support/text_stream.h"
#include "tools/examples.h"  // WriteLargePlot
#include "tools/plot.h"
#include "tools/scaled_plot.h"

namespace fs = std::filesystem;

namespace {

const std::string kZelk = std::string(ZELK_BINARY_DIR) + "/zelk";
// The fatal errors' test build: its private heap fails once a conversion's passes begin.
const std::string kZelkFatal = std::string(ZELK_BINARY_DIR) + "/zelk_fatal";
const std::string kUsage = CliUsage();
// What a usage error ends with: the synopsis and where to read more.
const std::string kUsageEnd = kUsage + CliTryHelp();

struct Outcome {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> args;
    std::string cwd = {};            // empty: the test's own
    std::string tmpdir = {};         // TMPDIR of the program; empty: the test's own
    int errFd = -1;                  // standard error goes here when given, else into a file
    int outFd = -1;                  // standard output likewise; kClosed: none at all
    std::string columns = {};        // COLUMNS of the program; empty: none
    HeldConversion* hold = nullptr;  // given: the test build, holding a conversion there
    std::string heapFailure = {};    // given: the fatal errors' test build, its heap failing so
    int meeting = 0;  // given: the test build, each conversion waiting in its passes for that many
    bool ordinaryUser = false;  // run as a user whom file modes bind (OrdinaryUserPrefix)
};

constexpr int kClosed = -2;  // Launch::outFd of a program started with standard output closed

// Starts build/zelk with its standard output (and error) sent to files in `io`.
pid_t Start(const Launch& launch, const TempDir& io) {
    const std::string outPath = io.file("stdout"), errPath = io.file("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = launch.outFd != -1
                            ? launch.outFd
                            : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = launch.errFd >= 0
                            ? launch.errFd
                            : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        if (launch.outFd == kClosed) {
            close(1);
        } else {
            dup2(out, 1);
        }
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
            _exit(99);
        }
        if (!launch.tmpdir.empty()) {
            setenv("TMPDIR", launch.tmpdir.c_str(), 1);
        }
        if (!launch.heapFailure.empty()) {
            setenv("ZELK_TEST_HEAP_FAILURE", launch.heapFailure.c_str(), 1);
        }
        if (launch.columns.empty()) {
            unsetenv("COLUMNS");
        } else {
            setenv("COLUMNS", launch.columns.c_str(), 1);
        }
        const std::string& program = launch.hold != nullptr || launch.meeting > 0 ? kZelkHeld
                                     : !launch.heapFailure.empty()                ? kZelkFatal
                                                                                  : kZelk;
        if (launch.hold != nullptr) {
            for (const std::string& variable : launch.hold->Environment()) {
                putenv(strdup(variable.c_str()));
            }
        }
        if (launch.meeting > 0) {
            setenv("ZELK_MEET_COUNT", std::to_string(launch.meeting).c_str(), 1);
        }
        std::vector<std::string> command =
            launch.ordinaryUser ? OrdinaryUserPrefix() : std::vector<std::string>{};
        command.push_back(program);
        command.insert(command.end(), launch.args.begin(), launch.args.end());
        std::vector<char*> argv;
        for (const std::string& a : command) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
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

// A run on a pseudo-terminal `columns` wide (0: one that tells no width) as standard error,
// and as standard output too when `outputToo`; what reached the terminal, as it reached it.
struct TerminalRun {
    Outcome run;
    std::string written;
};
TerminalRun OnPseudoTerminal(Launch launch, unsigned short columns, bool outputToo) {
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = columns;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    TempDir io;
    launch.errFd = slave;
    if (outputToo) {
        launch.outFd = slave;
    }
    const pid_t pid = Start(launch, io);
    close(slave);
    std::string written;
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) {
        written.append(chunk, static_cast<std::size_t>(n));  // ends with EIO once it exits
    }
    close(master);
    return {Finish(pid, io), written};
}

// ---- fixtures --------------------------------------------------------------------------------

// Two phases: crosses, a calculated and a difference curve, two rows of reflection ticks.
void WriteTwoPhasePlot(const std::string& path) {
    Refinement r;
    r.x = {5.0, 65.0, 0};
    r.y = {-1000.0, 6000.0, 3};
    for (int i = 0; i < 40; ++i) {
        const double x = 8.0 + 1.25 * i;
        const double y = 2500.0 + 1500.0 * ((i * 37) % 11) / 10.0;
        r.observed.push_back({x, y + 80.0});
        r.calculated.push_back({x, y});
        r.difference.push_back({x, -500.0 + 20.0 * (i % 4)});
    }
    r.phases = {{{12.5, 20.25, 33.0}, -150.0, "Phase A"}, {{15.75, 41.5}, -300.0, "Phase B"}};
    ASSERT_TRUE(WriteRefinement(r, path));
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
    Converter converter(copy.c_str(), nullptr, format);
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

    // Copies of a large plot (four unless fewer are asked for); their conversions take long
    // enough to be interrupted.
    std::vector<std::string> LargeBatch(int copies = 4) {
        std::string error;
        EXPECT_TRUE(gsasplot::WriteLargePlot(root + "big0.ps", 150000, error)) << error;
        std::vector<std::string> files{root + "big0.ps"};
        for (int i = 1; i < copies; ++i) {
            files.push_back(root + "big" + std::to_string(i) + ".ps");
            fs::copy_file(files[0], files.back());
        }
        return files;
    }
    // A batch of one source whose log cannot be written: the failure named, nothing printed
    // in the log's stead, the table written, quiet or not.
    void ExpectLogFailure(const std::string& source, const std::string& log,
                          const std::string& reason, bool ordinaryUser = false,
                          std::vector<std::string> options = {}) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(quiet ? "quiet" : "not quiet");
            std::vector<std::string> args = options;
            args.push_back(source);
            if (quiet) {
                args.insert(args.begin(), "-q");
            }
            Launch launch{args};
            launch.ordinaryUser = ordinaryUser;
            const Outcome run = Zelk(launch);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "zelk: cannot write the batch log " + log + ": " + reason + "\n");
            EXPECT_EQ(run.out, "");  // neither the log nor the viewer's words for a missing one
            const std::string table = source.substr(0, source.size() - 2) + "txt";
            EXPECT_EQ(ReadFileBytes(table), TableOf(root + "a.ps", FORMAT_XYYY));
        }
    }
    // What the program has made beside `sources` but the log: the tables, whatever their names.
    std::vector<std::string> MadeBeside(const std::vector<std::string>& sources) const {
        std::vector<std::string> made;
        for (const std::string& name : NamesIn(root)) {
            if (name != "log.txt" &&
                std::find(sources.begin(), sources.end(), name) == sources.end()) {
                made.push_back(name);
            }
        }
        return made;
    }
    // Each of `made` is a table of the large batch, byte for byte the one a clean run writes.
    void ExpectWholeTablesOnly(const std::vector<std::string>& made, const std::string& clean) {
        const std::vector<std::string> tables{"big0.txt", "big1.txt", "big2.txt", "big3.txt"};
        for (const std::string& name : made) {
            EXPECT_NE(std::find(tables.begin(), tables.end(), name), tables.end())
                << name << " left behind";
            EXPECT_TRUE(ReadFileBytes(root + name) == clean) << name << " is not whole";
        }
    }
    // A batch that ended by abort: its status, its log (returned) ending with the abort line
    // and printed, and no curve file left in its temporary directory.
    std::string ExpectAborted(const Outcome& run, int status) {
        EXPECT_EQ(run.status, status);
        const std::string log = ReadFileBytes(root + "log.txt");
        const std::string tail = kLogRules + kAbortLine;
        EXPECT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail);
        EXPECT_EQ(run.out, log);
        EXPECT_TRUE(fs::is_empty(temp));  // no curve file outlives the abort
        return log;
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

// Waits until `ready` holds, for two minutes at most; whether it held.
template <typename Ready>
bool WaitFor(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A terminal's screen as far as the program draws on it: a carriage return goes back to the
// start of the line, a line feed down one line, ESC [ K blanks the rest of the line, and a
// character written past the last column wraps onto the next line.
class Screen {
public:
    explicit Screen(std::size_t columns) : columns(columns), rows(1) {}

    void Feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r') {
                column = 0;
            } else if (c == '\n') {
                Down();
            } else if (bytes.compare(i, 3, "\x1b[K") == 0) {
                rows[row].resize(std::min(rows[row].size(), column));
                i += 2;
            } else if (c != '\a') {
                if (column == columns) {
                    Down();
                    column = 0;
                }
                std::string& line = rows[row];
                line.resize(std::max(line.size(), column + 1), ' ');
                line[column++] = c;
            }
        }
    }
    // The rows, each without its trailing blanks, and without the empty rows at the end.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const std::string& r : rows) {
            lines.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
        }
        while (!lines.empty() && lines.back().empty()) {
            lines.pop_back();
        }
        return lines;
    }

private:
    void Down() {
        if (++row == rows.size()) {
            rows.emplace_back();
        }
    }

    std::size_t columns;
    std::vector<std::string> rows;
    std::size_t row = 0;
    std::size_t column = 0;
};

// The bytes that reach a terminal from bytes a program writes: the terminal's line discipline
// turns each line feed into a carriage return and a line feed.
std::string OnTerminal(const std::string& written) {
    std::string bytes;
    for (const char c : written) {
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return bytes;
}

// What a screen `columns` wide shows of the bytes that reached it.
std::vector<std::string> Shown(const std::string& bytes, std::size_t columns) {
    Screen screen(columns);
    screen.Feed(bytes);
    return screen.Lines();
}

}  // namespace

TEST_F(ZelkProgram, ExitStatusesAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* error;  // a usage error's reason, which the usage follows; else null
    };
    const std::string a = root + "a.ps";
    const Case cases[] = {
        {{}, 2, "no file given"},
        {{"-q", "--beep"}, 2, "no file given"},
        {{"-x", a}, 2, "unknown option '-x'"},
        {{"-qxv", a}, 2, "unknown option '-x'"},  // one of combined options
        {{"--fast", a}, 2, "unknown option '--fast'"},
        {{"-f", "xy", a}, 2, "unknown format 'xy': use xyyy or xyxy"},
        {{"--format=XYZ", a}, 2, "unknown format 'XYZ': use xyyy or xyxy"},
        {{"-qfxy", a}, 2, "unknown format 'xy': use xyyy or xyxy"},
        {{"-f"}, 2, "option -f needs a value: xyyy or xyxy"},
        {{"-qf"}, 2, "option -f needs a value: xyyy or xyxy"},
        {{"--log"}, 2, "option --log needs a file name"},
        {{"--log=", a}, 2, "option --log needs a file name"},
        {{"--quiet=yes", a}, 2, "option --quiet takes no value"},
        {{"-j0", a}, 2, "invalid number of jobs '0': use 1 to 256"},
        {{"--jobs=two", a}, 2, "invalid number of jobs 'two': use 1 to 256"},
        {{"-qj"}, 2, "option -j needs a number"},
        {{"--csv=yes", a}, 2, "option --csv takes no value"},
        {{"-qj", "3", "--jobs=2", "--csv", "--svg", a}, 0, nullptr},
        {{"-q", a}, 0, nullptr},
        {{"-q", a, root + "text.ps"}, 1, nullptr},
        {{"-q", root + "missing.ps"}, 1, nullptr},
        {{"-q", "--", a}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = Zelk({c.args});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        if (c.error != nullptr) {
            EXPECT_EQ(run.err, "zelk: " + std::string(c.error) + "\n" + kUsageEnd);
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
    for (const char* told : {"--log=FILE", "--verbose", "130", "143", "129"}) {
        EXPECT_NE(help.out.find(told), std::string::npos) << told;
    }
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
        // Short options combine, the one that takes a value last.
        {{"-qf", "xyxy"}, &xyxy},
        {{"-qvf", "xyxy"}, &xyxy},
        {{"-qfxyxy"}, &xyxy},
        // Format names are taken in any case.
        {{"-fXYXY"}, &xyxy},
        {{"--format=XyXy"}, &xyxy},
        {{"--format", "XYYY"}, &xyyy},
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
        // One job: the file bar follows the one file in progress.
        std::vector<std::string> args{"-j1"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const TerminalRun terminal = OnPseudoTerminal({args}, 0, false);
        const Outcome& run = terminal.run;
        const std::string& drawn = terminal.written;
        EXPECT_EQ(run.status, c.files.size() == 1 ? 0 : 1);

        if (c.overall) {
            // The bars make room for the file's place and name on the batch bar.
            EXPECT_NE(drawn.find("\rbatch 1/3 a.ps [..............]   0%  file ["),
                      std::string::npos);
            EXPECT_NE(drawn.find("\rbatch 3/3 text.ps [#######.....]  66%  file ["),
                      std::string::npos);
        } else {
            EXPECT_NE(drawn.find("file [####################] 100%  Ctrl-C aborts"),
                      std::string::npos);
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
    // One job, so that the files are converted one after the other; Ctrl-C comes while the
    // second file is in its passes.
    std::vector<std::string> args{"-j1"};
    args.insert(args.end(), files.begin(), files.end());
    HeldConversion hold("passes", "big1.ps");
    const pid_t pid = Start({args, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const Outcome run = Finish(pid, io);

    const std::string log = ExpectAborted(run, 130);

    // The first file converted whole; the second stopped with its INPUT line and no table;
    // the others never started.
    EXPECT_NE(log.find("OUTPUT: big0.txt"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(root + "big0.txt"), TableOf(files[0], FORMAT_XYYY));
    // Its block is its INPUT line alone: a pass cut short by the abort is no failure.
    const std::string tail = InputLine("big1.ps") + kLogRules + kAbortLine;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail);
    EXPECT_FALSE(FileExists(root + "big1.txt"));
    for (const char* name : {"big2", "big3"}) {
        EXPECT_EQ(log.find(std::string("INPUT : ") + name), std::string::npos);
        EXPECT_FALSE(FileExists(root + name + ".txt"));
    }
}

// An abort under four jobs leaves on disk exactly the tables its log names: the tables of the
// files that finished while an earlier one was still converting wait under their temporary
// names, and go with the abort.
TEST_F(ZelkProgram, AnAbortUnderFourJobsLeavesOnlyTheTablesTheLogNames) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(Copy("p" + std::to_string(i) + ".ps"));
    }
    const std::vector<std::string> sources = NamesIn(root);
    std::vector<std::string> args{"-j4"};
    args.insert(args.end(), files.begin(), files.end());
    TempDir io;
    HeldConversion hold("passes", "p1.ps");
    hold.NoteEach("ended");
    const pid_t pid = Start({args, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());
    // The first file and the four after the held one finish; the four tables wait for the log.
    ASSERT_TRUE(hold.WaitForNotes(5));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const std::string log = ExpectAborted(Finish(pid, io), 130);

    EXPECT_NE(log.find("OUTPUT: p0.txt"), std::string::npos);
    EXPECT_EQ(log.find("OUTPUT: p1.txt"), std::string::npos);
    EXPECT_EQ(MadeBeside(sources), std::vector<std::string>{"p0.txt"});
    EXPECT_EQ(ReadFileBytes(root + "p0.txt"), TableOf(root + "a.ps", FORMAT_XYYY));
}

// Four jobs leave what one job leaves: the log, every table, what is said on standard error
// and the exit status, over successes, failures of each kind and a second source of a table.
TEST_F(ZelkProgram, FourJobsLeaveWhatOneJobLeaves) {
    std::vector<std::string> files;
    for (const char* name : {"p1.ps", "p2.ps", "p3.ps", "p4.ps", "p5.ps"}) {
        files.push_back(Copy(name));
    }
    fs::create_directories(root + "folder.ps");
    const std::vector<std::string> others = {root + "text.ps", root + "missing.ps",
                                             root + "folder.ps", Copy("p2.eps")};
    files.insert(files.begin() + 2, others.begin(), others.end());
    NamedFiles outputs[2];
    Outcome runs[2];
    const char* jobs[2] = {"-j1", "-j4"};
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> args{jobs[i]};
        args.insert(args.end(), files.begin(), files.end());
        runs[i] = Zelk({args, "", temp});
        for (const std::string& name : NamesIn(root)) {
            if (fs::path(name).extension() == ".txt") {
                outputs[i].emplace_back(name, ReadFileBytes(root + name));
                fs::remove(root + name);
            }
        }
    }
    EXPECT_EQ(runs[0].status, 1);
    EXPECT_EQ(runs[1].status, runs[0].status);
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    EXPECT_TRUE(SameFiles(outputs[1], outputs[0]));
    EXPECT_EQ(outputs[0].size(), 6u);  // five tables and the log
    EXPECT_TRUE(fs::is_empty(temp));
}

// Ctrl-C under four jobs leaves what it leaves under one: the log, the tables, what is said on
// standard error (the tones with it) and the exit status. The files after the held one have
// finished under four jobs when the signal comes; their blocks never reach the log.
TEST_F(ZelkProgram, CtrlCUnderFourJobsLeavesWhatItLeavesUnderOne) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(Copy("p" + std::to_string(i) + ".ps"));
    }
    files.insert(files.begin() + 1, root + "text.ps");
    const std::vector<std::string> sources = NamesIn(root);
    struct Run {
        Outcome outcome;
        std::string log;
        std::vector<std::string> made;
    } runs[2];
    const char* jobs[2] = {"-j1", "-j4"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(jobs[i]);
        std::vector<std::string> args{jobs[i], "--beep"};
        args.insert(args.end(), files.begin(), files.end());
        TempDir io;
        HeldConversion hold("passes", "p2.ps");
        hold.NoteEach("ended");
        const pid_t pid = Start({args, "", temp, -1, -1, {}, &hold}, io);
        ASSERT_TRUE(hold.WaitUntilHeld());
        // The files before p2 have ended; under four jobs the three after it too, their tables
        // waiting.
        ASSERT_TRUE(hold.WaitForNotes(i == 0 ? 3 : 6));
        ASSERT_EQ(kill(pid, SIGINT), 0);
        runs[i].outcome = Finish(pid, io);
        runs[i].log = ExpectAborted(runs[i].outcome, 130);
        runs[i].made = MadeBeside(sources);
        for (const std::string& name : runs[i].made) {
            fs::remove(root + name);
        }
    }
    EXPECT_EQ(runs[1].outcome.err, runs[0].outcome.err);
    EXPECT_EQ(std::count(runs[0].outcome.err.begin(), runs[0].outcome.err.end(), '\a'), 3);
    EXPECT_EQ(runs[1].log, runs[0].log);
    EXPECT_EQ(runs[1].outcome.out, runs[0].outcome.out);
    EXPECT_EQ(runs[0].made, (std::vector<std::string>{"p0.txt", "p1.txt"}));
    EXPECT_EQ(runs[1].made, runs[0].made);
}

// Under several jobs each block reaches the log's file before its table is put in place: a
// batch killed then leaves the blocks of the tables it made.
TEST_F(ZelkProgram, UnderTwoJobsEachBlockIsInTheLogBeforeItsTable) {
    const std::vector<std::string> files = {Copy("p0.ps"), Copy("p1.ps")};
    TempDir io;
    HeldConversion hold("passes", "p1.ps");
    const pid_t pid = Start({{"-j2", files[0], files[1]}, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());
    ASSERT_TRUE(WaitFor([&] { return FileExists(root + "p0.txt"); }));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(Finish(pid, io).status, 128 + SIGKILL);
    EXPECT_EQ(ReadFileBytes(root + "log.txt"), LogHead(root) + SuccessBlock("p0", kTwoPhaseCounts));
}

// Without -j the batch runs one job per processor: that many files are in their passes at once.
TEST_F(ZelkProgram, WithoutJobsEveryProcessorConvertsAFileAtOnce) {
    const int processors = my_ProcessorCount();
    std::vector<std::string> args{"-q"};
    for (int i = 0; i < processors; ++i) {
        args.push_back(Copy("p" + std::to_string(i) + ".ps"));
    }
    Launch launch{args, "", temp};
    launch.meeting = processors;
    const Outcome run = Zelk(launch);
    EXPECT_EQ(run.status, 0) << (run.status == 96 ? "fewer files at once than processors" : "");
    EXPECT_EQ(run.err, "");
}

// ---- the screen of a terminal ----------------------------------------------------------------

TEST_F(ZelkProgram, ABatchLeavesNothingOnTheTerminalButWhatItPrintsAfter) {
    Copy("b.ps");
    struct Case {
        unsigned short terminal;  // the width the terminal tells; 0: it tells none
        std::string columns;      // COLUMNS; empty: not set
        std::size_t width;        // the width the program must draw for
        const char* batchBar;     // how the second file's batch bar begins
    };
    const Case cases[] = {
        {80, "", 80, "\rbatch 2/2 b.ps [#######.......]  50%  file ["},
        {60, "", 60, "\rbatch 2/2 b.ps [#####......]  50%  file ["},
        {60, "100", 60, "\rbatch 2/2 b.ps [#####......]  50%  file ["},  // the terminal's word wins
        {0, "50", 50, "\rbatch 2/2 b.ps [##########..........]  50%"},
        {0, "", 80, "\rbatch 2/2 b.ps [#######.......]  50%  file ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.terminal) + " columns, COLUMNS=" + c.columns);
        Launch launch{{"-j1", root + "a.ps", root + "b.ps"}};
        launch.columns = c.columns;
        const TerminalRun terminal = OnPseudoTerminal(launch, c.terminal, true);
        EXPECT_EQ(terminal.run.status, 0);
        const std::string& written = terminal.written;

        const std::string log = ReadFileBytes(root + "log.txt");
        const std::size_t logStart = written.find("DIRECTORY: ");
        ASSERT_NE(logStart, std::string::npos);
        EXPECT_EQ(written.substr(logStart), OnTerminal(log));
        const std::string drawing = written.substr(0, logStart);
        EXPECT_NE(drawing.find(c.batchBar), std::string::npos);
        // Every drawing of the line stops short of the last column, so the terminal never
        // wraps it onto a line of its own.
        std::size_t longest = 0;
        for (std::size_t start = 0; start < drawing.size();) {
            std::size_t end = drawing.find('\r', start);
            end = end == std::string::npos ? drawing.size() : end;
            longest = std::max(longest, end - start);
            start = end + 1;
        }
        EXPECT_LE(longest, c.width - 1);
        EXPECT_GE(longest, c.width - 12);  // and the bars use the room there is
        // What stays on the screen is the log alone: no bar above it or within it.
        EXPECT_EQ(Shown(written, c.width), Shown(OnTerminal(log), c.width));
    }
}

// --csv writes NAME.csv in place of the table, --svg a picture beside it; a picture that
// cannot be drawn is named on standard error and fails the run, while its table stands.
TEST_F(ZelkProgram, CsvTablesAndPicturesOnRequest) {
    const Outcome run = Zelk({{"-q", "--csv", "--svg", root + "a.ps"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(FileExists(root + "a.txt"));
    EXPECT_EQ(ReadFileBytes(root + "a.csv").rfind("X,EXP,", 0), 0u);
    EXPECT_NE(ReadFileBytes(root + "a.svg").find("<svg"), std::string::npos);
    EXPECT_NE(ReadFileBytes(root + "log.txt").find("OUTPUT: a.csv"), std::string::npos);

    fs::remove(root + "a.svg");
    fs::create_directories(root + "a.svg");
    const Outcome blocked = Zelk({{"-q", "--svg", root + "a.ps"}});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err.rfind("zelk: " + root + "a.ps: the picture", 0), 0u) << blocked.err;
    EXPECT_TRUE(FileExists(root + "a.txt"));
}

// --json and --cif write beside each table, with any other option and any number of jobs; a
// plot that is no profile gives no CIF and is named without failing; a record that cannot be
// written is named and fails the run, while its table stands.
TEST_F(ZelkProgram, RecordsAndCifsOnRequest) {
    const std::string b = Copy("b.ps");
    const Outcome alone = Zelk({{"-q", "--cif", "--json", root + "a.ps"}});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "zelk: " + root + "a.ps: no CIF: its title names no kind of plot\n");
    EXPECT_EQ(ReadFileBytes(root + "a.json").rfind("{\n  \"source\": \"a.ps\",\n", 0), 0u);
    EXPECT_FALSE(FileExists(root + "a.cif"));

    std::string records[2], errors[2];
    const char* jobs[2] = {"-j1", "-j4"};
    for (int i = 0; i < 2; ++i) {
        fs::remove(root + "a.json");
        fs::remove(root + "b.json");
        const Outcome run = Zelk({{jobs[i], "-q", "--json", "--csv", "-f", "xyxy", "--svg",
                                   "--unscale", "--cif", root + "a.ps", root + "text.ps", b}});
        EXPECT_EQ(run.status, 1);  // text.ps is no plot
        records[i] = ReadFileBytes(root + "a.json") + ReadFileBytes(root + "b.json");
        errors[i] = run.err;
    }
    EXPECT_EQ(records[1], records[0]);
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_NE(records[0].find("\"table\": \"b.csv\""), std::string::npos);

    fs::remove(root + "b.json");
    fs::create_directories(root + "b.json");
    const Outcome blocked = Zelk({{"-q", "--json", b}});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.err.rfind("zelk: " + b + ": the record b.json could not be created: ", 0), 0u)
        << blocked.err;
    EXPECT_TRUE(FileExists(root + "b.txt"));
}

// Several jobs draw the batch bar alone, and leave the screen as one job does.
TEST_F(ZelkProgram, SeveralJobsLeaveNothingOnTheTerminalEither) {
    const std::string b = Copy("b.ps"), c = Copy("c.ps");
    const TerminalRun terminal = OnPseudoTerminal({{"-j2", root + "a.ps", b, c}}, 60, true);
    EXPECT_EQ(terminal.run.status, 0);
    const std::string log = ReadFileBytes(root + "log.txt");
    const std::size_t logStart = terminal.written.find("DIRECTORY: ");
    ASSERT_NE(logStart, std::string::npos);
    EXPECT_NE(terminal.written.substr(0, logStart).find("\rbatch "), std::string::npos);
    EXPECT_EQ(Shown(terminal.written, 60), Shown(OnTerminal(log), 60));
}

// ---- what the program says went wrong ---------------------------------------------------

TEST_F(ZelkProgram, EachFailedFileIsNamedOnStandardErrorAsGiven) {
    fs::create_directory(root + "dir.ps");
    ASSERT_EQ(mkfifo((root + "fifo.ps").c_str(), 0644), 0);
    struct Case {
        const char* kind;
        std::string file;  // as given, from the root
        std::string reason;
    };
    const Case cases[] = {
        {"missing", "missing.ps", "No such file or directory"},
        {"a directory", "dir.ps", "Is a directory"},
        {"a FIFO", "fifo.ps", "Is not a regular file"},
        {"a pattern the shell matched to nothing", "nomatch*.ps", "No such file or directory"},
        {"no plot", "./text.ps",
         "Either file format is not compatible, or source file has problem."},
    };
    for (const Case& c : cases) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.kind) + (quiet ? ", quiet" : ""));
            std::vector<std::string> args{"a.ps", c.file};
            if (quiet) {
                args.insert(args.begin(), "-q");
            }
            const Outcome run = Zelk({args, root});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "zelk: " + c.file + ": " + c.reason + "\n");
            EXPECT_EQ(run.out, quiet ? "" : ReadFileBytes(root + "log.txt"));
            EXPECT_EQ(ReadFileBytes(root + "a.txt"), TableOf(root + "a.ps", FORMAT_XYYY));
        }
    }
}

TEST_F(ZelkProgram, ALogThatIsADirectoryIsNamedAndTheTablesAreWrittenAllTheSame) {
    const std::string source = Copy("logdir/c.ps");
    fs::create_directories(root + "logdir/log.txt");
    ExpectLogFailure(source, root + "logdir/log.txt", "Is a directory");
}

TEST_F(ZelkProgram, ALogInAReadOnlyDirectoryIsNamedAndTheTablesAreWrittenAllTheSame) {
    if (!CanRunAsOrdinaryUser()) {
        GTEST_SKIP() << "no way to run the program as a user whom file modes bind";
    }
    // The table goes beside its source, in a folder the user may write.
    const std::string source = Copy("c.ps");
    fs::create_directories(root + "readonly");
    ASSERT_EQ(chmod(root.c_str(), 0777), 0);
    ASSERT_EQ(chmod((root + "readonly").c_str(), 0555), 0);
    const std::string log = root + "readonly/log.txt";
    ExpectLogFailure(source, log, "Permission denied", true, {"--log", log});
    chmod((root + "readonly").c_str(), 0755);
}

// A standard output that cannot be written is named, and fails a run that would succeed; one
// that nothing is written to is no error.
TEST_F(ZelkProgram, AWriteErrorOnStandardOutputIsNamedAndFailsTheRun) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const std::string noSpace = "zelk: write error: No space left on device\n";
    const std::string closed = "zelk: write error: Bad file descriptor\n";
    const std::string notAPlot =
        "zelk: text.ps: Either file format is not compatible, or source file has problem.\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;  // from the root
        int out;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"the log, to a full disk", {"a.ps"}, full, 1, noSpace},
        {"the log, to no standard output", {"a.ps"}, kClosed, 1, closed},
        {"the help, to a full disk", {"--help"}, full, 1, noSpace},
        {"the version, to no standard output", {"-V"}, kClosed, 1, closed},
        {"a failed batch's log: its status stays",
         {"a.ps", "text.ps"},
         full,
         1,
         notAPlot + noSpace},
        {"nothing, to a full disk", {"-q", "a.ps"}, full, 0, ""},
        {"nothing, to no standard output", {"-q", "a.ps"}, kClosed, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(root + "log.txt");
        Launch launch{c.args, root};
        launch.outFd = c.out;
        const Outcome run = Zelk(launch);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        if (c.args.back() == "a.ps") {  // the batch's files are all written all the same
            EXPECT_NE(ReadFileBytes(root + "log.txt").find("1 out of 1 (100%)"), std::string::npos);
            EXPECT_EQ(ReadFileBytes(root + "a.txt"), TableOf(root + "a.ps", FORMAT_XYYY));
        }
    }
    close(full);
}

// What -v says of a file of the two-phase plot.
const std::string kMarkedPoints =
    "marked points: 1 curve of observed points (EXP), 0 curves reaching below zero (PLOT)";

TEST_F(ZelkProgram, TheDiagnosticLinesArePrintedOnlyWhenVerbose) {
    const std::string b = Copy("b.ps");
    struct Case {
        std::vector<std::string> options;
        std::size_t lines;
    };
    const Case cases[] = {{{}, 0}, {{"-q"}, 0}, {{"-v"}, 2}, {{"--verbose"}, 2}, {{"-qv"}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back(root + "a.ps");
        args.push_back(b);
        const Outcome run = Zelk({args});
        EXPECT_EQ(run.status, 0);
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = run.err.find(kMarkedPoints, at)) != std::string::npos;
             ++at) {
            ++lines;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), static_cast<long>(c.lines));
        EXPECT_EQ(run.out.find(kMarkedPoints), std::string::npos);
    }
}

// The first file is held in its passes until the three after it have ended: each line still
// names its file, in the files' order, as one job gives them.
TEST_F(ZelkProgram, TheVerboseLinesComeInTheFilesOrderUnderFourJobs) {
    std::vector<std::string> args{"-v", "-j4"};
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        args.push_back(Copy("p" + std::to_string(i) + ".ps"));
        expected += "zelk: " + args.back() + ": " + kMarkedPoints + "\n";
    }
    TempDir io;
    HeldConversion hold("passes", "p0.ps");
    hold.NoteEach("ended");
    const pid_t pid = Start({args, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());
    ASSERT_TRUE(hold.WaitForNotes(3));
    hold.Release();
    const Outcome run = Finish(pid, io);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, expected);
    const Outcome one = Zelk({{"-v", "-j1", args[2], args[3], args[4], args[5]}});
    EXPECT_EQ(one.err, expected);
}

// ---- where the log goes, and two batches at once ----------------------------------------

TEST_F(ZelkProgram, TheLogOptionPutsTheLogWhereTheUserSays) {
    fs::create_directories(root + "logs");
    struct Case {
        std::vector<std::string> options;  // given from root + "logs"
        std::string log;
    };
    const Case cases[] = {
        {{"--log", "batch.log"}, root + "logs/batch.log"},
        {{"--log=../logs/./other.log"}, root + "logs/other.log"},
        {{"--log", root + "abs.log"}, root + "abs.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back("../a.ps");
        const Outcome run = Zelk({args, root + "logs"});
        EXPECT_EQ(run.status, 0);
        const std::string log = ReadFileBytes(c.log);
        EXPECT_EQ(log.substr(0, log.find("\r\n")), "DIRECTORY: " + root);  // still the file's
        EXPECT_EQ(run.out, log);
        EXPECT_FALSE(FileExists(root + "log.txt"));
        EXPECT_FALSE(FileExists(root + "logs/log.txt"));
    }
}

TEST_F(ZelkProgram, ASecondBatchOnTheSameLogConvertsNothingButOneWithItsOwnLogRuns) {
    const std::vector<std::string> files = LargeBatch(2);
    const std::string small = Copy("small/c.ps");
    TempDir io;
    // The first batch stays in its first file until the other two have run.
    HeldConversion hold("passes", "big0.ps");
    const pid_t first = Start({files, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());

    const Outcome refused = Zelk({{"-q", root + "a.ps", small}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "zelk: " + root + "log.txt is in use by another batch; use --log FILE\n");
    EXPECT_FALSE(FileExists(root + "a.txt"));
    EXPECT_FALSE(FileExists(root + "small/c.txt"));

    const Outcome own = Zelk({{"--log", root + "second.txt", root + "a.ps", small}});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.err, "");
    EXPECT_EQ(own.out, ReadFileBytes(root + "second.txt"));
    EXPECT_NE(own.out.find("2 out of 2 (100%)"), std::string::npos);
    int raw = 0;
    EXPECT_EQ(waitpid(first, &raw, WNOHANG), 0) << "the first batch ended while held";

    hold.Release();
    const Outcome run = Finish(first, io);
    EXPECT_EQ(run.status, 0);
    const std::string log = ReadFileBytes(root + "log.txt");
    EXPECT_EQ(run.out, log);
    EXPECT_NE(log.find("2 out of 2 (100%)"), std::string::npos);
    EXPECT_EQ(log.find("a.ps"), std::string::npos);  // nothing of the other batch in it

    // Once the first has ended, its log is free again.
    EXPECT_EQ(Zelk({{"-q", root + "a.ps"}}).status, 0);
}

// A fatal error ends the terminal program with its own status and the message on standard
// error, in the middle of a conversion, with its log written up to there: nothing waits for a
// box. The heap fails in the fatal errors' test build once the file's passes begin.
TEST_F(ZelkProgram, AFatalErrorIsSaidOnStandardErrorWithStatus3) {
    struct Case {
        const char* failure;
        std::string begins;  // the message on standard error, up to the request's size
        std::string ends;
    };
    const std::string ending = "\nProgram Terminates.\n";
    const Case cases[] = {
        {"raise", "ZELK: Exception in my_realloc" + ending, ""},
        {"null", "ZELK: Memory allocation error.\n heap-realloc(00000000, ", ")" + ending},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        fs::remove(root + "log.txt");
        Launch launch{{root + "a.ps"}};
        launch.heapFailure = c.failure;
        const Outcome run = Zelk(launch);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err.substr(0, c.begins.size()), c.begins);
        EXPECT_GE(run.err.size(), c.begins.size() + c.ends.size());
        EXPECT_EQ(run.err.substr(run.err.size() - c.ends.size()), c.ends);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(FileExists(root + "a.txt"));
        EXPECT_EQ(ReadFileBytes(root + "log.txt"), LogHead(root) + InputLine("a.ps"));
    }
}

// A log.txt that is a symbolic link to a file of the user's is replaced by the log, which the
// batch holds as its own: a second batch on it is refused while the first runs.
TEST_F(ZelkProgram, ALogThatIsALinkIsReplacedAndHeldAgainstASecondBatch) {
    const std::vector<std::string> files = LargeBatch(2);
    WriteFileBytes(root + "notes.txt", "my notes\n");
    fs::create_symlink("notes.txt", root + "log.txt");
    TempDir io;
    HeldConversion hold("passes", "big0.ps");  // by then its log is open
    const pid_t first = Start({files, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());

    const Outcome refused = Zelk({{"-q", root + "a.ps"}});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "zelk: " + root + "log.txt is in use by another batch; use --log FILE\n");
    EXPECT_FALSE(FileExists(root + "a.txt"));

    hold.Release();
    const Outcome run = Finish(first, io);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFileBytes(root + "notes.txt"), "my notes\n");
    EXPECT_FALSE(fs::is_symlink(root + "log.txt"));
    EXPECT_EQ(run.out, ReadFileBytes(root + "log.txt"));
    EXPECT_NE(run.out.find("2 out of 2 (100%)"), std::string::npos);
}

// ---- endings ----------------------------------------------------------------------------

namespace {

// An ending sent to a batch of large plots: its signals in turn, the status it must give.
struct Ending {
    const char* name;
    std::vector<int> signals;
    int status;
};
const Ending kEndings[] = {
    {"Ctrl-C", {SIGINT}, 130},
    {"Ctrl-C twice", {SIGINT, SIGINT}, 130},
    {"SIGTERM", {SIGTERM}, 143},
    {"SIGHUP", {SIGHUP}, 129},
    {"SIGTERM, then Ctrl-C", {SIGTERM, SIGINT}, 143},  // the first decides
};

}  // namespace

// Each ending aborts the batch: the status it asks for, the log with its abort line, no curve
// file, and of each table either all or nothing.
class ZelkEndings : public ZelkProgram {
protected:
    // `point`: where the first file's conversion is when the ending comes.
    void EndEachBatchAt(const std::string& point) {
        const std::vector<std::string> files = LargeBatch();
        const std::string clean = TableOf(files[0], FORMAT_XYYY);
        sources = NamesIn(root);
        for (const Ending& ending : kEndings) {
            SCOPED_TRACE(ending.name);
            for (const std::string& name : MadeBeside(sources)) {
                fs::remove(root + name);
            }
            fs::remove(root + "log.txt");
            TempDir io;
            HeldConversion hold(point, "big0.ps");
            const pid_t pid = Start({files, "", temp, -1, -1, {}, &hold}, io);
            ASSERT_TRUE(hold.WaitUntilHeld());
            for (std::size_t i = 0; i < ending.signals.size(); ++i) {
                if (i > 0) {
                    // Two signals that arrive together are one: the next is sent once the
                    // last has been taken.
                    WaitFor([&] { return SignalPending(pid, ending.signals[i - 1]) != 1; });
                }
                ASSERT_EQ(kill(pid, ending.signals[i]), 0);
            }
            ExpectAborted(Finish(pid, io), ending.status);
            ExpectWholeTablesOnly(MadeBeside(sources), clean);
        }
    }

    std::vector<std::string> sources;  // the names in the root before a batch
};

TEST_F(ZelkEndings, InTheFirstFilesPasses) {
    EndEachBatchAt("passes");
}

TEST_F(ZelkEndings, WhileATableIsWritten) {
    EndEachBatchAt("table");
}

// An ending that comes before the batch has begun ends it all the same, at its first check.
// The batch is held as it is about to begin, and a conversion is let into its passes only once
// the request has reached the batch (a batch that never learns of it ends with status 95).
TEST_F(ZelkProgram, AnEndingBeforeTheBatchBeginsAbortsIt) {
    TempDir io;
    HeldConversion hold("begins", "");
    Launch launch{{root + "a.ps"}, "", temp, -1, -1, {}, &hold};
    const pid_t pid = [&] {
        setenv("ZELK_PASSES_AFTER_ABORT", "1", 1);  // the child's environment is this one's
        const pid_t started = Start(launch, io);
        unsetenv("ZELK_PASSES_AFTER_ABORT");
        return started;
    }();
    ASSERT_TRUE(hold.WaitUntilHeld());
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const Outcome run = Finish(pid, io);
    EXPECT_NE(run.status, 95) << "the batch never learnt of the ending";
    const std::string log = ExpectAborted(run, 130);
    // The file is not begun, or left with its INPUT line alone where the worker was first.
    const std::string tail = kLogRules + kAbortLine;
    EXPECT_TRUE(log == LogHead(root) + tail || log == LogHead(root) + InputLine("a.ps") + tail)
        << log;
    EXPECT_FALSE(FileExists(root + "a.txt"));
}

TEST_F(ZelkProgram, AKillWhileATableIsWrittenLeavesNoPartialTableUnderItsName) {
    const std::vector<std::string> files = LargeBatch();
    const std::string clean = TableOf(files[0], FORMAT_XYYY);
    const std::vector<std::string> sources = NamesIn(root);
    TempDir io;
    HeldConversion hold("table", "big0.ps");
    const pid_t pid = Start({files, "", temp, -1, -1, {}, &hold}, io);
    ASSERT_TRUE(hold.WaitUntilHeld());
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(Finish(pid, io).status, 128 + SIGKILL);
    // The unfinished table may stay under a temporary name; never under its own.
    std::vector<std::string> tables;
    for (const std::string& name : MadeBeside(sources)) {
        if (name.size() == 8 && name.compare(0, 3, "big") == 0 && name.compare(4, 4, ".txt") == 0) {
            tables.push_back(name);
        }
    }
    ExpectWholeTablesOnly(tables, clean);
}

// A plot drawn larger in some ranges is named once, even with -q, with or without the request
// to divide them back; its table holds the values as drawn unless asked. Neither is a failure.
TEST_F(ZelkProgram, APlotDrawnScaledIsNamedWithItsRangesAndUnscaleDividesThemBack) {
    ScaledPlot plot;
    std::string problem;
    ASSERT_TRUE(WriteScaledPlot(root + "scaled.ps", plot, problem)) << problem;
    const std::string drawn = TableOf(root + "scaled.ps", FORMAT_XYYY);
    const std::string counted = TableOf(root + "scaled.ps", FORMAT_XYYY | FORMAT_UNSCALE);
    ASSERT_NE(drawn, counted);
    struct Case {
        std::vector<std::string> args;
        std::string err;
        const std::string& table;
    };
    const std::string named = "zelk: scaled.ps: drawn scaled: x2 from 40, x4 from 60";
    const Case cases[] = {
        {{"scaled.ps"}, named + "; --unscale divides them back\n", drawn},
        {{"-q", "scaled.ps"}, named + "; --unscale divides them back\n", drawn},
        {{"--unscale", "scaled.ps"}, named + "; divided back\n", counted},
        {{"-q", "--unscale", "-j", "2", "scaled.ps", "a.ps"}, named + "; divided back\n", counted},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += " " + a;
        }
        SCOPED_TRACE("zelk" + line);
        const Outcome run = Zelk({c.args, root});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadFileBytes(root + "scaled.txt"), c.table);
    }
    // Without ranges nothing is said, and the request changes nothing.
    const Outcome plain = Zelk({{"-q", "--unscale", "a.ps"}, root});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(ReadFileBytes(root + "a.txt"), TableOf(root + "a.ps", FORMAT_XYYY));
    EXPECT_EQ(Zelk({{"--unscale=yes", "a.ps"}, root}).status, 2);
}

// A page that fails is named with its place among the source's pages, as a picture's title
// names its page.
TEST_F(ZelkProgram, AFailedPageIsNamedWithItsPlaceOnStandardError) {
    const std::string plot = ReadFileBytes(root + "a.ps"), text = ReadFileBytes(root + "text.ps");
    WriteFileBytes(root + "run.ps", "%!PS-Adobe-3.0\n%%Pages: (atend)\n" + AsPage(plot, 1) +
                                        AsPage(text, 2) + AsPage(plot, 3) + "%%Trailer\n");
    const Outcome run = Zelk({{"-q", "--svg", "run.ps"}, root});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zelk: run.ps: page 2 of 3: Either file format is not compatible, or source file "
              "has problem.\n");
    EXPECT_TRUE(FileExists(root + "run_page1.txt"));
    EXPECT_FALSE(FileExists(root + "run_page2.txt"));
    EXPECT_TRUE(FileExists(root + "run_page3.txt"));
    // Each picture's title names its page the same way.
    EXPECT_NE(ReadFileBytes(root + "run_page1.svg").find("<title>run.ps (page 1 of 3)</title>"),
              std::string::npos);
    EXPECT_FALSE(FileExists(root + "run_page2.svg"));
}

// A half-copied file fails with the source error, why in parentheses, and leaves no table.
TEST_F(ZelkProgram, ASourceCutShortIsNamedWithWhyAndGivesNoTable) {
    const std::string whole = ReadFileBytes(root + "a.ps");
    WriteFileBytes(root + "half.ps", whole.substr(0, whole.size() / 2));
    const Outcome run = Zelk({{"-q", "half.ps", "a.ps"}, root});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zelk: half.ps: Error with Source file. (it ends before its last page does: cut "
              "short?)\n");
    EXPECT_FALSE(FileExists(root + "half.txt"));
    const std::string log = ReadFileBytes(root + "log.txt");
    EXPECT_NE(log.find(InputLine("half.ps") + "Error with Source file.\r\n"), std::string::npos)
        << log;
}
