// The terminal program's side of the batch, called as the batch calls it: the line of each
// failed file, the diagnostic line, the log or its failure, and the exit status.
#include <gtest/gtest.h>

#include <stdio.h>  // open_memstream

#include <cstdlib>  // free
#include <string>

#include "batch/batch_worker.h"  // BatchOutcome
#include "cli/front_end.h"
#include "cli/terminal.h"  // InitBatchEnd, WaitForBatchEnd
#include "common/testing.h"
#include "support/abort_flag.h"
#include "support/ui_seam.h"

namespace {

int Columns() {
    return 80;
}

// What a batch came to; the fields not named here stay zero.
BatchOutcome Outcome(int32_t total, int32_t converted, int32_t aborted) {
    BatchOutcome outcome = {};
    outcome.total = total;
    outcome.converted = converted;
    outcome.aborted = aborted;
    return outcome;
}

// A stream whose bytes a test reads back whole.
class Memory {
public:
    Memory() : file(open_memstream(&bytes, &size)) {}
    ~Memory() {
        std::fclose(file);
        std::free(bytes);
    }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    std::FILE* stream() { return file; }
    std::string Text() {
        std::fflush(file);
        return std::string(bytes, size);
    }

private:
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* file;
};

// The terminal's table installed for a batch of two files, one given relative and one
// absolute, with no terminal unless a test draws one.
class TerminalUi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitBatchEnd(), 1);
        options.files = {"plots/run1.ps", "/data/run 2.ps"};
        Install();
    }
    void TearDown() override { AbortFlag.store(false); }
    void Install(ProgressLine* progress = nullptr) {
        InstallTerminalUi(options, progress, out.stream(), err.stream());
    }
    // The batch's last call, and the status it settles.
    int EndBatch(BatchOutcome outcome) {
        TerminalBatch().outcome = outcome;
        GetUiOps().batch_ended();
        WaitForBatchEnd();  // raised, or the test hangs here
        return BatchExitStatus();
    }

    CliOptions options;
    Memory out, err;
};

}  // namespace

TEST_F(TerminalUi, EachFailedFileIsNamedAsTheUserGaveItEvenWhenQuiet) {
    struct Case {
        bool quiet;
        int32_t source;
        const char* reason;
        std::string line;
    };
    const Case cases[] = {
        {false, 0, "No such file or directory", "zelk: plots/run1.ps: No such file or directory\n"},
        {true, 1, "Is a directory", "zelk: /data/run 2.ps: Is a directory\n"},
        {true, 0, "page 2 of 3: File format is not compatible. -Fr",
         "zelk: plots/run1.ps: page 2 of 3: File format is not compatible. -Fr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        options.quiet = c.quiet;
        Memory lines;
        InstallTerminalUi(options, nullptr, out.stream(), lines.stream());
        GetUiOps().file_failed(c.source, c.reason);
        EXPECT_EQ(lines.Text(), c.line);
    }
    EXPECT_EQ(out.Text(), "");
}

TEST_F(TerminalUi, AFailureOnATerminalTakesTheBarsPlaceAndTheBarFollowsIt) {
    ProgressLine line(err.stream(), Columns);
    Install(&line);
    const UiOps& ui = GetUiOps();
    ui.show_control(TerminalBatch().overallBar, 1);
    ui.show_control(TerminalBatch().fileBar, 1);
    ui.file_begins(1, "run 2.ps", 2, 2);
    const std::string bar = line.Text();
    ASSERT_EQ(bar.substr(0, 16), "batch 2/2 run 2.");
    const std::size_t before = err.Text().size();
    ui.file_failed(1, "Is not a regular file");
    EXPECT_EQ(err.Text().substr(before), "\r" + std::string(bar.size(), ' ') + "\r" +
                                             "zelk: /data/run 2.ps: Is not a regular file\n" +
                                             "\r" + bar);
}

TEST_F(TerminalUi, TheDiagnosticLineIsPrintedOnlyWhenVerboseAndNamesItsFile) {
    const char line[] = "marked points: 1 curve of observed points (EXP), 0 curves reaching";
    GetUiOps().diagnostic(1, line);
    EXPECT_EQ(err.Text(), "");
    options.verbose = true;
    Install();
    GetUiOps().diagnostic(1, line);
    EXPECT_EQ(err.Text(), "zelk: /data/run 2.ps: " + std::string(line) + "\n");
    EXPECT_EQ(out.Text(), "");
}

TEST_F(TerminalUi, TheLogIsPrintedUnlessQuietOrUnwritten) {
    TempDir dir;
    const std::string log = dir.file("log.txt");
    WriteFileBytes(log, "DIRECTORY: /data/\r\n\r\n");
    struct Case {
        bool quiet;
        bool logFailed;
        std::string printed;
        std::string said;
    };
    const Case cases[] = {
        {false, false, "DIRECTORY: /data/\r\n\r\n", ""},
        {true, false, "", ""},
        // Not the viewer's open-error text: the failure has been named instead.
        {false, true, "", "zelk: cannot write the batch log " + log + ": Is a directory\n"},
        {true, true, "", "zelk: cannot write the batch log " + log + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quiet ? "quiet" : "") + (c.logFailed ? " log failed" : ""));
        options.quiet = c.quiet;
        Memory printed, said;
        InstallTerminalUi(options, nullptr, printed.stream(), said.stream());
        if (c.logFailed) {
            GetUiOps().log_failed(log.c_str(), "Is a directory");
        }
        GetUiOps().show_text_file(MainWindow, log.c_str());
        EXPECT_EQ(printed.Text(), c.printed);
        EXPECT_EQ(said.Text(), c.said);
    }
}

TEST_F(TerminalUi, TheExitStatusSaysWhetherEverythingWasConvertedAndLogged) {
    struct Case {
        const char* situation;
        BatchOutcome outcome;
        bool fileFailed;
        bool logFailed;
        int status;
    };
    const Case cases[] = {
        {"all converted", Outcome(2, 2, 0), false, false, CLI_EXIT_CONVERTED},
        {"one not converted", Outcome(2, 1, 0), true, false, CLI_EXIT_FAILED},
        // A table that could not be written counts as converted in the log, not here.
        {"a table not written", Outcome(2, 2, 0), true, false, CLI_EXIT_FAILED},
        {"the log not written", Outcome(2, 2, 0), false, true, CLI_EXIT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Install();
        if (c.fileFailed) {
            GetUiOps().file_failed(0, "Error with output file.");
        }
        if (c.logFailed) {
            GetUiOps().log_failed("/data/log.txt", "Read-only file system");
        }
        EXPECT_EQ(EndBatch(c.outcome), c.status);
    }
}

TEST_F(TerminalUi, TheFirstEndingAbortsTheBatchAndDecidesItsStatus) {
    ASSERT_EQ(EndingRequested(), 0);
    RequestEnding(143);  // SIGTERM
    RequestEnding(130);  // then Ctrl-C
    EXPECT_TRUE(AbortFlag.load());
    EXPECT_EQ(EndingRequested(), 1);
    GetUiOps().log_failed("/data/log.txt", "No space left on device");
    EXPECT_EQ(EndBatch(Outcome(2, 1, 1)), 143);  // aborted: the ending's status, not the failure's
    // An ending that came after the batch's last check leaves the batch's own status.
    EXPECT_EQ(EndBatch(Outcome(2, 2, 0)), CLI_EXIT_FAILED);
}
