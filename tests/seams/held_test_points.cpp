// The test build's test points: the terminal program built with them (zelk_held) holds one
// conversion at one point until the test lets it go or the batch is aborted.
//
// ZELK_HOLD_AT names the point ("passes" or "table"), ZELK_HOLD_SOURCE the source's file name.
// When that conversion reaches that point, one byte is written to the descriptor
// ZELK_HOLD_NOTIFY_FD; the conversion then waits until a byte (or the end) can be read from
// ZELK_HOLD_RELEASE_FD or the user has asked to abort. Only the first arrival holds.
#include <poll.h>    // poll
#include <unistd.h>  // write

#include <atomic>
#include <cstdlib>  // getenv, atoi
#include <cstring>  // strcmp, strrchr

#include "support/abort_flag.h"  // AbortRequested
#include "support/test_points.h"

namespace {

const char* PointName(TestPoint point) {
    switch (point) {
        case TEST_POINT_PASSES:
            return "passes";
        case TEST_POINT_TABLE:
            return "table";
    }
    return "";
}

bool IsHeldHere(TestPoint point, const char* sourcePath) {
    const char* at = std::getenv("ZELK_HOLD_AT");
    const char* source = std::getenv("ZELK_HOLD_SOURCE");
    if (at == nullptr || source == nullptr || std::strcmp(at, PointName(point)) != 0) {
        return false;
    }
    const char* slash = std::strrchr(sourcePath, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : sourcePath, source) == 0;
}

int Descriptor(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : -1;
}

}  // namespace

void my_TestPoint(TestPoint point, const char* sourcePath) {
    static std::atomic<bool> held{false};
    if (!IsHeldHere(point, sourcePath) || held.exchange(true)) {
        return;
    }
    if (write(Descriptor("ZELK_HOLD_NOTIFY_FD"), "h", 1) != 1) {
        return;  // nobody to tell: nobody to wait for either
    }
    pollfd release = {Descriptor("ZELK_HOLD_RELEASE_FD"), POLLIN, 0};
    // The abort flag has no descriptor to wait on: it is looked at every millisecond.
    while (!AbortRequested() && poll(&release, 1, 1) == 0) {
    }
}
