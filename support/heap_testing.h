// A test hook of the private heap: makes the next requests fail the way a platform heap can.
#pragma once

enum HeapFailure {
    HEAP_FAILURE_NONE,   // requests reach the platform's heap
    HEAP_FAILURE_NULL,   // every request returns no block
    HEAP_FAILURE_RAISE,  // every request raises, as HEAP_GENERATE_EXCEPTIONS makes a heap do
};

// Stays in force until changed; process-wide.
void SetHeapFailure(HeapFailure mode);
