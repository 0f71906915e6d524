// my_malloc, my_realloc, my_free: the private heap's rules and fatal messages, on any platform.
#include "support/heap.h"

#include <atomic>

#include "support/heap_testing.h"
#include "support/messages.h"
#include "support/private_heap.h"

namespace {

std::atomic<int> failureMode{HEAP_FAILURE_NONE};

// The low 32 bits of an address as 8 upper-case hexadecimal digits: the same text on every
// platform, which the C library's "%p" does not promise.
void FormatAddress(const void* address, char out[9]) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
    for (int i = 0; i < 8; ++i) {
        out[i] = kHex[(bits >> (28 - 4 * i)) & 0xF];
    }
    out[8] = '\0';
}

// The simulated failures stand in front of the platform's heap: true when the request is to
// give no block; a simulated raise ends the process here.
bool FailsBySimulation(const char* raisedMessage) {
    const int mode = failureMode.load(std::memory_order_relaxed);
    if (mode == HEAP_FAILURE_RAISE) {
        my_FatalError("%s", raisedMessage);
    }
    return mode == HEAP_FAILURE_NULL;
}

void CheckOwned(const void* block, const char* message) {
    if (!PrivateHeapOwns(block)) {
        my_ConsistencyFailure(message);
    }
}

}  // namespace

void SetHeapFailure(HeapFailure mode) {
    failureMode.store(mode, std::memory_order_relaxed);
}

void* my_malloc(uint32_t size) {
    if (size == 0) {
        return nullptr;
    }
    PrivateHeapCreate();
    const char* raised = "Exception in my_malloc.";
    void* block = FailsBySimulation(raised) ? nullptr : PrivateHeapAllocate(size, raised);
    if (block == nullptr) {
        my_FatalError("Memory allocation error.\n malloc(%d)", static_cast<int>(size));
    }
    return block;
}

void* my_realloc(void* block, uint32_t size) {
    PrivateHeapCreate();
    if (block != nullptr) {
        CheckOwned(block, "Error in my_realloc\n");
    }
    if (size == 0) {
        if (block != nullptr) {
            PrivateHeapRelease(block);
        }
        return nullptr;
    }
    const char* raised = "Exception in my_realloc";
    void* grown = FailsBySimulation(raised) ? nullptr
                  : block == nullptr        ? PrivateHeapAllocate(size, raised)
                                            : PrivateHeapResize(block, size, raised);
    if (grown == nullptr) {
        char address[9];
        FormatAddress(block, address);
        my_FatalError("Memory allocation error.\n heap-realloc(%s, %d)", address,
                      static_cast<int>(size));
    }
    return grown;
}

void my_free(void* block) {
    if (block == nullptr || !PrivateHeapExists()) {
        return;
    }
    CheckOwned(block, "Error in my_free\n");
    PrivateHeapRelease(block);
}
