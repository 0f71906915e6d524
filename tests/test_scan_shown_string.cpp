// The text of a line that shows a string: a string is read to its matching parenthesis, so that
// a title with parentheses of its own is one text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/shown_string.h"

namespace {

struct StringCase {
    const char* line;
    int shown;
    const char* text;  // when shown
};

TEST(ReadShownString, ReadsAStringToItsMatchingParenthesis) {
    const std::vector<StringCase> cases = {
        {"(Counts) s", 1, "Counts"},
        {"  (2\\gH, deg                ) s\r", 1, "2\\gH, deg                "},
        // GSAS's third title line, its scale ranges: one string with pairs inside.
        {"(Scaling: 40.0(  2.0X)  60.0(  4.0X)  90.0(  8.0X) 120.0( 16.0X)   ) s", 1,
         "Scaling: 40.0(  2.0X)  60.0(  4.0X)  90.0(  8.0X) 120.0( 16.0X)   "},
        {"(a((b))c)s", 1, "a((b))c"},
        {"() s", 1, ""},
        {"(a \\) b) s", 1, "a \\) b"},  // an escaped parenthesis does not close
        {"(a \\( b) s", 1, "a \\( b"},  // nor does one open
        {"( 0.5    ) s", 1, " 0.5    "},
        // Not one string shown.
        {"(a(b) s", 0, ""},
        {"(a) b) s", 0, ""},
        {"(a) show", 0, ""},
        {"(a)", 0, ""},
        {"(a) s s", 0, ""},
        {"x (a) s", 0, ""},
        {"n 70 50 m", 0, ""},
        {"", 0, ""},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = "before";
        EXPECT_EQ(ReadShownString(c.line, text), c.shown);
        if (c.shown) {
            EXPECT_EQ(text, c.text);
        }
    }
}

}  // namespace
