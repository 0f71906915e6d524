// The batch tests' own test points (tests/seams/job_test_points.h), linked into the test
// program in place of the programs' empty ones.
#include "seams/job_test_points.h"

#include <chrono>
#include <condition_variable>
#include <cstring>  // strrchr
#include <mutex>

#include "support/test_points.h"

namespace {

// Guards all the state below, since conversions on several threads reach my_TestPoint at once
// while the test sets or reads it.
std::mutex mutex;
std::condition_variable changed;
int startsLeft = -1;  // -1: every thread is made
int meetCount = 0;    // 0: no meeting
int present = 0;
bool allMet = true;
std::string held;  // the file name of the source to hold; empty for none
int arrivals = 0;  // conversions that reached their passes
std::vector<std::string> waited;

std::string NameOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The caller's lock is given up during the wait, so other conversions can come in and raise
// `present`. After 20 seconds without enough of them the conversion goes on, and the failed
// meeting is kept in allMet.
void Meet(std::unique_lock<std::mutex>& lock) {
    ++present;
    changed.notify_all();
    if (!changed.wait_for(lock, std::chrono::seconds(20), [] { return present >= meetCount; })) {
        allMet = false;
    }
}

void Hold(std::unique_lock<std::mutex>& lock) {
    // This conversion is already counted in `arrivals`, so only a later one can exceed `before`. A
    // wait recorded earlier ends the hold at once.
    const int before = arrivals;
    changed.wait_for(lock, std::chrono::minutes(1),
                     [before] { return !waited.empty() || arrivals > before; });
}

}  // namespace

namespace job_points {

void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    startsLeft = -1;
    meetCount = 0;
    present = 0;
    allMet = true;
    held.clear();
    arrivals = 0;
    waited.clear();
}

void FailThreadStartsAfter(int made) {
    std::lock_guard<std::mutex> lock(mutex);
    startsLeft = made;
}

void MeetInPasses(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    meetCount = count;
}

bool AllMet() {
    std::lock_guard<std::mutex> lock(mutex);
    // If no conversion reached its passes, nobody timed out and allMet is still true; the count
    // catches that case.
    return allMet && present >= meetCount;
}

void HoldUntilAJobWaits(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    held = name;
}

std::vector<std::string> Waited() {
    std::lock_guard<std::mutex> lock(mutex);
    return waited;
}

}  // namespace job_points

int my_TestPoint(TestPoint point, const char* path) {
    std::unique_lock<std::mutex> lock(mutex);
    switch (point) {
        case TEST_POINT_THREAD_START:
            if (startsLeft == 0) {
                return 1;
            }
            // After FailThreadStartsAfter(2), two calls take the count from 2 to 0 and return 0,
            // and the third returns 1. A count of -1 stays as it is, so no start fails.
            startsLeft -= startsLeft > 0 ? 1 : 0;
            return 0;
        case TEST_POINT_UNIT_WAITS:
            waited.push_back(NameOf(path));
            changed.notify_all();
            return 0;
        case TEST_POINT_PASSES:
            // Counted before any waiting, so that this arrival can release a conversion that is
            // already in Hold.
            ++arrivals;
            changed.notify_all();
            if (meetCount > 0) {
                Meet(lock);
            }
            if (!held.empty() && NameOf(path) == held) {
                Hold(lock);
            }
            return 0;
        case TEST_POINT_TABLE:
        case TEST_POINT_SOURCE_READ:
        case TEST_POINT_UNIT_ENDED:
        case TEST_POINT_BATCH_BEGINS:
            return 0;
    }
    return 0;
}
