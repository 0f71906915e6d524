// The batch's kept threads: each Start runs its work on that many threads at once, once on
// each, with the threads of the Starts before.
#include <gtest/gtest.h>

#include <algorithm>  // max
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "batch/job_crew.h"

namespace {

// A work that notes its thread and waits until `expected` threads are in it at once, or until
// a generous deadline, so that a crew that runs it on fewer threads fails instead of hanging.
struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int expected = 0;
    int present = 0;
    int runs = 0;
    bool allMet = true;
    std::set<std::thread::id> threads;

    static void Attend(void* meeting) {
        Meeting& m = *static_cast<Meeting*>(meeting);
        std::unique_lock<std::mutex> lock(m.mutex);
        ++m.runs;
        ++m.present;
        m.threads.insert(std::this_thread::get_id());
        m.arrived.notify_all();
        if (!m.arrived.wait_for(lock, std::chrono::seconds(20),
                                [&m] { return m.present >= m.expected; })) {
            m.allMet = false;
        }
    }
};

TEST(JobCrew, EachStartRunsItsWorkOnThatManyThreadsAtOnceAndKeepsThem) {
    JobCrew crew;
    std::set<std::thread::id> seen;
    std::size_t mostAsked = 0;
    for (int count : {3, 3, 5, 2}) {
        Meeting meeting;
        meeting.expected = count;
        ASSERT_EQ(crew.Start(count, Meeting::Attend, &meeting), count);
        crew.Wait();
        EXPECT_TRUE(meeting.allMet) << count << " threads never met";
        EXPECT_EQ(meeting.runs, count);
        EXPECT_EQ(meeting.threads.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(meeting.threads.count(std::this_thread::get_id()), 0u);
        seen.insert(meeting.threads.begin(), meeting.threads.end());
        // Threads are made only when more are asked for than were ever made.
        mostAsked = std::max(mostAsked, static_cast<std::size_t>(count));
        EXPECT_EQ(seen.size(), mostAsked) << count;
    }
}

// A work that ends at once must not be taken up twice by a thread that comes back quickly.
TEST(JobCrew, AQuickWorkRunsOnceOnEachThreadAndNothingRunsForNone) {
    JobCrew crew;
    struct Runs {
        std::mutex mutex;
        std::multiset<std::thread::id> threads;
    } runs;
    auto note = [](void* r) {
        Runs& into = *static_cast<Runs*>(r);
        std::lock_guard<std::mutex> lock(into.mutex);
        into.threads.insert(std::this_thread::get_id());
    };
    for (int round = 0; round < 200; ++round) {
        runs.threads.clear();
        ASSERT_EQ(crew.Start(4, note, &runs), 4);
        crew.Wait();
        ASSERT_EQ(runs.threads.size(), 4u) << "round " << round;
        for (const std::thread::id& id : runs.threads) {
            ASSERT_EQ(runs.threads.count(id), 1u) << "a thread ran it twice in round " << round;
        }
    }
    runs.threads.clear();
    EXPECT_EQ(crew.Start(0, note, &runs), 0);
    crew.Wait();
    EXPECT_TRUE(runs.threads.empty());
}

}  // namespace
