// FindPages: one pass over the source's bytes, looking at the start of every line.
#include "scan/pages.h"

#include <cstdio>   // fopen, fread
#include <cstring>  // memchr, memcmp, memmove

namespace {

constexpr char kPageComment[] = "%%Page:";
constexpr int kPageCommentLength = sizeof kPageComment - 1;
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

// The bytes are read in blocks and searched for the comment's first byte, which the body of a
// plot hardly ever holds; a find counts only at the start of a line. The last bytes of a block,
// too few to hold the comment whole, are looked at again with the next block.
std::vector<PageRange> FindPages(const char* path) {
    std::vector<PageRange> pages;
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return pages;
    }
    constexpr std::size_t kCarry = kPageCommentLength;
    static thread_local char block[kCarry + kBlockBytes];
    std::size_t carried = 0;  // bytes at block[0] kept from the end of the last block
    int32_t base = 0;         // the offset of block[0] in the source
    bool startsLine = true;   // whether block[0] begins a line
    for (;;) {
        const std::size_t n = std::fread(block + carried, 1, kBlockBytes, file);
        if (n == 0) {
            break;
        }
        const std::size_t held = carried + n;
        // The positions at which the comment would fit whole.
        const std::size_t fits = held >= kCarry ? held - kCarry + 1 : 0;
        std::size_t i = 0;
        while (i < fits) {
            const void* found = std::memchr(block + i, kPageComment[0], fits - i);
            if (found == nullptr) {
                break;
            }
            const std::size_t at =
                static_cast<std::size_t>(static_cast<const char*>(found) - block);
            const bool lineStart = at == 0 ? startsLine : block[at - 1] == '\n';
            if (lineStart && std::memcmp(block + at, kPageComment, kCarry) == 0) {
                const int32_t first = base + static_cast<int32_t>(at);
                if (!pages.empty()) {
                    pages.back().end = first;
                }
                pages.push_back({first, 0});
            }
            i = at + 1;
        }
        if (fits > 0) {
            startsLine = block[fits - 1] == '\n';
            std::memmove(block, block + fits, held - fits);
            base += static_cast<int32_t>(fits);
            carried = held - fits;
        } else {
            carried = held;
        }
    }
    const int32_t offset = base + static_cast<int32_t>(carried);
    std::fclose(file);
    if (pages.size() < 2) {
        pages.clear();
        return pages;
    }
    pages.back().end = offset;
    return pages;
}
