// The process-wide abort request: set by the Abort control, read by the batch and Convert.
#pragma once

#include <atomic>

extern std::atomic<int> AbortFlag;  // 0 or 1; relaxed loads and stores suffice

// 1 when the user has asked to abort.
inline int AbortRequested() {
    return AbortFlag.load(std::memory_order_relaxed) != 0 ? 1 : 0;
}
