// The private heap: growable arrays of the program's containers live here, apart from new/delete.
#pragma once

#include <cstdint>  // int32_t, uint32_t

// Never return on failure: an allocation failure ends the process through my_FatalError.
void* my_malloc(uint32_t size);
void* my_realloc(void* block, uint32_t size);
void my_free(void* block);

// Makes room for one more element in an array grown `step` elements at a time: the capacity
// is the count rounded up to a multiple of the step, so a full array is one whose count is
// such a multiple (0 included, when the array is still null).
template <typename T>
void my_GrowForOne(T*& items, int32_t count, int32_t step) {
    if (count % step == 0) {
        const uint32_t slots = static_cast<uint32_t>(count) + static_cast<uint32_t>(step);
        items = static_cast<T*>(my_realloc(items, slots * static_cast<uint32_t>(sizeof(T))));
    }
}
