// How a batch ends for each file and for the whole: the reason a front end is told for every
// failed file, the log that cannot be written or would destroy a source, tables that would
// overwrite each other, and tables that take their names only when whole, whatever ends them.
#include <gtest/gtest.h>

#include <signal.h>    // SIGKILL
#include <sys/stat.h>  // mkfifo
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, truncate

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "common/curves.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/converter.h"
#include "output/output_format.h"
#include "output/table_writer.h"
#include "support/abort_flag.h"
#include "support/message_text.h"  // kConsoleFatalStatus
#include "support/messages.h"      // SetFatalCleanup, my_FatalError
#include "support/text_stream.h"
#include "support/ui_seam.h"
#include "tools/examples.h"  // WriteLargePlot

namespace {

namespace fs = std::filesystem;

// ---- a front end that writes down what the batch tells it -----------------------------------

struct Told {
    std::vector<std::string> begun;   // "source name unit/units"
    std::vector<std::string> failed;  // "source: reason"
    std::vector<std::string> logFailures;
    std::vector<unsigned> tones;  // the frequency of every tone played, in order
};
Told told;

void RecordBegin(int32_t source, const char* name, int32_t unit, int32_t units) {
    told.begun.push_back(std::to_string(source) + " " + name + " " + std::to_string(unit) + "/" +
                         std::to_string(units));
}
void RecordFailure(int32_t source, const char* reason) {
    told.failed.push_back(std::to_string(source) + ": " + reason);
}
void RecordLogFailure(const char* path, const char* reason) {
    told.logFailures.push_back(std::string(path) + ": " + reason);
}
void Quiet(int32_t, const char*) {}
void RecordTone(unsigned frequency_hz, unsigned) {
    told.tones.push_back(frequency_hz);
}

// Runs a batch on this thread, as the worker would, and keeps what the front end was told.
class BatchEndingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetUiOps();
        UiOps ops{};
        ops.diagnostic = Quiet;
        ops.file_begins = RecordBegin;
        ops.file_failed = RecordFailure;
        ops.log_failed = RecordLogFailure;
        ops.beep = RecordTone;
        SetUiOps(ops);
        told = Told();
    }
    void TearDown() override { SetUiOps(saved); }

    void WritePlot(const std::string& name, std::size_t points = 40) {
        std::string error;
        ASSERT_TRUE(gsasplot::WriteLargePlot(dir.file(name), points, error)) << error;
    }
    void Run(const std::vector<std::string>& paths, int32_t format = FORMAT_XYYY) {
        FileSet* set = new FileSet(format);
        for (const std::string& p : paths) {
            set->AddCopy(p.c_str());
        }
        BatchWorker(session, set);
    }

    TempDir dir;
    UiOps saved;
    BatchSession session;  // what the last batch came to
};

TEST_F(BatchEndingTest, EveryFailedFileIsReportedWithItsReason) {
    WritePlot("good.ps");
    WriteFileBytes(dir.file("notes.ps"), "%!PS\nnothing drawn here\n");
    fs::create_directory(dir.file("folder.ps"));
    ASSERT_EQ(mkfifo(dir.file("pipe.ps").c_str(), 0600), 0);
    WriteFileBytes(dir.file("bad%name.ps"), "%!PS\n");
    // A FIFO must be refused without an open, which would block the batch for ever.
    Run({dir.file("good.ps"), dir.file("missing.ps"), dir.file("folder.ps"), dir.file("pipe.ps"),
         dir.file("notes.ps"), dir.file("bad%name.ps")});
    EXPECT_EQ(told.failed,
              (std::vector<std::string>{
                  "1: No such file or directory", "2: Is a directory", "3: Is not a regular file",
                  "4: Either file format is not compatible, or source file has problem.",
                  "5: Either file format is not compatible, or source file has problem."}));
    EXPECT_EQ(told.begun,
              (std::vector<std::string>{"0 good.ps 1/6", "1 missing.ps 2/6", "2 folder.ps 3/6",
                                        "3 pipe.ps 4/6", "4 notes.ps 5/6", "5 bad%name.ps 6/6"}));
    EXPECT_TRUE(told.logFailures.empty());
    const std::string log = ReadFileBytes(dir.file("log.txt"));
    EXPECT_NE(log.find("1 out of 6 (16.6667%) Successfully Converted."), std::string::npos) << log;
}

// The batch log's path is taken: by a source, by a source's table, or by a directory.
TEST_F(BatchEndingTest, ALogThatWouldDestroyASourceIsNotWritten) {
    WritePlot("good.ps");
    const std::string oldLog = "an earlier batch's log\r\n";
    WriteFileBytes(dir.file("log.txt"), oldLog);
    Run({dir.file("good.ps"), dir.file("log.txt")});
    EXPECT_EQ(ReadFileBytes(dir.file("log.txt")), oldLog);
    EXPECT_EQ(told.failed,
              (std::vector<std::string>{"1: Error with output file. (it is the batch log)"}));
    EXPECT_EQ(told.logFailures, (std::vector<std::string>{dir.file("log.txt") +
                                                          ": it is one of the files to convert"}));
    EXPECT_EQ(session.outcome.logWritten, false);
    EXPECT_TRUE(FileExists(dir.file("good.txt")));
}

TEST_F(BatchEndingTest, ASourceWhoseTableWouldBeTheLogFails) {
    WritePlot("log.ps");
    Run({dir.file("log.ps")});
    EXPECT_EQ(told.failed, (std::vector<std::string>{
                               "0: Error with output file. (its table would be the batch log)"}));
    EXPECT_TRUE(told.logFailures.empty());
    const std::string log = ReadFileBytes(dir.file("log.txt"));
    EXPECT_EQ(log.find("DIRECTORY: "), 0u) << log;
    EXPECT_NE(log.find("INPUT : log.ps\r\n\r\nError with output file.\r\n"), std::string::npos)
        << log;
}

TEST_F(BatchEndingTest, ALogThatCannotBeOpenedLeavesTheTablesWritten) {
    WritePlot("good.ps");
    fs::create_directory(dir.file("log.txt"));
    Run({dir.file("good.ps")});
    EXPECT_EQ(told.logFailures,
              (std::vector<std::string>{dir.file("log.txt") + ": Is a directory"}));
    EXPECT_EQ(session.outcome.logWritten, false);
    EXPECT_EQ(session.outcome.converted, 1);
    EXPECT_TRUE(FileExists(dir.file("good.txt")));
}

TEST_F(BatchEndingTest, TwoSourcesOfOneTableLeaveTheFirstTable) {
    WritePlot("run1.ps", 40);
    WritePlot("run1.eps", 60);
    Run({dir.file("run1.ps")});
    const std::string first = ReadFileBytes(dir.file("run1.txt"));
    told = Told();
    Run({dir.file("run1.ps"), dir.file("run1.eps")});
    EXPECT_EQ(
        told.failed,
        (std::vector<std::string>{"1: Error with output file. (its table is the one made from " +
                                  dir.file("run1.ps") + ")"}));
    EXPECT_EQ(ReadFileBytes(dir.file("run1.txt")), first);
    EXPECT_EQ(session.outcome.converted, 1);
}

// A table or a picture never replaces another file of the same batch: here one that has the
// output's name too (a hard link), which the batch converts as a file of its own.
TEST_F(BatchEndingTest, NoTableOrPictureReplacesAFileOfTheBatch) {
    WritePlot("run1.ps");
    WritePlot("run2.ps");
    WriteFileBytes(dir.file("kept1.ps"), "a file to convert\n");
    WriteFileBytes(dir.file("kept2.ps"), "<svg/>\n");
    fs::create_hard_link(dir.file("kept1.ps"), dir.file("run1.txt"));
    fs::create_hard_link(dir.file("kept2.ps"), dir.file("run2.svg"));
    Run({dir.file("run1.ps"), dir.file("kept1.ps"), dir.file("run2.ps"), dir.file("kept2.ps")},
        FORMAT_XYYY | FORMAT_SVG);
    EXPECT_EQ(ReadFileBytes(dir.file("run1.txt")), "a file to convert\n");
    EXPECT_EQ(ReadFileBytes(dir.file("run2.svg")), "<svg/>\n");
    EXPECT_TRUE(FileExists(dir.file("run2.txt")));
    const std::string notAPlot =
        "Either file format is not compatible, or source file has problem.";
    EXPECT_EQ(told.failed,
              (std::vector<std::string>{"0: Error with output file. (its table would replace " +
                                            dir.file("kept1.ps") + ", a file of this batch)",
                                        "1: " + notAPlot,
                                        "2: the picture was not drawn: it would replace " +
                                            dir.file("kept2.ps") + ", a file of this batch",
                                        "3: " + notAPlot}));
}

// Two files given that each name the other's output (with pictures, run1.txt's picture is
// run1.svg and run1.svg's table run1.txt) are both converted: neither replaces the other.
TEST_F(BatchEndingTest, TwoFilesThatAreEachOthersOutputsAreBothKept) {
    WriteFileBytes(dir.file("run1.txt"), "a file to convert\n");
    WriteFileBytes(dir.file("run1.svg"), "<svg/>\n");
    Run({dir.file("run1.txt"), dir.file("run1.svg")}, FORMAT_XYYY | FORMAT_SVG);
    EXPECT_EQ(ReadFileBytes(dir.file("run1.txt")), "a file to convert\n");
    EXPECT_EQ(ReadFileBytes(dir.file("run1.svg")), "<svg/>\n");
    EXPECT_EQ(told.failed, (std::vector<std::string>{
                               "0: Either file format is not compatible, or source file has "
                               "problem.",
                               "1: Error with output file. (its table would replace " +
                                   dir.file("run1.txt") + ", a file of this batch)"}));
}

// ---- the pages of a source ------------------------------------------------------------------

// A book of pages for the batch tests: each plot's bytes from its own "%%Page:" line on.
class PagesTest : public BatchEndingTest {
protected:
    std::string PageOfPlot(std::size_t points) {
        WritePlot("page.tmp", points);
        const std::string bytes = ReadFileBytes(dir.file("page.tmp"));
        fs::remove(dir.file("page.tmp"));
        return bytes.substr(bytes.find("%%Page:"));
    }
    void RunWithJobs(const std::vector<std::string>& names, int jobs) {
        FileSet* set = new FileSet(FORMAT_XYYY);
        set->SetJobs(jobs);
        for (const std::string& name : names) {
            set->AddCopy(dir.file(name).c_str());
        }
        BatchWorker(session, set);
    }
};

// A "%%Page:" line with nothing drawn after it (two in a row, one at the end) is no page: the
// pages are numbered and named without it, and a source left with one page is converted whole.
TEST_F(PagesTest, APageLineWithNothingDrawnAfterItIsNoPage) {
    WriteFileBytes(dir.file("book.ps"), PageOfPlot(30) + "%%Page: 2 2\n%%Page: 3 3\n" +
                                            PageOfPlot(50) + "%%Page: 5 5\n");
    WriteFileBytes(dir.file("single.ps"), PageOfPlot(40) + "%%Page: 2 2\n");
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        told = Told();
        RunWithJobs({"book.ps", "single.ps"}, jobs);
        EXPECT_EQ(told.begun,
                  (std::vector<std::string>{"0 book.ps 1/3", "0 book.ps 2/3", "1 single.ps 3/3"}));
        EXPECT_TRUE(told.failed.empty());
        const std::string log = ReadFileBytes(dir.file("log.txt"));
        EXPECT_NE(log.find("INPUT : book.ps (page 2 of 2)\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("INPUT : single.ps\r\n"), std::string::npos) << log;
        EXPECT_NE(log.find("3 out of 3 (100%) Successfully Converted."), std::string::npos) << log;
        for (const char* table : {"book_page1.txt", "book_page2.txt", "single.txt"}) {
            EXPECT_TRUE(FileExists(dir.file(table))) << table;
        }
        EXPECT_FALSE(FileExists(dir.file("book_page3.txt")));
    }
}

// A page's table is refused as a source's is where another file of the batch takes its name:
// another source of that table, a source by that name, or the same pages again.
TEST_F(PagesTest, APageTableTakenByAnotherFileOfTheBatchIsRefused) {
    const std::string book = PageOfPlot(30) + PageOfPlot(50);
    WriteFileBytes(dir.file("book.ps"), book);
    WriteFileBytes(dir.file("book.eps"), book);
    WritePlot("book_page2.ps", 40);
    const std::string refused = "Error with output file. (its table ";
    const std::string madeFrom = refused + "is the one made from ";
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> failed;
    };
    const std::vector<Case> cases = {
        {"a page, then a source of its table",
         {"book.ps", "book_page2.ps"},
         {"1: " + madeFrom + dir.file("book.ps") + ")"}},
        {"a source, then a page of its table",
         {"book_page2.ps", "book.ps"},
         {"1: page 2 of 2: " + madeFrom + dir.file("book_page2.ps") + ")"}},
        {"one source twice",
         {"book.ps", "book.ps"},
         {"1: page 1 of 2: " + madeFrom + dir.file("book.ps") + ")",
          "1: page 2 of 2: " + madeFrom + dir.file("book.ps") + ")"}},
        {"two sources of one table, with a source of a page's table between",
         {"book_page2.ps", "book.ps", "book.eps"},
         {"1: page 2 of 2: " + madeFrom + dir.file("book_page2.ps") + ")",
          "2: page 1 of 2: " + madeFrom + dir.file("book.ps") + ")",
          "2: page 2 of 2: " + madeFrom + dir.file("book_page2.ps") + ")"}},
        // The page's table is the batch's own output, no file to convert.
        {"a page's table given", {"book.ps", "book_page1.txt"}, {}},
    };
    for (const Case& c : cases) {
        for (int jobs : {1, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
            // Each batch starts from no table; a batch without it replaces the file.
            fs::remove(dir.file("book_page2.txt"));
            WriteFileBytes(dir.file("book_page1.txt"), "a file to convert\n");
            told = Told();
            RunWithJobs(c.names, jobs);
            EXPECT_EQ(told.failed, c.failed);
        }
    }
}

// ---- several jobs at once --------------------------------------------------------------------

class JobsTest : public BatchEndingTest {
protected:
    // A mixed batch: plots, a source of two pages, a missing file, a file that holds no plot,
    // a directory, and a second source of an earlier table.
    std::vector<std::string> MixedBatch() {
        std::vector<std::string> paths;
        for (int i = 0; i < 6; ++i) {
            const std::string name = "plot" + std::to_string(i) + ".ps";
            WritePlot(name, 30 + 10 * i);
            paths.push_back(dir.file(name));
        }
        std::string error;
        std::string book;
        for (int page = 1; page <= 2; ++page) {
            EXPECT_TRUE(gsasplot::WriteLargePlot(dir.file("page.tmp"), 20 * page, error)) << error;
            book += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n" +
                    ReadFileBytes(dir.file("page.tmp"));
        }
        fs::remove(dir.file("page.tmp"));
        WriteFileBytes(dir.file("book.ps"), book);
        WriteFileBytes(dir.file("notes.ps"), "%!PS\nnothing drawn here\n");
        fs::create_directory(dir.file("folder.ps"));
        WritePlot("plot0.eps", 25);
        const std::vector<std::string> more = {"book.ps", "missing.ps", "notes.ps", "folder.ps",
                                               "plot0.eps"};
        for (const std::string& name : more) {
            paths.insert(paths.begin() + 3, dir.file(name));
        }
        return paths;
    }
    void RunWithJobs(const std::vector<std::string>& paths, int jobs) {
        FileSet* set = new FileSet(FORMAT_XYYY);
        set->SetJobs(jobs);
        for (const std::string& p : paths) {
            set->AddCopy(p.c_str());
        }
        BatchWorker(session, set);
    }
    // Removes what a batch wrote: the tables and the log.
    void RemoveOutputs() {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".txt") {
                fs::remove(entry.path());
            }
        }
    }
};

TEST_F(JobsTest, FourJobsLeaveWhatOneJobLeaves) {
    TempDir temporaries;
    TmpDirSetting tmpdir(temporaries.path());
    const std::vector<std::string> paths = MixedBatch();
    RunWithJobs(paths, 1);
    const auto one = FilesIn(dir.path());
    const Told toldOne = told;
    const BatchOutcome outcomeOne = session.outcome;
    ASSERT_GE(outcomeOne.total, 12);  // the two-page source counts twice at least
    ASSERT_GT(outcomeOne.converted, 6);
    RemoveOutputs();
    told = Told();
    RunWithJobs(paths, 4);
    EXPECT_TRUE(SameFiles(FilesIn(dir.path()), one));
    EXPECT_EQ(told.failed, toldOne.failed);
    EXPECT_EQ(told.tones, toldOne.tones);  // one tune per file, in the files' order
    EXPECT_EQ(session.outcome.converted, outcomeOne.converted);
    EXPECT_EQ(session.outcome.aborted, false);
    EXPECT_TRUE(fs::is_empty(temporaries.path()));
}

// An abort while four jobs work: no temporary file, and every table there is whole.
TEST_F(JobsTest, AnAbortLeavesOnlyWholeTables) {
    TempDir temporaries;
    TmpDirSetting tmpdir(temporaries.path());
    const std::vector<std::string> paths = MixedBatch();
    RunWithJobs(paths, 1);
    const auto whole = FilesIn(dir.path());
    RemoveOutputs();
    UiOps ops = GetUiOps();
    ops.file_begins = [](int32_t, const char*, int32_t unit, int32_t) {
        if (unit == 5) {
            AbortFlag.store(true);
        }
    };
    SetUiOps(ops);
    RunWithJobs(paths, 4);
    EXPECT_EQ(session.outcome.aborted, true);
    EXPECT_TRUE(fs::is_empty(temporaries.path()));
    for (const auto& file : FilesIn(dir.path())) {
        if (file.first == "log.txt") {
            EXPECT_NE(file.second.find("The process has been aborted by the user."),
                      std::string::npos);
            continue;
        }
        EXPECT_NE(std::find(whole.begin(), whole.end(), file), whole.end()) << file.first;
    }
}

// ---- the table takes its name only when whole ------------------------------------------------

// A curve of `points` points on the line y = x / 2.
CurvePoints Line(int points) {
    CurvePoints line;
    for (int i = 0; i < points; ++i) {
        line.emplace_back(i, i * 0.5);
    }
    return line;
}

TEST(TableNameTest, ATableReplacesTheOldOneWholeAndLeavesNothingBeside) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    WriteFileBytes(path, "an earlier table\r\n");
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, Line(3));
    ASSERT_EQ(TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY), TableResult::TABLE_WRITTEN);
    EXPECT_EQ(ReadFileBytes(path), "(X) \tEXP\r\n0\t0\r\n1\t0.5\r\n2\t1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(TableNameTest, AnAbortWhileTheTableIsWrittenLeavesTheNameAsItWas) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    WriteFileBytes(path, "an earlier table\r\n");
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, Line(20000));
    AbortFlag.store(true);
    const TableResult result = TableWriter(store).WriteTable(path.c_str(), FORMAT_XYYY);
    AbortFlag.store(false);
    EXPECT_EQ(result, TableResult::TABLE_ABORTED);
    EXPECT_EQ(ReadFileBytes(path), "an earlier table\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A process killed in the middle of a table (SIGKILL: nothing of it runs) leaves no file under
// the table's name, only its temporary file beside it.
TEST(TableNameTest, AKillWhileATableIsWrittenLeavesNoFileUnderItsName) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TextStream out;
        if (out.OpenReplacing(path.c_str(), TextStream::TEXT) != 1) {
            _exit(2);
        }
        for (int i = 0; i < 100000; ++i) {
            out << "1\t2\n";
        }
        out.Flush();
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(FileExists(path));
}

// ---- sources the offsets cannot address, and the fatal end ------------------------------------

TEST(SourceSizeTest, ASourceOverTwoGibibytesFailsUnread) {
    TempDir dir;
    const std::string path = dir.file("huge.ps");
    WriteFileBytes(path, "");
    // A sparse file: no byte of it is stored, and none may be read.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(INT32_MAX) + 1), 0);
    TextStream log;
    ASSERT_EQ(log.Open(dir.file("log.txt").c_str(), TextStream::TEXT), 1);
    Converter converter(path.c_str(), nullptr, FORMAT_XYYY);
    EXPECT_EQ(converter.Convert(nullptr, log), 0);
    log.Close();
    // The front end is told why; the log has its line alone.
    EXPECT_EQ(converter.Failure().reason, "Error with Source file. (larger than 2 GiB)");
    const std::string text = ReadFileBytes(dir.file("log.txt"));
    EXPECT_NE(text.find("INPUT : huge.ps\r\n\r\nError with Source file.\r\n"), std::string::npos)
        << text;
    EXPECT_FALSE(FileExists(dir.file("huge.txt")));
}

std::string markerPath;
void WriteMarker() {
    WriteFileBytes(markerPath, "cleaned up");
}

TEST(FatalEndTest, AFatalErrorRunsTheCleanupFirst) {
    TempDir dir;
    markerPath = dir.file("marker");
    EXPECT_EXIT(
        {
            SetFatalCleanup(WriteMarker);
            my_FatalError("Error while testing.");
        },
        ::testing::ExitedWithCode(kConsoleFatalStatus), "Error while testing");
    EXPECT_EQ(ReadFileBytes(markerPath), "cleaned up");
}

}  // namespace
