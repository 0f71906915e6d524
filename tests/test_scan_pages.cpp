// The pages of a source: where each "%%Page:" line begins one, and when a source is one whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing.h"
#include "scan/pages.h"

namespace {

struct PagesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> pages;  // the bytes of each page found, in order
};

TEST(FindPages, EachLineBeginningAPageStartsOneWhenThereAreTwoOrMore) {
    const std::string longLine(5000, 'x');  // longer than the piece the search reads
    const std::vector<PagesCase> cases = {
        {"no page", "n 1 2 m\n3 4 l\nst\n", {}},
        {"one page", "%!PS\n%%Page: 1 1\nn 1 2 m\n", {}},
        {"GSAS's printer output",
         "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%Page:   1  1\nA\nshowpage\n%%Page:   2  2\nB\n"
         "showpage\n%%Trailer\n",
         {"%%Page:   1  1\nA\nshowpage\n", "%%Page:   2  2\nB\nshowpage\n%%Trailer\n"}},
        {"the first line, CR LF, no end at the last",
         "%%Page: 1 1\r\nA\r\n%%Page: 2 2\r\nB",
         {"%%Page: 1 1\r\nA\r\n", "%%Page: 2 2\r\nB"}},
        {"three pages, one empty",
         "%%Page: 1\n%%Page: 2\nB\n%%Page: 3\n",
         {"%%Page: 1\n", "%%Page: 2\nB\n", "%%Page: 3\n"}},
        // Only a line that begins with the comment begins a page.
        {"indented, inside a line, misspelt, the page count",
         "%%Page: 1 1\nA\n %%Page: 2 2\nx %%Page: 3 3\n%%page: 4 4\n%%Pages: 2\n%%Page 5\n",
         {}},
        {"after a long line",
         "%%Page: 1 1\n" + longLine + "\n%%Page: 2 2\n",
         {"%%Page: 1 1\n" + longLine + "\n", "%%Page: 2 2\n"}},
        {"in the middle of a long line",
         "%%Page: 1 1\n" + longLine.substr(0, 4095) + "%%Page: 2 2\n",
         {}},
    };
    TempDir dir;
    for (const PagesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("source.ps");
        WriteFileBytes(path, c.bytes);
        const std::vector<PageRange> found = FindPages(path.c_str());
        ASSERT_EQ(found.size(), c.pages.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(c.bytes.substr(static_cast<std::size_t>(found[i].first),
                                     static_cast<std::size_t>(found[i].end - found[i].first)),
                      c.pages[i])
                << "page " << i + 1;
        }
    }
}

// The page comment and the line end before it at every place around the edges of the blocks
// the search reads (a power of two up to 64 KiB), against the line-by-line reading.
TEST(FindPages, ALineStartThatABlockCutsInTwoIsFound) {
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

TEST(FindPages, ASourceThatCannotBeReadHasNone) {
    TempDir dir;
    EXPECT_TRUE(FindPages(dir.file("missing.ps").c_str()).empty());
    EXPECT_TRUE(FindPages(dir.path().c_str()).empty());
    EXPECT_TRUE(FindPages(nullptr).empty());
}

}  // namespace
