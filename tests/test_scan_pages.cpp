// The pages of a source: where each "%%Page:" line begins one, which such lines begin none,
// and when a source is one whole; all at once, counted, and one after the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing.h"
#include "scan/pages.h"

namespace {

using namespace std::string_literals;  // bytes with a NUL among them

struct PagesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> pages;  // the bytes of every page, in order, however many
};

// The bytes of each range in `bytes`.
std::vector<std::string> BytesOf(const std::string& bytes, const std::vector<PageRange>& ranges) {
    std::vector<std::string> pieces;
    for (const PageRange& r : ranges) {
        pieces.push_back(bytes.substr(static_cast<std::size_t>(r.first),
                                      static_cast<std::size_t>(r.end - r.first)));
    }
    return pieces;
}

// Every page the walk gives, until it says there is none; the range it gives then is empty,
// and stays so.
std::vector<PageRange> Walk(const std::string& path) {
    std::vector<PageRange> ranges;
    PageWalk walk(path.c_str());
    PageRange page{-1, -1};
    while (walk.Next(page) == 1) {
        ranges.push_back(page);
    }
    EXPECT_EQ(page.first, page.end) << "the range after the last page";
    const PageRange last = page;
    EXPECT_EQ(walk.Next(page), 0);
    EXPECT_EQ(page.first, last.first);
    EXPECT_EQ(page.end, last.end);
    return ranges;
}

TEST(Pages, EachLineBeginningAPageWithADrawingRecordStartsOne) {
    const std::string longLine(5000, 'x');  // longer than the piece the search reads
    const std::vector<PagesCase> cases = {
        {"no page", "n 1 2 m\n3 4 l\nst\n", {}},
        {"one page", "%!PS\n%%Page: 1 1\nn 1 2 m\n", {"%%Page: 1 1\nn 1 2 m\n"}},
        {"GSAS's printer output",
         "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%Page:   1  1\nA\nshowpage\n%%Page:   2  2\nB\n"
         "showpage\n%%Trailer\n",
         {"%%Page:   1  1\nA\nshowpage\n", "%%Page:   2  2\nB\nshowpage\n%%Trailer\n"}},
        {"the first line, CR LF, no end at the last",
         "%%Page: 1 1\r\nA\r\n%%Page: 2 2\r\nB",
         {"%%Page: 1 1\r\nA\r\n", "%%Page: 2 2\r\nB"}},
        // Only a line that begins with the comment begins a page.
        {"indented, inside a line, misspelt, the page count",
         "%%Page: 1 1\nA\n %%Page: 2 2\nx %%Page: 3 3\n%%page: 4 4\n%%Pages: 2\n%%Page 5\n",
         {"%%Page: 1 1\nA\n %%Page: 2 2\nx %%Page: 3 3\n%%page: 4 4\n%%Pages: 2\n%%Page 5\n"}},
        {"after a long line",
         "%%Page: 1 1\n" + longLine + "\n%%Page: 2 2\nB\n",
         {"%%Page: 1 1\n" + longLine + "\n", "%%Page: 2 2\nB\n"}},
        {"in the middle of a long line",
         "%%Page: 1 1\n" + longLine.substr(0, 4095) + "%%Page: 2 2\n",
         {"%%Page: 1 1\n" + longLine.substr(0, 4095) + "%%Page: 2 2\n"}},
        // A "%%Page:" line with nothing drawn after it begins no page.
        {"a page line at the end of the source",
         "%%Page: 1\nA\n%%Page: 2\nB\n%%Page: 3",
         {"%%Page: 1\nA\n", "%%Page: 2\nB\n"}},
        {"a page line at the end, and a line end",
         "%%Page: 1\nA\n%%Page: 2\nB\n%%Page: 3\n",
         {"%%Page: 1\nA\n", "%%Page: 2\nB\n"}},
        {"two page lines in a row",
         "%%Page: 1\nA\n%%Page: 2\n%%Page: 3\nC\n",
         {"%%Page: 1\nA\n", "%%Page: 3\nC\n"}},
        {"three pages, only one drawn", "%%Page: 1\n%%Page: 2\nB\n%%Page: 3\n", {"%%Page: 2\nB\n"}},
        {"page lines alone", "%%Page: 1 1\n%%Page: 2 2\n%%Page: 3 3\n", {}},
        // Blank is what the line classifier trims: bytes up to 32 and above 127.
        {"blank lines between two page lines",
         "%%Page: 1\nA\n%%Page: 2\r\n \t\r\n\0\x01\xff\xa0\n\n%%Page: 3\nC\n"s,
         {"%%Page: 1\nA\n", "%%Page: 3\nC\n"}},
        {"one byte drawn",
         "%%Page: 1\nA\n%%Page: 2\n   ~\n%%Page: 3\n",
         {"%%Page: 1\nA\n", "%%Page: 2\n   ~\n"}},
    };
    TempDir dir;
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("source.ps");
        WriteFileBytes(path, c.bytes);
        const std::vector<std::string> several =
            c.pages.size() >= 2 ? c.pages : std::vector<std::string>{};
        EXPECT_EQ(BytesOf(c.bytes, FindPages(path.c_str())), several);
        EXPECT_EQ(CountPages(path.c_str()), static_cast<int32_t>(several.size()));
        EXPECT_EQ(BytesOf(c.bytes, Walk(path)), c.pages);
    }
}

// The page comment and the line end before it at every place around the edges of the blocks
// the search reads (a power of two up to 64 KiB), against the line-by-line reading.
TEST(Pages, ALineStartThatABlockCutsInTwoIsFound) {
    TempDir dir;
    const std::string path = dir.file("source.ps");
    for (std::size_t edge : {4096u, 65536u}) {
        for (std::size_t before = edge - 9; before <= edge + 1; ++before) {
            SCOPED_TRACE(before);
            // "%%Page: 1\n" first, filler lines up to `before`, then the second page's line.
            std::string bytes = "%%Page: 1\n";
            while (bytes.size() < before) {
                const std::size_t room = before - bytes.size();
                bytes +=
                    room > 80 ? std::string(79, 'x') + "\n" : std::string(room - 1, 'y') + "\n";
            }
            const std::size_t second = bytes.size();
            bytes += "%%Page: 2\nB\n";
            WriteFileBytes(path, bytes);
            const std::vector<PageRange> found = FindPages(path.c_str());
            ASSERT_EQ(found.size(), 2u);
            EXPECT_EQ(found[1].first, static_cast<int32_t>(second));
            EXPECT_EQ(found[1].end, static_cast<int32_t>(bytes.size()));
            // Without the line end before it the comment stands inside a line: no page.
            bytes[second - 1] = 'z';
            WriteFileBytes(path, bytes);
            EXPECT_TRUE(FindPages(path.c_str()).empty());
        }
    }
}

// A page line padded with blanks so that its line end, and the one byte drawn after it, fall
// at every place around the edges of the blocks: the byte makes the page, a blank does not.
TEST(Pages, TheFirstByteDrawnAfterAPageLineIsSeenAcrossABlockEdge) {
    TempDir dir;
    const std::string path = dir.file("source.ps");
    for (std::size_t edge : {4096u, 65536u}) {
        for (std::size_t lineEnd = edge - 9; lineEnd <= edge + 1; ++lineEnd) {
            SCOPED_TRACE(lineEnd);
            const std::string first = "%%Page: 1\nA\n";
            std::string second = "%%Page: 2";
            second += std::string(lineEnd - first.size() - second.size(), ' ') + "\n";
            for (const char* drawn : {"z\n", " \n"}) {
                const std::string bytes = first + second + drawn + "%%Page: 3\nC\n";
                WriteFileBytes(path, bytes);
                const std::vector<std::string> pages =
                    drawn[0] == 'z'
                        ? std::vector<std::string>{first, second + drawn, "%%Page: 3\nC\n"}
                        : std::vector<std::string>{first, "%%Page: 3\nC\n"};
                EXPECT_EQ(BytesOf(bytes, FindPages(path.c_str())), pages) << drawn;
                EXPECT_EQ(CountPages(path.c_str()), static_cast<int32_t>(pages.size()));
                EXPECT_EQ(BytesOf(bytes, Walk(path)), pages) << drawn;
            }
        }
    }
}

TEST(Pages, ASourceThatCannotBeReadHasNone) {
    TempDir dir;
    for (const std::string& path : {dir.file("missing.ps"), dir.path()}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(FindPages(path.c_str()).empty());
        EXPECT_EQ(CountPages(path.c_str()), 0);
        EXPECT_TRUE(Walk(path).empty());
    }
    EXPECT_TRUE(FindPages(nullptr).empty());
    EXPECT_EQ(CountPages(nullptr), 0);
}

}  // namespace
