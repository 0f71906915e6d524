// What a source's structuring comments tell of its end: a whole file, one cut short, and a
// source that has no such comments and so tells nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing.h"
#include "scan/source_end.h"

namespace {

struct EndCase {
    const char* what;
    std::string bytes;
    SourceEnd end;
};

const std::string kHead = "%!PS-Adobe-3.0\n%%Creator: GSAS\n%%Pages: 1\n%%EndComments\n";
const std::string kDeferringHead =
    "%!PS-Adobe-3.0\n%%Creator: GSAS\n%%Pages: (atend)\n%%EndComments\n";
const std::string kProlog = "/n {newpath} bind def\n/l {lineto} bind def\n";
const std::string kPage =
    "%%Page:   1  1\nn    70 2472 m\nCf  71 sf\n(Hist  1) s\n"
    "n  3037  828 m\n 3037  853 l\nst\n";

TEST(ReadSourceEnd, TellsAWholeSourceFromOneCutShort) {
    const std::string longComment = "%" + std::string(9000, 'c') + "\n";  // past a block read
    const std::vector<EndCase> cases = {
        {"a whole page", kHead + kProlog + kPage + "showpage\n%%Trailer\n", SOURCE_END_WHOLE},
        {"a whole page, its trailer promised",
         kDeferringHead + kProlog + kPage + "showpage\n%%Trailer\n%%Pages: 1\n%%EOF\n",
         SOURCE_END_WHOLE},
        {"CR LF, blank lines and what follows the page",
         kHead + kPage + "showpage\r\n\r\n  \r\nend\r\n" + longComment + "%%EOF\r\n",
         SOURCE_END_WHOLE},
        {"no line end after the last", kDeferringHead + kPage + "showpage\n%%Trailer",
         SOURCE_END_WHOLE},
        {"a showpage among other words", kHead + kPage + "gsave showpage grestore\n",
         SOURCE_END_WHOLE},
        {"encapsulated, without pages",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 9 9\n"
         "n 1 2 m\n3 4 l\nst\nshowpage\n",
         SOURCE_END_WHOLE},
        // An encapsulated file may leave its showpage to the program that places it.
        {"encapsulated, without a showpage, its end comment after the drawing",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 9 9\nn 1 2 m\n3 4 l\nst\n%%EOF\n",
         SOURCE_END_WHOLE},
        {"encapsulated, without a showpage, cut in its drawing",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 9 9\nn 1 2 m\n3 4 l\n", SOURCE_END_CUT_SHORT},
        {"not encapsulated, an end comment but no showpage", kHead + kPage + "%%EOF\n",
         SOURCE_END_CUT_SHORT},

        {"cut in the last page's drawing", kHead + kPage, SOURCE_END_CUT_SHORT},
        {"cut inside a line", kHead + kPage.substr(0, kPage.size() - 9), SOURCE_END_CUT_SHORT},
        {"cut inside the showpage line", kHead + kPage + "showp", SOURCE_END_CUT_SHORT},
        {"the last page begun, nothing drawn", kHead + kPage + "showpage\n%%Page:   2  2\n",
         SOURCE_END_CUT_SHORT},
        {"cut in the prolog", kHead + kProlog, SOURCE_END_CUT_SHORT},
        {"the trailer promised, cut before it", kDeferringHead + kPage + "showpage\n",
         SOURCE_END_CUT_SHORT},
        {"the trailer promised, cut inside it", kDeferringHead + kPage + "showpage\n%%Trai",
         SOURCE_END_CUT_SHORT},
        {"a trailer before the last showpage does not follow it",
         kDeferringHead + "%%Trailer\n" + kPage + "showpage\n", SOURCE_END_CUT_SHORT},
        {"drawing after the showpage", kHead + kPage + "showpage\nn 1 2 m\n", SOURCE_END_CUT_SHORT},

        // Without the comments nothing can be told, and the source converts as it always has.
        {"no comments", kPage, SOURCE_END_UNKNOWN},
        {"another first line", "%!PS\n" + kPage, SOURCE_END_UNKNOWN},
        {"the comment not at the first byte", " " + kHead + kPage, SOURCE_END_UNKNOWN},
        {"empty", "", SOURCE_END_UNKNOWN},
        {"shorter than the comment", "%!PS-Ad", SOURCE_END_UNKNOWN},
    };
    TempDir dir;
    const std::string path = dir.file("source.ps");
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(ReadSourceEnd(path.c_str()), c.end);
    }
}

// The lines are read back in blocks: a showpage line or a cut at each place about a block's
// edge is found all the same, as is a last page longer than several blocks.
TEST(ReadSourceEnd, FindsTheLastPageAcrossBlocks) {
    std::string drawing;
    while (drawing.size() < 20000) {
        drawing += " 1234 5678 l\n";
    }
    TempDir dir;
    const std::string path = dir.file("source.ps");
    for (std::size_t pad = 0; pad < 40; ++pad) {
        SCOPED_TRACE("padding " + std::to_string(pad));
        const std::string body = kHead + "%" + std::string(4000 + pad, 'p') + "\n" + drawing;
        WriteFileBytes(path, body + "showpage\n" + std::string(pad, ' ') + "\n%%EOF\n");
        EXPECT_EQ(ReadSourceEnd(path.c_str()), SOURCE_END_WHOLE);
        WriteFileBytes(path, body + std::string(4096 - pad, ' ') + "\n");
        EXPECT_EQ(ReadSourceEnd(path.c_str()), SOURCE_END_CUT_SHORT);
    }
}

TEST(ReadSourceEnd, SaysNothingOfASourceThatCannotBeRead) {
    TempDir dir;
    EXPECT_EQ(ReadSourceEnd(dir.file("missing.ps").c_str()), SOURCE_END_UNKNOWN);
    EXPECT_EQ(ReadSourceEnd(nullptr), SOURCE_END_UNKNOWN);
}

}  // namespace
