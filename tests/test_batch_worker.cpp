// The batch worker through a recording user interface: bars, tones, the log, abort and menus.
#include <gtest/gtest.h>

#include <cmath>      // sin
#include <algorithm>  // min
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>  // tmpfile
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "batch/last_directory.h"
#include "cli/viewer.h"  // PrintTextFile, what a viewer without windows shows
#include "common/log_text.h"
#include "common/plot_kit.h"
#include "common/testing.h"
#include "output/output_format.h"  // FORMAT_XYYY
#include "support/abort_flag.h"
#include "support/ui_seam.h"
#include "tools/plot.h"

namespace {

// ---- a user interface that writes down every call -------------------------------------------

char overallControl, fileControl, abortControl;
char menuBar;
char subMenus[2];
const int kItemsPerSubMenu[2] = {3, 2};  // File: Open, -, Exit; Help: Help, About

std::mutex mutex;
std::condition_variable changed;
std::vector<std::string> events;
std::function<void(const std::string&)> onEvent;  // runs after each event is recorded
std::string viewerText;              // what a terminal viewer showed for the path it was given
std::atomic<int> menuWalksEnded{0};  // EnableMenus has asked past the last submenu
bool batchEnded = false;             // the worker's last call has come; under `mutex`

void Record(const std::string& event) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    changed.notify_all();
    if (onEvent) {
        onEvent(event);
    }
}

std::string NameOf(WindowHandle control) {
    if (control == &overallControl)
        return "overall";
    if (control == &fileControl)
        return "file";
    if (control == &abortControl)
        return "abort";
    return "?";
}

void RecordPost(WindowHandle bar, int position) {
    Record("post " + NameOf(bar) + " " + std::to_string(position));
}
void RecordShow(WindowHandle control, int show) {
    Record((show ? "show " : "hide ") + NameOf(control));
}
void RecordBeep(unsigned hz, unsigned ms) {
    Record("beep " + std::to_string(hz) + " " + std::to_string(ms));
}
MenuHandle RecordGetMenu(WindowHandle) {
    return &menuBar;
}
MenuHandle RecordGetSubMenu(MenuHandle, int position) {
    if (position < 2) {
        return &subMenus[position];
    }
    menuWalksEnded.fetch_add(1);
    changed.notify_all();
    return nullptr;
}
int RecordEnableItem(MenuHandle menu, int item, int enable) {
    const int sub = static_cast<char*>(menu) - subMenus;
    if (item >= kItemsPerSubMenu[sub]) {
        return -1;
    }
    Record((enable ? "enable " : "grey ") + std::to_string(sub) + "." + std::to_string(item));
    return 0;
}
// Set and signalled under the lock, so that a waiter cannot return (and the test end) until
// the worker has finished notifying: after this the worker touches nothing of the test's.
void RecordBatchEnded() {
    std::lock_guard<std::mutex> lock(mutex);
    batchEnded = true;
    changed.notify_all();
}
int RecordShowText(WindowHandle, const char* path) {
    std::FILE* shown = std::tmpfile();
    PrintTextFile(path, shown);
    std::rewind(shown);
    viewerText.clear();
    for (int c = std::fgetc(shown); c != EOF; c = std::fgetc(shown)) {
        viewerText += static_cast<char>(c);
    }
    std::fclose(shown);
    Record(std::string("view ") + path);
    return 0;
}

const std::vector<std::string> kSuccessTune = {"beep 1000 50", "beep 1500 50", "beep 2000 50",
                                               "beep 2500 50", "beep 3000 50", "beep 3500 50",
                                               "beep 4000 50"};
const std::vector<std::string> kFailureTones = {"beep 500 300", "beep 100 100"};

// The events a test looks at: everything but the positions Convert posts while it works.
std::vector<std::string> Seen() {
    std::vector<std::string> seen;
    for (const std::string& e : events) {
        if (e.compare(0, 10, "post file ") != 0 || e == "post file 0") {
            seen.push_back(e);
        }
    }
    return seen;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// ---- plots -----------------------------------------------------------------------------------

// A plot with one run of crosses, a calculated and a difference curve, one row of
// reflection ticks and the zero line.
void WriteGoodPlot(const std::string& path) {
    Refinement r;
    r.x = {10.0, 80.0, 0};
    r.y = {-2000.0, 14000.0, 3};
    for (int i = 0; i < 60; ++i) {
        const double x = 12.0 + i;
        const double y = 6000.0 + 4000.0 * std::sin(i / 6.0);
        r.observed.push_back({x, y + 150.0});
        r.calculated.push_back({x, y});
        r.difference.push_back({x, -1200.0 + 150.0 * std::sin(i / 3.0)});
    }
    r.phases = {{{20.86, 26.64, 36.54, 50.14}, -500.0, "Quartz"}};
    r.zeroLine = true;
    ASSERT_TRUE(WriteRefinement(r, path));
}

// The category lines of the good plot's block.
const std::string kGoodCounts =
    "* Experimental( 1 )\r\n"
    "* Theoretical curve( 1 )\r\n"
    "* Difference curve( 1 )\r\n"
    "* Reflection( 1 )\r\n"
    "* Zero-Line( 1 )\r\n";

class BatchWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetUiOps();
        SetUiOps({RecordPost, RecordShow, RecordBeep, RecordGetMenu, RecordGetSubMenu,
                  RecordEnableItem, RecordShowText, nullptr, nullptr, nullptr, nullptr,
                  RecordBatchEnded});
        session.overallBar = &overallControl;
        session.fileBar = &fileControl;
        session.abortButton = &abortControl;
        events.clear();
        menuWalksEnded.store(0);
        batchEnded = false;
        onEvent = nullptr;
        viewerText.clear();
        AbortFlag.store(false);
        LastDirectory = "before";
        dir = tmp.path() + "/";
        WriteGoodPlot(dir + "good.ps");
        ASSERT_TRUE(gsasplot::WriteNotAPlot(dir + "text.ps"));
    }
    void TearDown() override {
        SetUiOps(saved);
        onEvent = nullptr;
        AbortFlag.store(false);
    }

    // Copies of the good plot under new names, so that each gets its own table.
    std::string Good(const std::string& stem) {
        WriteFileBytes(dir + stem + ".ps", ReadFileBytes(dir + "good.ps"));
        return dir + stem + ".ps";
    }
    FileSet* SetOf(const std::vector<std::string>& paths) {
        FileSet* set = new FileSet(FORMAT_XYYY);
        for (const std::string& p : paths) {
            set->AddCopy(p.c_str());
        }
        return set;
    }
    // The page of a written file as page `number` of another: its lines after its "%%Page:" line.
    std::string PageOf(const std::string& name, int number) {
        return AsPage(ReadFileBytes(dir + name), number);
    }
    // Sets AbortFlag at the first event equal to `trigger` after `skip` earlier ones.
    void AbortAt(const std::string& trigger, int skip) {
        onEvent = [trigger, skip](const std::string& e) mutable {
            if (e == trigger && skip-- == 0) {
                AbortFlag.store(true);
            }
        };
    }

    UiOps saved;
    BatchSession session;
    TempDir tmp;
    std::string dir;
};

TEST_F(BatchWorkerTest, ThreeFilesWithTheSecondFailing) {
    EXPECT_EQ(BatchWorker(session, SetOf({Good("a"), dir + "text.ps", Good("c")})), 1);

    EXPECT_EQ(Seen(),
              Join({{"show overall", "post overall 0", "show file", "show abort"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 33"},
                    {"post file 0"},
                    kFailureTones,
                    {"post overall 66"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 100"},
                    {"hide overall", "hide file", "hide abort", "view " + dir + "log.txt"},
                    {"enable 0.0", "enable 0.1", "enable 0.2", "enable 1.0", "enable 1.1"}}));
    const std::string log = LogHead(dir) + SuccessBlock("a", kGoodCounts) + InputLine("text.ps") +
                            kNotAPlotLine + SuccessBlock("c", kGoodCounts) + kLogRules +
                            "2 out of 3 (66.6667%) Successfully Converted.\r\n\r\n";
    EXPECT_EQ(ReadFileBytes(dir + "log.txt"), log);
    EXPECT_EQ(viewerText, log);
    EXPECT_EQ(LastDirectory, dir);
    EXPECT_EQ(session.logPath, dir + "log.txt");
    EXPECT_EQ(session.outcome.converted, 2);
    EXPECT_EQ(session.outcome.aborted, false);
}

TEST_F(BatchWorkerTest, OneFileNeverShowsTheOverallBar) {
    BatchWorker(session, SetOf({dir + "good.ps"}));
    EXPECT_EQ(Seen(),
              Join({{"show file", "show abort", "post file 0"},
                    kSuccessTune,
                    {"hide file", "hide abort", "view " + dir + "log.txt"},
                    {"enable 0.0", "enable 0.1", "enable 0.2", "enable 1.0", "enable 1.1"}}));
    EXPECT_EQ(ReadFileBytes(dir + "log.txt"),
              LogHead(dir) + SuccessBlock("good", kGoodCounts) + kLogRules +
                  "1 out of 1 (100%) Successfully Converted.\r\n\r\n");
}

TEST_F(BatchWorkerTest, CountLineGivesThePercentageInSixDigits) {
    struct Case {
        int converted;
        int failed;
        const char* line;
    };
    const Case cases[] = {
        {3, 0, "3 out of 3 (100%) Successfully Converted.\r\n\r\n"},
        {1, 2, "1 out of 3 (33.3333%) Successfully Converted.\r\n\r\n"},
        {1, 7, "1 out of 8 (12.5%) Successfully Converted.\r\n\r\n"},
        {1, 6, "1 out of 7 (14.2857%) Successfully Converted.\r\n\r\n"},
        {0, 2, "0 out of 2 (0%) Successfully Converted.\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> paths;
        for (int i = 0; i < c.failed; ++i) {
            paths.push_back(dir + "missing" + std::to_string(i) + ".ps");  // INPUT line only
        }
        for (int i = 0; i < c.converted; ++i) {
            paths.push_back(Good("g" + std::to_string(i)));
        }
        BatchWorker(session, SetOf(paths));
        const std::string log = ReadFileBytes(dir + "log.txt");
        const std::string tail = kLogRules + c.line;
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    }
}

TEST_F(BatchWorkerTest, AbortDuringTheSecondOfThreeFiles) {
    AbortAt("post file 20", 1);  // the second file has read its source once
    BatchWorker(session, SetOf({Good("a"), Good("b"), Good("c")}));

    EXPECT_EQ(Seen(),
              Join({{"show overall", "post overall 0", "show file", "show abort"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 33"},
                    {"post file 0"},  // no tones: the file was cut short
                    {"hide overall", "hide file", "hide abort", "view " + dir + "log.txt"},
                    {"enable 0.0", "enable 0.1", "enable 0.2", "enable 1.0", "enable 1.1"}}));
    EXPECT_EQ(ReadFileBytes(dir + "log.txt"), LogHead(dir) + SuccessBlock("a", kGoodCounts) +
                                                  InputLine("b.ps") + kLogRules + kAbortLine);
    EXPECT_TRUE(FileExists(dir + "a.txt"));
    EXPECT_FALSE(FileExists(dir + "b.txt"));
    EXPECT_FALSE(FileExists(dir + "c.txt"));
    EXPECT_FALSE(AbortFlag.load());  // cleared once the log has been shown
    EXPECT_EQ(session.outcome.aborted, true);
}

TEST_F(BatchWorkerTest, AbortDuringTheLastFilesTuneGivesTheAbortLine) {
    AbortAt("beep 2500 50", 1);
    BatchWorker(session, SetOf({Good("a"), Good("b")}));

    // The tune plays to its end; the file counts as converted in its block, but the bar does
    // not move and the tail has no count.
    EXPECT_EQ(Seen(),
              Join({{"show overall", "post overall 0", "show file", "show abort"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 50"},
                    {"post file 0"},
                    kSuccessTune,
                    {"hide overall", "hide file", "hide abort", "view " + dir + "log.txt"},
                    {"enable 0.0", "enable 0.1", "enable 0.2", "enable 1.0", "enable 1.1"}}));
    EXPECT_EQ(ReadFileBytes(dir + "log.txt"), LogHead(dir) + SuccessBlock("a", kGoodCounts) +
                                                  SuccessBlock("b", kGoodCounts) + kLogRules +
                                                  kAbortLine);
    EXPECT_TRUE(FileExists(dir + "b.txt"));
}

TEST_F(BatchWorkerTest, AnEmptySetWritesNoLogAndTheViewerSaysSo) {
    TempDir cwd;  // an empty current directory, where a log with an empty path would land
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    BatchWorker(session, new FileSet(FORMAT_XYYY));
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    std::filesystem::current_path(saved);
    EXPECT_EQ(Seen(),
              Join({{"show file", "show abort", "hide file", "hide abort", "view "},
                    {"enable 0.0", "enable 0.1", "enable 0.2", "enable 1.0", "enable 1.1"}}));
    EXPECT_EQ(session.logPath, "");
    EXPECT_EQ(LastDirectory, "before");
    EXPECT_EQ(viewerText, std::string(ViewerOpenErrorText) + "\n");
    EXPECT_EQ(viewerText.substr(0, 31), "\nError occured opening a file.\n");
}

TEST_F(BatchWorkerTest, TheLogGoesIntoTheFirstFilesDirectoryHoweverLongItIs) {
    // Lengths with the trailing separator, around the 259 characters of a 260-byte buffer.
    for (std::size_t length : {200, 258, 259, 260, 518, 700}) {
        SCOPED_TRACE(length);
        std::string deep = dir + "n";
        while (deep.size() + 1 < length) {
            deep += "/" + std::string(std::min<std::size_t>(length - deep.size() - 2, 200), 'd');
        }
        deep += "/";
        ASSERT_EQ(deep.size(), length);
        std::filesystem::create_directories(deep);
        BatchWorker(session, SetOf({deep + "run.ps"}));
        EXPECT_EQ(LastDirectory, deep);
        EXPECT_EQ(session.logPath, deep + "log.txt");
        EXPECT_EQ(ReadFileBytes(deep + "log.txt").substr(0, length + 15), LogHead(deep));
    }
}

TEST_F(BatchWorkerTest, StartBatchWorkerGreysTheMenusAndRunsTheWorkerOnItsOwnThread) {
    AbortFlag.store(true);  // left over from an earlier batch: StartBatchWorker clears it
    int busyWhileShown = -1;
    onEvent = [this, &busyWhileShown](const std::string& e) {
        if (e.compare(0, 5, "view ") == 0) {
            busyWhileShown = session.busy.load();
        }
    };
    EXPECT_EQ(StartBatchWorker(session, SetOf({dir + "good.ps"})), 1);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The worker's last act: once it has come, the detached thread is done with the test.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [] { return batchEnded; }));
    }
    EXPECT_EQ(menuWalksEnded.load(), 2);
    EXPECT_EQ(busyWhileShown, 1);
    EXPECT_EQ(session.busy.load(), false);
    const std::vector<std::string> seen = Seen();
    const std::vector<std::string> greyed = {"grey 0.0", "grey 0.1", "grey 0.2", "grey 1.0",
                                             "grey 1.1"};
    ASSERT_GE(seen.size(), greyed.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), greyed);
    EXPECT_EQ(seen[5], "show file");
    EXPECT_NE(ReadFileBytes(dir + "log.txt").find("1 out of 1 (100%)"), std::string::npos);
}

// GSAS's printer output holds one plot per page. A source of three pages, the second of which
// draws no plot, converts page by page: each page's table holds what the page alone gives, the
// failed page fails alone, and every page counts as one file of the batch.
TEST_F(BatchWorkerTest, EachPageOfASourceOfSeveralPagesIsAFileOfItsOwn) {
    const std::string pages[] = {PageOf("good.ps", 1), PageOf("text.ps", 2), PageOf("good.ps", 3)};
    WriteFileBytes(dir + "run.ps", "%!PS-Adobe-3.0\n%%Pages: (atend)\n" + pages[0] + pages[1] +
                                       pages[2] + "%%Trailer\n");
    WriteFileBytes(dir + "alone.ps", pages[2] + "%%Trailer\n");
    BatchWorker(session, SetOf({dir + "alone.ps", dir + "run.ps"}));

    EXPECT_EQ(Seen(),
              Join({{"show overall", "post overall 0", "show file", "show abort"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 25"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 50"},
                    {"post file 0"},
                    kFailureTones,
                    {"post overall 75"},
                    {"post file 0"},
                    kSuccessTune,
                    {"post overall 100"},
                    {"hide overall", "hide file", "hide abort", "view " + dir + "log.txt"},
                    {"enable 0.0", "enable 0.1", "enable 0.2", "enable 1.0", "enable 1.1"}}));
    auto pageBlock = [](int k) {
        return InputLine("run.ps (page " + std::to_string(k) + " of 3)") + kGoodCounts +
               "\r\nOUTPUT: run_page" + std::to_string(k) +
               ".txt\r\n\r\n>>>> Conversion Success <<<<\r\n";
    };
    EXPECT_EQ(ReadFileBytes(dir + "log.txt"),
              LogHead(dir) + SuccessBlock("alone", kGoodCounts) + pageBlock(1) +
                  InputLine("run.ps (page 2 of 3)") + kNotAPlotLine + pageBlock(3) + kLogRules +
                  "3 out of 4 (75%) Successfully Converted.\r\n\r\n");
    EXPECT_EQ(session.outcome.total, 4);
    EXPECT_EQ(session.outcome.converted, 3);
    const std::string table = ReadFileBytes(dir + "alone.txt");
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(ReadFileBytes(dir + "run_page1.txt"), table);
    EXPECT_EQ(ReadFileBytes(dir + "run_page3.txt"), table);
    EXPECT_FALSE(FileExists(dir + "run_page2.txt"));
    EXPECT_FALSE(FileExists(dir + "run.txt"));
}

TEST_F(BatchWorkerTest, AbortDuringAPageEndsTheBatchThere) {
    WriteFileBytes(dir + "run.ps", PageOf("good.ps", 1) + PageOf("good.ps", 2));
    AbortAt("post file 20", 1);  // the second page has read its bytes once
    BatchWorker(session, SetOf({dir + "run.ps", Good("after")}));
    EXPECT_TRUE(FileExists(dir + "run_page1.txt"));
    EXPECT_FALSE(FileExists(dir + "run_page2.txt"));
    EXPECT_FALSE(FileExists(dir + "after.txt"));
    const std::string log = ReadFileBytes(dir + "log.txt");
    const std::string tail = InputLine("run.ps (page 2 of 2)") + kLogRules + kAbortLine;
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

// Both front ends say a scaled plot in these words after the file's name: the window's box of
// notes and the terminal program's standard error must not drift apart.
TEST(ScaledPlotNote, NamesThePageTheRangesAndWhetherTheTableHoldsThemDividedBack) {
    struct Case {
        const char* page;
        const char* ranges;
        bool dividedBack;
        const char* note;
    };
    const Case cases[] = {
        {"", "x2 from 40, x4 from 60", false,
         "drawn scaled: x2 from 40, x4 from 60; --unscale divides them back"},
        {"", "x2 from 40", true, "drawn scaled: x2 from 40; divided back"},
        {"page 2 of 3: ", "x8 from 90.5", false,
         "page 2 of 3: drawn scaled: x8 from 90.5; --unscale divides them back"},
        {"page 1 of 2: ", "x16 from 120", true,
         "page 1 of 2: drawn scaled: x16 from 120; divided back"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaledPlotNote(c.page, c.ranges, c.dividedBack), c.note);
    }
}

}  // namespace
