// The test build's test points: the terminal program built with them (zelk_held) holds one
// conversion at one point until the test lets it go or the batch is aborted, or holds every
// conversion until a number of them are in their passes at once.
//
// ZELK_HOLD_AT names the point ("passes", "table", "read", or "begins" with an empty
// ZELK_HOLD_SOURCE), ZELK_HOLD_SOURCE the source's file name. When that conversion reaches
// "passes" or "table", or the batch "begins", one byte is written to the
// descriptor ZELK_HOLD_NOTIFY_FD; the conversion then waits until a byte (or the end) can be
// read from ZELK_HOLD_RELEASE_FD or the user has asked to abort. At "read", between two reads
// of the source, the source is cut to ZELK_TRUNCATE_TO bytes instead, as another program
// might cut it, and the reading goes on. Only the first arrival counts. Apart from the hold,
// ZELK_NOTE_AT names a point ("ended": a unit's conversion has ended) at which every
// conversion writes one byte "n" to ZELK_HOLD_NOTIFY_FD and goes on.
//
// ZELK_PASSES_AFTER_ABORT=1: each conversion that reaches its passes waits there until the
// user has asked to abort, so that a batch that never learns of the request ends the program
// with status 95 after two minutes.
//
// ZELK_MEET_COUNT=N: each conversion that reaches its passes waits there until N conversions
// have reached them, so that N jobs must be converting at once. A batch that never gets there
// ends the program with status 94 after two minutes, rather than hang its test.
#include <poll.h>    // poll
#include <unistd.h>  // write, truncate

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>  // getenv, atoi, atoll
#include <cstring>  // strcmp, strrchr
#include <mutex>

#include "support/abort_flag.h"  // AbortRequested
#include "support/test_points.h"

namespace {

const char* PointName(TestPoint point) {
    switch (point) {
        case TEST_POINT_PASSES:
            return "passes";
        case TEST_POINT_TABLE:
            return "table";
        case TEST_POINT_SOURCE_READ:
            return "read";
        case TEST_POINT_UNIT_ENDED:
            return "ended";
        case TEST_POINT_BATCH_BEGINS:
            return "begins";
        case TEST_POINT_THREAD_START:
        case TEST_POINT_UNIT_WAITS:
            break;
    }
    return "";
}

bool IsHeldHere(TestPoint point, const char* path) {
    const char* at = std::getenv("ZELK_HOLD_AT");
    const char* source = std::getenv("ZELK_HOLD_SOURCE");
    if (at == nullptr || source == nullptr || std::strcmp(at, PointName(point)) != 0) {
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, source) == 0;
}

int Descriptor(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : -1;
}

// Waits until ZELK_MEET_COUNT conversions have come here, when it is set.
void Meet() {
    const char* count = std::getenv("ZELK_MEET_COUNT");
    if (count == nullptr) {
        return;
    }
    static std::mutex mutex;
    static std::condition_variable arrived;
    static int present = 0;
    std::unique_lock<std::mutex> lock(mutex);
    ++present;
    arrived.notify_all();
    const int expected = std::atoi(count);
    if (!arrived.wait_for(lock, std::chrono::minutes(2), [&] { return present >= expected; })) {
        _exit(94);  // fewer conversions at once than the test asked for
    }
}

// Waits until the user has asked to abort, when ZELK_PASSES_AFTER_ABORT is set.
void AwaitAbort() {
    if (std::getenv("ZELK_PASSES_AFTER_ABORT") == nullptr) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The abort flag has no descriptor to wait on: it is looked at every millisecond.
    while (!AbortRequested()) {
        if (std::chrono::steady_clock::now() > deadline) {
            _exit(95);  // the request never reached the batch
        }
        poll(nullptr, 0, 1);
    }
}

}  // namespace

int my_TestPoint(TestPoint point, const char* path) {
    if (point == TEST_POINT_PASSES) {
        Meet();
        AwaitAbort();
    }
    const char* noted = std::getenv("ZELK_NOTE_AT");
    if (noted != nullptr && std::strcmp(noted, PointName(point)) == 0 &&
        write(Descriptor("ZELK_HOLD_NOTIFY_FD"), "n", 1) != 1) {
        _exit(96);  // the test would wait for a note that never comes
    }
    static std::atomic<bool> reached{false};
    if (!IsHeldHere(point, path) || reached.exchange(true)) {
        return 0;
    }
    if (point == TEST_POINT_SOURCE_READ) {
        const char* size = std::getenv("ZELK_TRUNCATE_TO");
        if (size != nullptr && truncate(path, static_cast<off_t>(std::atoll(size))) != 0) {
            _exit(97);  // the test would prove nothing
        }
        return 0;
    }
    if (write(Descriptor("ZELK_HOLD_NOTIFY_FD"), "h", 1) != 1) {
        return 0;  // nobody to tell: nobody to wait for either
    }
    pollfd release = {Descriptor("ZELK_HOLD_RELEASE_FD"), POLLIN, 0};
    // The abort flag has no descriptor to wait on: it is looked at every millisecond.
    while (!AbortRequested() && poll(&release, 1, 1) == 0) {
    }
    return 0;
}
