// The manual page docs/zelk.1, written by hand, against the help text the program prints: the
// same synopsis, the same options in the same order and spelling, the same exit statuses.
#include <gtest/gtest.h>

#include <cctype>  // isdigit
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"  // CliHelp
#include "common/testing.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A line of roff as it reads when set: font changes dropped, "\-" a plain hyphen.
std::string Plain(const std::string& roff) {
    std::string text;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 2, "\\f") == 0 && i + 2 < roff.size()) {
            i += 2;  // \fB, \fI, \fR, \fP
        } else if (roff.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else {
            text += roff[i];
        }
    }
    return text;
}

// The lines of one section of the page (".SH NAME" up to the next ".SH").
std::vector<std::string> Section(const std::vector<std::string>& page, const std::string& name) {
    std::vector<std::string> lines;
    bool inside = false;
    for (const std::string& line : page) {
        if (line.compare(0, 4, ".SH ") == 0) {
            inside = line == ".SH " + name;
        } else if (inside) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The lines that follow ".TP" (or ".TP" and ".B") in a section: the tagged paragraphs' tags.
std::vector<std::string> Tags(const std::vector<std::string>& section) {
    std::vector<std::string> tags;
    for (std::size_t i = 0; i + 1 < section.size(); ++i) {
        if (section[i] == ".TP") {
            const std::string& tag = section[i + 1];
            tags.push_back(Plain(tag.compare(0, 3, ".B ") == 0 ? tag.substr(3) : tag));
        }
    }
    return tags;
}

// The help's option column: each line that starts with blanks and a "-", up to the first run
// of two blanks ("  -f, --format=FORMAT  xyyy: ..." gives "-f, --format=FORMAT").
std::vector<std::string> HelpOptions(const std::vector<std::string>& help) {
    std::vector<std::string> options;
    for (const std::string& line : help) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == 0 || start == std::string::npos || line[start] != '-') {
            continue;
        }
        options.push_back(line.substr(start, line.find("  ", start) - start));
    }
    return options;
}

// The numbers that open the help's "Exit status:" items ("0 every file converted, 1 ...").
std::vector<std::string> HelpExitStatuses(const std::string& help) {
    std::vector<std::string> statuses;
    const std::size_t start = help.find("Exit status:");
    if (start == std::string::npos) {
        return statuses;
    }
    std::istringstream words(help.substr(start));
    for (std::string word, before = ":"; words >> word; before = word) {
        const bool number = std::isdigit(static_cast<unsigned char>(word[0])) &&
                            word.find_first_not_of("0123456789") == std::string::npos;
        if (number && (before.back() == ',' || before.back() == ':')) {
            statuses.push_back(word);
        }
    }
    return statuses;
}

class ManPage : public ::testing::Test {
protected:
    void SetUp() override {
        page = Lines(ReadFileBytes(std::string(ZELK_SOURCE_DIR) + "/docs/zelk.1"));
        ASSERT_FALSE(page.empty()) << "docs/zelk.1 cannot be read";
    }
    std::vector<std::string> page;
    const std::vector<std::string> help = Lines(CliHelp());
};

TEST_F(ManPage, SynopsisIsTheUsageLine) {
    const std::vector<std::string> synopsis = Section(page, "SYNOPSIS");
    ASSERT_EQ(synopsis.size(), 2u);
    EXPECT_EQ(".B zelk", synopsis[0]);
    EXPECT_EQ(help[0], "usage: zelk " + Plain(synopsis[1]));
}

TEST_F(ManPage, ListsTheHelpsOptionsInItsOrderAndSpelling) {
    const std::vector<std::string> options = HelpOptions(help);
    ASSERT_FALSE(options.empty()) << "no option line found in the help";
    EXPECT_EQ(options, Tags(Section(page, "OPTIONS")));
}

TEST_F(ManPage, ListsTheHelpsExitStatuses) {
    const std::vector<std::string> statuses = HelpExitStatuses(CliHelp());
    ASSERT_FALSE(statuses.empty()) << "no exit status found in the help";
    EXPECT_EQ(statuses, Tags(Section(page, "EXIT STATUS")));
}

}  // namespace
