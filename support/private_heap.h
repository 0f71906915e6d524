// The platform's private heap, as my_malloc, my_realloc and my_free reach it.
#pragma once

#include <cstdint>  // uint32_t

// Creates the heap on first use; later calls do nothing. Only ever first called on the
// user-interface thread, before any worker exists.
void PrivateHeapCreate();
bool PrivateHeapExists();

// Each returns the block, or null when the heap gave none. A request that makes the heap
// raise ends the process through my_FatalError with `raisedMessage`.
void* PrivateHeapAllocate(uint32_t size, const char* raisedMessage);
void* PrivateHeapResize(void* block, uint32_t size, const char* raisedMessage);
void PrivateHeapRelease(void* block);

// False when the block is known not to come from this heap; a platform that cannot tell
// cheaply answers true.
bool PrivateHeapOwns(const void* block);
