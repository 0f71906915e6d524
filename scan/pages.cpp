// The pages of a source: one pass over its bytes, looking at the start of every line.
#include "scan/pages.h"

#include <cstring>  // memchr, memcmp, memmove

namespace {

constexpr char kPageComment[] = "%%Page:";
constexpr std::size_t kPageCommentLength = sizeof kPageComment - 1;
constexpr std::size_t kBlockBytes = 64 * 1024;

// What the line classifier keeps of a line once its blanks are trimmed: a byte of 33 to 127.
bool IsDrawingByte(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 33 && byte <= 127;
}

}  // namespace

PageWalk::PageWalk(const char* path)
    : file(path != nullptr ? std::fopen(path, "rb") : nullptr),
      block(file != nullptr ? new char[kPageCommentLength + kBlockBytes] : nullptr),
      atEnd(file == nullptr) {}

PageWalk::~PageWalk() {
    if (file != nullptr) {
        std::fclose(file);
    }
    delete[] block;
}

// Reads the next block behind the bytes not yet looked at: the last few of a block, too few to
// hold the comment whole, are looked at again at the front of the next. false at the end.
bool PageWalk::ReadBlock() {
    if (atEnd) {
        return false;
    }
    if (lookedTo > 0) {
        startsLine = block[lookedTo - 1] == '\n';
        std::memmove(block, block + lookedTo, held - lookedTo);
        base += static_cast<int32_t>(lookedTo);
        held -= lookedTo;
    }
    const std::size_t n = std::fread(block + held, 1, kBlockBytes, file);
    held += n;
    atEnd = n == 0;
    lookedTo = atEnd ? held : held >= kPageCommentLength ? held - kPageCommentLength + 1 : 0;
    position = 0;
    return true;
}

// Looks at the block from `position` up to `lookedTo`; true as soon as a page line ends the
// present page, which is then given. A plot's body hardly ever holds the comment's first byte,
// so once a page holds a drawing record its bytes are searched for that byte alone.
bool PageWalk::LookForPageEnd(PageRange& page) {
    std::size_t i = position;
    while (i < lookedTo) {
        if (inPageLine) {
            const void* lineEnd = std::memchr(block + i, '\n', lookedTo - i);
            if (lineEnd == nullptr) {
                i = lookedTo;
                break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - block) + 1;
            inPageLine = false;
            continue;
        }
        const bool lineStart = i == 0 ? startsLine : block[i - 1] == '\n';
        if (lineStart && i + kPageCommentLength <= held &&
            std::memcmp(block + i, kPageComment, kPageCommentLength) == 0) {
            const int32_t offset = base + static_cast<int32_t>(i);
            const bool ended = pageStart >= 0 && drawn;
            const PageRange present{pageStart, offset};
            pageStart = offset;
            drawn = false;
            inPageLine = true;
            if (ended) {
                page = present;
                position = i;
                return true;
            }
            continue;
        }
        if (!drawn) {
            drawn = IsDrawingByte(block[i]);
            ++i;
            continue;
        }
        const void* next = std::memchr(block + i + 1, kPageComment[0], lookedTo - i - 1);
        i = next != nullptr ? static_cast<std::size_t>(static_cast<const char*>(next) - block)
                            : lookedTo;
    }
    position = i;
    return false;
}

int PageWalk::Next(PageRange& page) {
    do {
        if (LookForPageEnd(page)) {
            return 1;
        }
    } while (ReadBlock());
    // The end of the source ends the present page.
    const int32_t end = base + static_cast<int32_t>(held);
    if (pageStart >= 0 && drawn) {
        page = PageRange{pageStart, end};
        pageStart = -1;  // given once
        return 1;
    }
    page = PageRange{end, end};
    return 0;
}

int32_t CountPages(const char* path) {
    PageWalk walk(path);
    PageRange page;
    int32_t count = 0;
    while (walk.Next(page) == 1) {
        ++count;
    }
    return count >= 2 ? count : 0;
}

std::vector<PageRange> FindPages(const char* path) {
    std::vector<PageRange> pages;
    PageWalk walk(path);
    PageRange page;
    while (walk.Next(page) == 1) {
        pages.push_back(page);
    }
    if (pages.size() < 2) {
        pages.clear();
    }
    return pages;
}

std::string PageOfText(int32_t number, int32_t count) {
    return "page " + std::to_string(number) + " of " + std::to_string(count);
}
