// Several jobs at once, watched through the test program's own test points: a thread that
// cannot be made, jobs that really convert at once, and two sources of one table.
#include <gtest/gtest.h>

#include <algorithm>  // sort
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>   // fprintf
#include <cstdlib>  // _Exit
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "batch/job_crew.h"
#include "common/testing.h"
#include "output/output_format.h"  // FORMAT_XYYY
#include "seams/job_test_points.h"
#include "support/ui_seam.h"
#include "tools/examples.h"  // WriteLargePlot

namespace {

namespace fs = std::filesystem;

// Runs `what` on a thread of its own and returns once it has returned. One that has not
// returned after two minutes hangs: the program ends there with a failure, as nothing of the
// test may go while it still runs.
void WithinTwoMinutes(const char* what, const std::function<void()>& run) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread runner([&] {
        run();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, std::chrono::minutes(2), [&] { return done; })) {
        std::fprintf(stderr, "%s never returned\n", what);
        std::_Exit(1);
    }
    lock.unlock();
    runner.join();
}

// ---- the crew --------------------------------------------------------------------------------

void Count(void* runs) {
    static_cast<std::atomic<int>*>(runs)->fetch_add(1);
}

// Start says how many threads took the work when some cannot be made, and Wait returns once
// those have run it; a later Start makes the threads it lacks.
TEST(JobCrewThreads, AThreadThatCannotBeMadeNeitherRunsNorHoldsUpWait) {
    for (int made : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(made) + " of 3 made");
        job_points::Reset();
        job_points::FailThreadStartsAfter(made);
        JobCrew crew;
        std::atomic<int> runs{0};
        EXPECT_EQ(crew.Start(3, Count, &runs), made);
        WithinTwoMinutes("Wait", [&] { crew.Wait(); });
        EXPECT_EQ(runs.load(), made);

        job_points::Reset();
        runs = 0;
        EXPECT_EQ(crew.Start(3, Count, &runs), 3);
        WithinTwoMinutes("Wait", [&] { crew.Wait(); });
        EXPECT_EQ(runs.load(), 3);
    }
    job_points::Reset();
}

// ---- the batch -------------------------------------------------------------------------------

struct Told {
    std::vector<std::string> failed;  // "source: reason"
    std::vector<unsigned> tones;
};
Told told;

void RecordFailure(int32_t source, const char* reason) {
    told.failed.push_back(std::to_string(source) + ": " + reason);
}
void RecordTone(unsigned frequency_hz, unsigned) {
    told.tones.push_back(frequency_hz);
}
void Quiet(int32_t, const char*) {}

class BatchJobs : public ::testing::Test {
protected:
    void SetUp() override {
        saved = GetUiOps();
        UiOps ops{};
        ops.diagnostic = Quiet;
        ops.file_failed = RecordFailure;
        ops.beep = RecordTone;
        SetUiOps(ops);
        told = Told();
        job_points::Reset();
    }
    void TearDown() override {
        SetUiOps(saved);
        job_points::Reset();
    }

    std::string Plot(const std::string& name, std::size_t points) {
        std::string error;
        EXPECT_TRUE(gsasplot::WriteLargePlot(dir.file(name), points, error)) << error;
        return dir.file(name);
    }
    void Run(const std::vector<std::string>& paths, int jobs) {
        FileSet* set = new FileSet(FORMAT_XYYY);
        set->SetJobs(jobs);
        for (const std::string& p : paths) {
            set->AddCopy(p.c_str());
        }
        WithinTwoMinutes("the batch", [this, set] { BatchWorker(session, set); });
    }
    // Removes what a batch wrote: the tables and the log.
    void RemoveOutputs() {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().extension() == ".txt") {
                fs::remove(entry.path());
            }
        }
    }

    TempDir dir;
    UiOps saved;
    BatchSession session;  // what the last batch came to
};

// Where no thread, or fewer than asked, can be made, the jobs there are (this thread at
// least) convert every file, and the batch leaves what one job leaves.
TEST_F(BatchJobs, ThreadsThatCannotBeMadeLoseNoFile) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(Plot("plot" + std::to_string(i) + ".ps", 30 + 10 * i));
    }
    WriteFileBytes(dir.file("notes.ps"), "%!PS\nnothing drawn here\n");
    paths.insert(paths.begin() + 2, dir.file("notes.ps"));
    Run(paths, 1);
    const auto one = FilesIn(dir.path());
    const Told toldOne = told;
    ASSERT_EQ(session.outcome.converted, 5);
    for (int made : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(made) + " threads made");
        RemoveOutputs();
        told = Told();
        job_points::FailThreadStartsAfter(made);
        Run(paths, 4);
        EXPECT_TRUE(SameFiles(FilesIn(dir.path()), one));
        EXPECT_EQ(told.failed, toldOne.failed);
        EXPECT_EQ(told.tones, toldOne.tones);
        EXPECT_EQ(session.outcome.converted, 5);
    }
}

// Two jobs convert two files at once: each file's passes wait until the other's have begun.
TEST_F(BatchJobs, TwoJobsConvertTwoFilesAtOnce) {
    job_points::MeetInPasses(2);
    Run({Plot("a.ps", 40), Plot("b.ps", 50)}, 2);
    EXPECT_TRUE(job_points::AllMet()) << "the second file began only after the first";
    EXPECT_EQ(session.outcome.converted, 2);
}

// While the first source of a table converts, the second waits although a job is free, and is
// then refused: the table stays the first one's.
TEST_F(BatchJobs, TwoSourcesOfOneTableWaitForEachOtherWhileAJobIsFree) {
    const std::vector<std::string> paths = {Plot("run1.ps", 40), Plot("run1.eps", 60)};
    Run({paths[0]}, 1);
    const std::string first = ReadFileBytes(dir.file("run1.txt"));
    told = Told();
    job_points::HoldUntilAJobWaits("run1.ps");
    Run(paths, 2);
    const std::vector<std::string> waited = job_points::Waited();
    ASSERT_FALSE(waited.empty()) << "no job waited";
    EXPECT_EQ(waited, std::vector<std::string>(waited.size(), "run1.eps"));
    EXPECT_EQ(told.failed,
              (std::vector<std::string>{
                  "1: Error with output file. (its table is the one made from " + paths[0] + ")"}));
    EXPECT_EQ(ReadFileBytes(dir.file("run1.txt")), first);
    EXPECT_EQ(session.outcome.converted, 1);
}

// The descriptors this process holds.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// A batch over the tables of an earlier one replaces each with its own, as one job does, and
// lets go of every earlier table it replaced: the jobs hand them to the batch's own thread, or
// let go of them themselves when it has enough to do.
TEST_F(BatchJobs, JobsReplaceEveryEarlierTableAndKeepNoneOfThem) {
    std::vector<std::string> paths;
    for (int i = 0; i < 48; ++i) {
        paths.push_back(Plot("plot" + std::to_string(i) + ".ps", 20 + i % 7));
    }
    Run(paths, 1);
    const auto one = FilesIn(dir.path());
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".txt") {
            WriteFileBytes(entry.path().string(), "an earlier table\r\n");
        }
    }
    const std::size_t before = OpenDescriptors();
    Run(paths, 4);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(SameFiles(FilesIn(dir.path()), one));
    EXPECT_EQ(session.outcome.converted, 48);
}

}  // namespace
