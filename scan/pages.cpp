// FindPages: one pass over the source's bytes, looking at the start of every line.
#include "scan/pages.h"

#include <cstdio>   // fopen, fread
#include <cstring>  // memchr

namespace {

constexpr char kPageComment[] = "%%Page:";
constexpr int kPageCommentLength = sizeof kPageComment - 1;
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

// The bytes are read in blocks and only the starts of lines are looked at: the search jumps
// from line end to line end, and a line start that a block cuts in two is matched on in the
// next block.
std::vector<PageRange> FindPages(const char* path) {
    std::vector<PageRange> pages;
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return pages;
    }
    static thread_local char block[kBlockBytes];
    int32_t offset = 0;     // of block[0] in the source
    int matched = 0;        // bytes of the page comment matched at a line start; -1: none
    int32_t lineStart = 0;  // where the line being matched starts
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, file);
        if (n == 0) {
            break;
        }
        std::size_t i = 0;
        while (i < n) {
            if (matched >= 0) {
                while (i < n && matched < kPageCommentLength && block[i] == kPageComment[matched]) {
                    ++i;
                    ++matched;
                }
                if (matched == kPageCommentLength) {
                    if (!pages.empty()) {
                        pages.back().end = lineStart;
                    }
                    pages.push_back({lineStart, 0});
                    matched = -1;
                } else if (i < n) {
                    matched = -1;  // the byte that differs may be the line's end: looked at next
                }
                continue;
            }
            const void* end = std::memchr(block + i, '\n', n - i);
            if (end == nullptr) {
                break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(end) - block) + 1;
            matched = 0;
            lineStart = offset + static_cast<int32_t>(i);
        }
        offset += static_cast<int32_t>(n);
    }
    std::fclose(file);
    if (pages.size() < 2) {
        pages.clear();
        return pages;
    }
    pages.back().end = offset;
    return pages;
}
