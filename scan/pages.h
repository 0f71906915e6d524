// The pages of a source: GSAS's printer output puts every plot of one run into one file.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int32_t
#include <cstdio>   // FILE
#include <string>
#include <vector>

// The bytes of one page: from its "%%Page:" line to the next such line, or to the end of the
// source.
struct PageRange {
    int32_t first;
    int32_t end;
};

// A page is a line that begins with "%%Page:" and the lines after it up to the next such line,
// when one of them holds a drawing record (a byte that is not blank). A "%%Page:" line followed
// by blank lines alone (two in a row, or one at the end of the source) begins no page, and its
// bytes belong to none, as the bytes before the first page (comments and procedure
// definitions) do. A source of fewer than two pages is converted as a whole.

// How many pages the source at `path` holds, by one pass over its bytes that keeps nothing of
// a page it has passed; 0 for a source converted whole (fewer than two pages, or a source that
// cannot be read).
int32_t CountPages(const char* path);

// The pages of a source one after the other, each found when it is asked for, in one pass over
// the source: a walk holds the source open and one block of its bytes, however many pages the
// source has.
class PageWalk {
public:
    explicit PageWalk(const char* path);
    ~PageWalk();
    PageWalk(const PageWalk&) = delete;
    PageWalk& operator=(const PageWalk&) = delete;

    // Finds the page after the last one found (the first, at the start) and gives its bytes;
    // 0 when the source holds no further page (or cannot be read), `page` then empty at the
    // byte where the reading ended.
    int Next(PageRange& page);

private:
    bool ReadBlock();
    bool LookForPageEnd(PageRange& page);

    std::FILE* file;
    char* block;               // the bytes read, kept from `base` on
    std::size_t held = 0;      // how many bytes the block holds
    std::size_t lookedTo = 0;  // the positions below which the comment would fit whole
    std::size_t position = 0;  // where the looking goes on
    int32_t base = 0;          // the offset of block[0] in the source
    bool startsLine = true;    // whether block[0] begins a line
    bool atEnd = false;        // the block holds the last bytes of the source
    bool inPageLine = false;   // between a page's "%%Page:" and the end of its line
    bool drawn = true;         // the present page holds a drawing record; the bytes before the
                               // first page are passed over as a page's body is
    int32_t pageStart = -1;    // the present page's first byte; -1 before the first page
};

// The mark of a page in the names made from its source's: page 2 of run1.ps gives the table
// run1_page2.txt.
constexpr char kPageMark[] = "_page";

// Every page of the source at once, in file order, when it holds two or more; none otherwise.
std::vector<PageRange> FindPages(const char* path);

// "page k of n": how the log, a picture's title and the batch's reasons name page `number` of a
// source of `count` pages.
std::string PageOfText(int32_t number, int32_t count);
