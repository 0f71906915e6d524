// The terminal program's own outputs among the files it is given, and -o DIR: run as a user
// runs it, in a folder of plots, through the shell that expands `*`.
#include <gtest/gtest.h>

#include <sys/stat.h>  // chmod
#include <sys/wait.h>  // waitpid

#include <filesystem>
#include <string>
#include <vector>

#include "common/spawn.h"
#include "common/testing.h"

namespace fs = std::filesystem;

namespace {

// The shell changes folder before it starts the program, so this has to be an absolute path: a
// relative one would be looked up from the folder of the plots.
const std::string kZelk = std::string(ZELK_BINARY_DIR) + "/zelk";
const std::string kExamples = std::string(ZELK_SOURCE_DIR) + "/examples/";

// The status is the exit code, or 128 plus the signal's number when a signal ended the program;
// err is the whole of its standard error.
struct Ran {
    int status;
    std::string err;
};

// Runs `sh -c "cd FOLDER && zelk -q ARGS"`, so that the shell expands ARGS' patterns; with
// `ordinary`, as a user whom file modes bind (OrdinaryUserPrefix).
Ran Zelk(const std::string& folder, const std::string& args, bool ordinary = false) {
    // The captured streams live in a directory of their own: in the folder of the plots a `*`
    // would hand them to the program and OutputsIn would count them as outputs.
    TempDir io;
    WriteFileBytes(io.file("out"), "");
    std::vector<std::string> command = ordinary ? OrdinaryUserPrefix() : std::vector<std::string>{};
    // The folder stands in single quotes, so it may hold blanks but no single quote. The arguments
    // stay unquoted for the shell to split and expand. With exec the program takes the shell's
    // place, so the status waited for is its own; if cd fails, the shell's nonzero status comes
    // back instead.
    command.insert(command.end(),
                   {"/bin/sh", "-c", "cd '" + folder + "' && exec '" + kZelk + "' -q " + args});
    int error = 0;
    // With a prefix, command[0] is the prefix's program and /bin/sh one of its arguments; without
    // one it is /bin/sh itself.
    const pid_t pid = SpawnProgram(command[0], {command.begin() + 1, command.end()}, io.path(), {},
                                   io.file("out"), io.file("err"), error);
    // EXPECT rather than ASSERT: the fatal form returns without a value, which a function
    // returning Ran cannot do.
    EXPECT_GT(pid, 0) << "cannot start the program: error " << error;
    int status = 0;
    waitpid(pid, &status, 0);
    // A crash cannot pass for one of the program's statuses 0, 1 and 2: signal 11, for example,
    // gives 139.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            ReadFileBytes(io.file("err"))};
}

// A printer file of two pages, each the quartz plot.
std::string TwoPages() {
    const std::string plot = ReadFileBytes(kExamples + "quartz.ps");
    // Both pages hold the same plot, so the tests tell their outputs apart by name:
    // printer_page1.txt and printer_page2.txt.
    return "%!PS-Adobe-3.0\n" + AsPage(plot, 1) + AsPage(plot, 2);
}

// A folder of plots: quartz.ps, silicon-tof.ps and the two-page printer.ps.
void WritePlots(const std::string& folder) {
    // The folder may exist already, as when a test passes its temporary directory itself. The
    // copies below throw if their target exists, so call this once for a folder.
    fs::create_directories(folder);
    fs::copy_file(kExamples + "quartz.ps", folder + "/quartz.ps");
    fs::copy_file(kExamples + "silicon-tof.ps", folder + "/silicon-tof.ps");
    WriteFileBytes(folder + "/printer.ps", TwoPages());
}

// Every file of the folder but its plots.
NamedFiles OutputsIn(const std::string& folder) {
    NamedFiles outputs;
    for (auto& file : FilesIn(folder)) {
        // The extension alone decides, so an output whose name ends in .ps would go unnoticed
        // here.
        if (fs::path(file.first).extension() != ".ps") {
            outputs.push_back(std::move(file));
        }
    }
    return outputs;
}

// The shell expands `*` before the program starts, so the first run is given the three plots and
// the second also what the first wrote. The shell sorts the names, and the skip lines must keep
// that order even with three jobs. With --csv no .txt table is expected: one left in the folder
// would be given to the second run and add a line.
TEST(OwnOutputs, ASecondRunSkipsTheFirstRunsOutputsAndWritesTheSameBytes) {
    const struct {
        std::string options;
        std::string skipped;  // what the second run says, in the files' order
        std::string notes;    // what both runs say of the plots
    } cases[] = {
        {"",
         "zelk: log.txt: skipped: it is the batch's log\n"
         "zelk: printer_page1.txt: skipped: it is the table of printer.ps (page 1 of 2)\n"
         "zelk: printer_page2.txt: skipped: it is the table of printer.ps (page 2 of 2)\n"
         "zelk: quartz.txt: skipped: it is the table of quartz.ps\n"
         "zelk: silicon-tof.txt: skipped: it is the table of silicon-tof.ps\n",
         ""},
        {"-j 3 --csv --svg --json",
         "zelk: log.txt: skipped: it is the batch's log\n"
         "zelk: printer_page1.csv: skipped: it is the CSV table of printer.ps (page 1 of 2)\n"
         "zelk: printer_page1.json: skipped: it is the JSON record of printer.ps (page 1 of 2)\n"
         "zelk: printer_page1.svg: skipped: it is the picture of printer.ps (page 1 of 2)\n"
         "zelk: printer_page2.csv: skipped: it is the CSV table of printer.ps (page 2 of 2)\n"
         "zelk: printer_page2.json: skipped: it is the JSON record of printer.ps (page 2 of 2)\n"
         "zelk: printer_page2.svg: skipped: it is the picture of printer.ps (page 2 of 2)\n"
         "zelk: quartz.csv: skipped: it is the CSV table of quartz.ps\n"
         "zelk: quartz.json: skipped: it is the JSON record of quartz.ps\n"
         "zelk: quartz.svg: skipped: it is the picture of quartz.ps\n"
         "zelk: silicon-tof.csv: skipped: it is the CSV table of silicon-tof.ps\n"
         "zelk: silicon-tof.json: skipped: it is the JSON record of silicon-tof.ps\n"
         "zelk: silicon-tof.svg: skipped: it is the picture of silicon-tof.ps\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        WritePlots(dir.file("plots"));
        const Ran first = Zelk(dir.file("plots"), c.options + " *");
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.err, c.notes);
        // Read before the second run, which writes the same names again.
        const NamedFiles written = OutputsIn(dir.file("plots"));
        const Ran second = Zelk(dir.file("plots"), c.options + " *");
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(second.err, c.skipped + c.notes);
        // The log is among these files, so it too must come out the same: a file that was skipped
        // may leave no trace in it. An output converted by mistake would show as an extra file or
        // a changed byte.
        EXPECT_TRUE(SameFiles(OutputsIn(dir.file("plots")), written));
    }
}

// Each kind of output the batch writes, given beside the plots (as `stray`, made before the run
// when `bytes` is not null), is skipped with its line; a file that no file of this run writes
// stays a file to convert.
TEST(OwnOutputs, EachKindIsSkippedWithItsLineAndAnyOtherFileIsConverted) {
    const std::string notAPlot =
        "Either file format is not compatible, or source file has problem.";
    // Status 0 in a case means that skipping a file is no failure; the cases with status 1 have a
    // file that was taken as a source and failed.
    const struct {
        const char* what;
        std::string args;  // after -q, in the folder of the plots
        std::string stray;
        const char* bytes;  // the stray file's, or null to make none
        int status;
        std::string err;
    } cases[] = {
        {"a table", "quartz.ps quartz.txt", "quartz.txt", "old", 0,
         "zelk: quartz.txt: skipped: it is the table of quartz.ps\n"},
        {"a table before its source, spelt with ./", "./quartz.txt quartz.ps", "quartz.txt", "old",
         0, "zelk: ./quartz.txt: skipped: it is the table of quartz.ps\n"},
        {"a link to a table", "quartz.ps link.txt", "quartz.txt", "old", 0,
         "zelk: link.txt: skipped: it is the table of quartz.ps\n"},
        {"a CSV table", "--csv quartz.ps quartz.csv", "quartz.csv", "old", 0,
         "zelk: quartz.csv: skipped: it is the CSV table of quartz.ps\n"},
        {"a picture", "--svg quartz.ps quartz.svg", "quartz.svg", "old", 0,
         "zelk: quartz.svg: skipped: it is the picture of quartz.ps\n"},
        {"a JSON record", "--json quartz.ps quartz.json", "quartz.json", "old", 0,
         "zelk: quartz.json: skipped: it is the JSON record of quartz.ps\n"},
        {"a CIF", "--cif quartz.ps quartz.cif", "quartz.cif", "old", 0,
         "zelk: quartz.cif: skipped: it is the CIF of quartz.ps\n"
         "zelk: quartz.ps: no CIF: its title names no kind of plot\n"},
        {"a page's picture", "--svg printer.ps printer_page2.svg", "printer_page2.svg", "old", 0,
         "zelk: printer_page2.svg: skipped: it is the picture of printer.ps (page 2 of 2)\n"},
        {"an earlier log", "log.txt quartz.ps", "log.txt", "DIRECTORY: /old/\r\n", 0,
         "zelk: log.txt: skipped: it is the batch's log\n"},
        {"the log, not made yet", "--log new.log new.log quartz.ps", "new.log", nullptr, 0,
         "zelk: new.log: skipped: it is the batch's log\n"},
        {"a table in the output directory", "-o out quartz.ps out/quartz.txt", "out/quartz.txt",
         "old", 0, "zelk: out/quartz.txt: skipped: it is the table of quartz.ps\n"},
        // Stays a file to convert.
        {"a table without its source", "quartz.txt", "quartz.txt", "old", 1,
         "zelk: quartz.txt: " + notAPlot + "\n"},
        {"a picture without --svg", "quartz.ps quartz.svg", "quartz.svg", "old", 1,
         "zelk: quartz.svg: Error with output file. (its table is the one made from "
         "DIR/plots/quartz.ps)\n"},
        {"a page the source does not have", "printer.ps printer_page3.txt", "printer_page3.txt",
         "old", 1, "zelk: printer_page3.txt: " + notAPlot + "\n"},
        {"a table beside its source with -o", "-o out quartz.ps quartz.txt", "quartz.txt", "old", 1,
         "zelk: quartz.txt: Error with output file. (its table is the one made from "
         "DIR/plots/quartz.ps)\n"},
        {"a plot under a table's name", "quartz.ps quartz.txt", "quartz.txt", "%!PS-Adobe-2.0\n", 1,
         "zelk: quartz.ps: Error with output file. (its table would replace DIR/plots/quartz.txt, "
         "a file of this batch)\n"
         "zelk: quartz.txt: Error with Source file. (it ends before its last page does: cut "
         "short?)\n"},
        {"a plot under the log's name", "--log silicon-tof.ps quartz.ps silicon-tof.ps", "",
         nullptr, 1,
         "zelk: silicon-tof.ps: Error with output file. (it is the batch log)\n"
         "zelk: cannot write the batch log DIR/plots/silicon-tof.ps: it is one of the files to "
         "convert\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string plots = dir.file("plots");
        WritePlots(plots);
        // Made for each case, though just those with -o out write into it.
        fs::create_directory(plots + "/out");
        if (c.bytes != nullptr) {
            WriteFileBytes(plots + "/" + c.stray, c.bytes);
        }
        // The target is relative to the link's own folder, and the link may be made before
        // quartz.txt exists. One case names it; the others list their files one by one, so it does
        // not reach them.
        fs::create_symlink("quartz.txt", plots + "/link.txt");
        const Ran run = Zelk(plots, c.args);
        EXPECT_EQ(run.status, c.status);
        std::string expected = c.err;
        // Three characters are replaced and the slash stays: with the directory /tmp/x,
        // DIR/plots/quartz.ps becomes /tmp/x/plots/quartz.ps. Each pass removes one placeholder,
        // so the loop ends when none is left.
        for (std::size_t at; (at = expected.find("DIR/")) != std::string::npos;) {
            expected.replace(at, 3, dir.path());
        }
        EXPECT_EQ(run.err, expected);
        // In the cases with status 0 the stray file is an output the run may replace, so its old
        // bytes are not asked for. In the failing ones it was given as a source, and neither a
        // table nor a picture may have been written over it.
        if (c.status != 0 && c.bytes != nullptr) {
            EXPECT_EQ(ReadFileBytes(plots + "/" + c.stray), c.bytes);  // a source is kept
        }
    }
}

// -o DIR: the same outputs, byte for byte, as beside the sources, and none beside them.
TEST(OutputDirectory, TakesEveryOutputThatWouldGoBesideTheSources) {
    const struct {
        std::string options;
        // A --log path is taken from the current folder and not from the -o directory, so my.log
        // stays beside the plots while the default log moves to out.
        std::string log;  // where the log goes with -o, in the folder of the plots
    } cases[] = {
        {"", "out/log.txt"},
        {"--log my.log", "my.log"},
        {"-j 3 --csv --svg --json --cif -f xyxy", "out/log.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        const std::string plots = dir.file("plots");
        WritePlots(plots);
        const std::string logName = fs::path(c.log).filename().string();
        // The reference run, without -o. The pattern is *.ps and not `*`, so neither run is given
        // an output as a source.
        ASSERT_EQ(Zelk(plots, c.options + " *.ps").status, 0);
        const NamedFiles beside = OutputsIn(plots);
        // With the reference outputs gone, whatever is found beside the plots later was written by
        // the second run.
        for (const auto& file : beside) {
            fs::remove(plots + "/" + file.first);
        }
        fs::create_directory(plots + "/out");
        const Ran run = Zelk(plots, c.options + " -o out *.ps");
        EXPECT_EQ(run.status, 0) << run.err;
        NamedFiles expected;
        NamedFiles expectedBeside;
        for (const auto& file : beside) {
            // Sorts the reference files by where -o should put them. For "--log my.log" the log is
            // expected beside the plots and the tables in out; for the other cases everything is
            // expected in out. The names carry no folder, so the lists compare directly.
            const bool isLog = file.first == logName;
            (isLog && c.log.compare(0, 4, "out/") != 0 ? expectedBeside : expected).push_back(file);
        }
        EXPECT_TRUE(SameFiles(FilesIn(plots + "/out"), expected));
        EXPECT_TRUE(SameFiles(OutputsIn(plots), expectedBeside));
    }
}

// Two sources of one name from different folders: the first makes the table, the second fails
// as a second source of one table does, with one job and with several.
TEST(OutputDirectory, TwoSourcesOfOneNameMakeOneTableFromTheFirst) {
    // With two jobs the second source may be done before the first, yet the order on the command
    // line must still decide which one makes the table.
    for (const char* jobs : {"-j 1", "-j 2"}) {
        SCOPED_TRACE(jobs);
        TempDir dir;
        fs::create_directories(dir.file("a"));
        fs::create_directories(dir.file("b"));
        fs::create_directories(dir.file("out"));
        fs::copy_file(kExamples + "quartz.ps", dir.file("a/run1.ps"));
        fs::copy_file(kExamples + "silicon-tof.ps", dir.file("b/run1.ps"));
        fs::copy_file(kExamples + "quartz.ps", dir.file("quartz.ps"));
        // Makes the reference table from the same plot as a/run1.ps. The other source is a
        // different plot, so the comparison at the end shows whose table out/run1.txt is.
        ASSERT_EQ(Zelk(dir.path(), "quartz.ps").status, 0);
        const Ran run = Zelk(dir.path(), std::string(jobs) + " -o out a/run1.ps b/run1.ps");
        EXPECT_EQ(run.status, 1);
        // The failed file is named as it was given, the source that made the table by its full
        // path.
        EXPECT_EQ(run.err,
                  "zelk: b/run1.ps: Error with output file. (its table is the one made "
                  "from " +
                      dir.file("a/run1.ps") + ")\n");
        EXPECT_EQ(ReadFileBytes(dir.file("out/run1.txt")), ReadFileBytes(dir.file("quartz.txt")));
    }
}

TEST(OutputDirectory, ConvertsAFolderThatMayNotBeWritten) {
    if (!CanRunAsOrdinaryUser()) {
        GTEST_SKIP() << "no way to run the program as a user whom file modes bind";
    }
    TempDir dir;
    const std::string plots = dir.file("plots");
    WritePlots(plots);
    fs::create_directory(dir.file("out"));
    // The program runs as another user here, who must be able to pass through the temporary
    // directory and to create files in out. The plots' folder can then be read and entered but
    // takes no new file, so an output tried beside the sources would fail.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir.file("out").c_str(), 0777), 0);
    ASSERT_EQ(chmod(plots.c_str(), 0555), 0);
    const Ran run = Zelk(plots, "-o ../out *.ps", true);
    // Removing files needs write permission on their folder, so it is given back before the
    // temporary directory is cleaned up.
    chmod(plots.c_str(), 0755);
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole list is compared, so a leftover temporary file in out would fail the test too.
    EXPECT_EQ(NamesIn(dir.file("out")),
              (std::vector<std::string>{"log.txt", "printer_page1.txt", "printer_page2.txt",
                                        "quartz.txt", "silicon-tof.txt"}));
}

// A directory that cannot take the outputs is said before anything is converted: no table and
// no log anywhere.
TEST(OutputDirectory, OneThatCannotTakeTheOutputsIsNamedAndNothingConverts) {
    // A directory that cannot be used gives status 1, an option without its value status 2. In
    // "quartz.ps -o" no word follows the option; in "--output-dir=" the value is empty.
    const struct {
        std::string args;
        int status;
        std::string err;
    } cases[] = {
        {"-o missing quartz.ps", 1,
         "zelk: cannot write into the output directory missing: No such file or directory\n"},
        {"--output-dir=silicon-tof.ps quartz.ps", 1,
         "zelk: cannot write into the output directory silicon-tof.ps: Not a directory\n"},
        {"quartz.ps -o", 2, "zelk: option -o needs a directory\n"},
        {"--output-dir= quartz.ps", 2, "zelk: option --output-dir needs a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        WritePlots(dir.path());
        const Ran run = Zelk(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status);
        // Just the start is compared, so the program may print more after this line.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        // No log either: log.txt would be listed here like a table.
        EXPECT_EQ(OutputsIn(dir.path()), NamedFiles{});
    }
}

}  // namespace
