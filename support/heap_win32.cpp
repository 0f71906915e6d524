// The private heap on Windows: a growable heap of its own, whose failures raise.
#include <windows.h>

#include "support/messages.h"
#include "support/private_heap.h"

namespace {

HANDLE heap = nullptr;

// Set for the duration of a heap request on this thread: the message to end the process with
// when the request raises. g++ has no __try, so a vectored handler sees the exception first.
thread_local const char* pendingRaise = nullptr;

LONG CALLBACK OnHeapException(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    // HEAP_GENERATE_EXCEPTIONS raises STATUS_NO_MEMORY when the heap is exhausted and
    // STATUS_ACCESS_VIOLATION when it finds itself corrupted.
    if (pendingRaise != nullptr && (code == STATUS_NO_MEMORY || code == STATUS_ACCESS_VIOLATION)) {
        const char* message = pendingRaise;
        pendingRaise = nullptr;
        my_FatalError("%s", message);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

class PendingRaise {
public:
    explicit PendingRaise(const char* message) { pendingRaise = message; }
    ~PendingRaise() { pendingRaise = nullptr; }
    PendingRaise(const PendingRaise&) = delete;
    PendingRaise& operator=(const PendingRaise&) = delete;
};

}  // namespace

void PrivateHeapCreate() {
    static bool handlerAdded = false;
    if (heap != nullptr) {
        return;
    }
    if (!handlerAdded) {
        AddVectoredExceptionHandler(1, OnHeapException);
        handlerAdded = true;
    }
    // Options 0, an initial 4 bytes (the system rounds it up), maximum 0: growable.
    heap = HeapCreate(0, 4, 0);
}

bool PrivateHeapExists() {
    return heap != nullptr;
}

void* PrivateHeapAllocate(uint32_t size, const char* raisedMessage) {
    if (heap == nullptr) {
        return nullptr;
    }
    PendingRaise pending(raisedMessage);
    return HeapAlloc(heap, HEAP_GENERATE_EXCEPTIONS, size);
}

void* PrivateHeapResize(void* block, uint32_t size, const char* raisedMessage) {
    if (heap == nullptr) {
        return nullptr;
    }
    PendingRaise pending(raisedMessage);
    return HeapReAlloc(heap, HEAP_GENERATE_EXCEPTIONS, block, size);
}

void PrivateHeapRelease(void* block) {
    if (heap != nullptr) {
        HeapFree(heap, 0, block);
    }
}

// HeapValidate walks the block's bookkeeping: worth it in debug builds only.
bool PrivateHeapOwns(const void* block) {
#ifdef NDEBUG
    (void)block;
    return true;
#else
    return heap != nullptr && HeapValidate(heap, 0, block);
#endif
}
