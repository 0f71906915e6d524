// The process-wide abort request: set by the Abort control, read by the batch and Convert.
#pragma once

#include <atomic>

extern std::atomic<bool> AbortFlag;  // relaxed loads and stores suffice

// Whether the user has asked to abort.
inline bool AbortRequested() {
    return AbortFlag.load(std::memory_order_relaxed);
}
