// FindPages: one pass over the source's bytes, looking at the start of every line.
#include "scan/pages.h"

#include <cstring>  // memcmp

#include "support/byte_reader.h"

namespace {

constexpr char kPageComment[] = "%%Page:";
constexpr int kPageCommentLength = sizeof kPageComment - 1;

}  // namespace

std::vector<PageRange> FindPages(const char* path) {
    std::vector<PageRange> pages;
    ByteReader reader;
    if (path == nullptr || !reader.Open(path)) {
        return pages;
    }
    // Lines are read in pieces; only a piece that begins a line can begin a page.
    char piece[4096];
    bool lineStart = true;
    for (;;) {
        const int32_t at = reader.Tell();
        const int stored = reader.ReadLine(piece, sizeof piece);
        const int32_t taken = reader.Tell() - at;
        if (taken == 0) {
            break;  // the end of the source
        }
        if (lineStart && stored >= kPageCommentLength &&
            std::memcmp(piece, kPageComment, kPageCommentLength) == 0) {
            if (!pages.empty()) {
                pages.back().end = at;
            }
            pages.push_back({at, 0});
        }
        lineStart = taken > stored;  // the piece ended with its line's "\n"
    }
    if (pages.size() < 2) {
        pages.clear();
        return pages;
    }
    pages.back().end = reader.Tell();
    return pages;
}
