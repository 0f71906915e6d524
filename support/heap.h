// The private heap: growable arrays of the program's containers live here, apart from new/delete.
#pragma once

#include <cstdint>  // uint32_t

// Never return on failure: an allocation failure ends the process through my_FatalError.
void* my_malloc(uint32_t size);
void* my_realloc(void* block, uint32_t size);
void my_free(void* block);
