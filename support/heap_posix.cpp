// The private heap on POSIX: malloc'd storage behind a tagged header, so that a block of the
// ordinary allocator passed to my_realloc or my_free is recognised instead of corrupting it.
#include <atomic>
#include <cstddef>  // max_align_t
#include <cstdint>  // uint32_t, SIZE_MAX
#include <cstdlib>  // malloc, realloc, free

#include "support/private_heap.h"

namespace {

constexpr uint32_t kLiveTag = 0x5A454C4Bu;   // "ZELK": a block handed out by this heap
constexpr uint32_t kFreedTag = 0x46524545u;  // "FREE": written on release, so a second release
                                             // of the same block is refused while its storage
                                             // is not yet reused

// Keeps the caller's block aligned as malloc's own blocks are.
struct alignas(std::max_align_t) Header {
    uint32_t tag;
};

std::atomic<bool> created{false};

Header* HeaderOf(const void* block) {
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) -
                                     sizeof(Header));
}

// A size that cannot carry its header is a request the heap cannot meet. That happens only
// where size_t is 32 bits wide; the widening first keeps the test from reading as always true
// where it is wider.
bool Fits(uint32_t size) {
    const std::size_t wanted = size;
    return wanted <= SIZE_MAX - sizeof(Header);
}

void* Publish(void* storage) {
    if (storage == nullptr) {
        return nullptr;
    }
    Header* header = static_cast<Header*>(storage);
    header->tag = kLiveTag;
    return header + 1;
}

}  // namespace

// malloc needs no heap object; the flag keeps my_free's "before first use" rule.
void PrivateHeapCreate() {
    created.store(true, std::memory_order_relaxed);
}

bool PrivateHeapExists() {
    return created.load(std::memory_order_relaxed);
}

// malloc reports failure by returning nothing; it never raises.
void* PrivateHeapAllocate(uint32_t size, const char*) {
    return Fits(size) ? Publish(std::malloc(sizeof(Header) + size)) : nullptr;
}

void* PrivateHeapResize(void* block, uint32_t size, const char*) {
    // On failure realloc leaves the old block untouched; the caller ends the process anyway.
    return Fits(size) ? Publish(std::realloc(HeaderOf(block), sizeof(Header) + size)) : nullptr;
}

void PrivateHeapRelease(void* block) {
    Header* header = HeaderOf(block);
    header->tag = kFreedTag;
    std::free(header);
}

bool PrivateHeapOwns(const void* block) {
    return HeaderOf(block)->tag == kLiveTag;
}
