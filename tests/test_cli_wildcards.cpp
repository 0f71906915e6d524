// The terminal program's own expansion of wildcards (Windows consoles pass "*.ps" on as typed):
// the matching rule, and which arguments are expanded into which names, over a made-up listing.
#include <gtest/gtest.h>

#include <algorithm>  // count
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"  // ParseCommandLine
#include "cli/wildcards.h"

namespace {

using Words = std::vector<std::string>;

TEST(MatchesWildcards, FollowsTheTableOfPatterns) {
    const struct {
        const char* pattern;
        const char* name;
        int matches;
    } cases[] = {
        {"*.ps", "run1.ps", 1},
        {"*.ps", "RUN1.PS", 1},  // letters compare without case
        {"*.PS", "run1.ps", 1},
        {"*.ps", "run1.psx", 0},  // the whole name must match
        {"*.ps", "run1.ps.txt", 0},
        {"*.ps", ".ps", 1},  // '*' takes no character too
        {"*.ps", "ps", 0},
        {"run?.ps", "run1.ps", 1},
        {"run?.ps", "run.ps", 0},  // '?' takes exactly one
        {"run?.ps", "run12.ps", 0},
        {"run??.ps", "run12.ps", 1},
        {"*1*", "run1.ps", 1},
        {"*a*a*", "banana", 1},  // a '*' given back to let a later one match
        {"*a*a*a*a", "banana", 0},
        {"r*n*.ps", "run-in.ps", 1},
        {"*", "anything", 1},
        {"*", "", 1},
        {"?", "", 0},
        {"*.*", "run1.ps", 1},
        {"*.*", "README", 1},  // a trailing ".*" also takes a name without the dot
        {"run.*", "run", 1},
        {"run.*", "run.ps", 1},
        {"run.*", "runs", 0},
        {"run.ps.*", "run.ps", 1},  // without that dot, whatever dots come before it
        {"*.ps.*", "quartz.ps", 1},
        {"*.ps.*", "quartz.psx", 0},
        {"*.p*", "README", 0},  // only ".*" at the end has that rule
        {"quartz-corundum.ps", "Quartz-Corundum.PS", 1},
        {"\xe4*.ps", "\xe4x.ps", 1},  // bytes past ASCII compare as they are
        {"\xe4*.ps", "\xc4x.ps", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesWildcards(c.pattern, c.name), c.matches)
            << "'" << c.pattern << "' against '" << c.name << "'";
    }
}

TEST(HasWildcards, LooksAtTheLastComponentOnly) {
    const struct {
        const char* argument;
        int has;
    } cases[] = {
        {"*.ps", 1},
        {"run?.ps", 1},
        {"run1.ps", 0},
        {"plots\\*.ps", 1},
        {"plots/*.ps", 1},
        {"C:*.ps", 1},
        {"C:\\data\\*", 1},
        {"dir*\\run1.ps", 0},
        {"dir?/run1.ps", 0},
        {"C:\\d?r\\*.ps", 1},
        {"", 0},
        {"-", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasWildcards(c.argument), c.has) << "'" << c.argument << "'";
    }
}

// A made-up file system: each directory part as a user writes it, and its listing.
std::vector<DirectoryEntry> Listing(const std::string& directory) {
    if (directory.empty()) {
        return {{".", true},         {"..", true},     {"b.ps", false},  {"A.PS", false},
                {"a.ps", false},     {"a2.ps", false}, {"_x.ps", false}, {"notes.txt", false},
                {"folder.ps", true}, {"README", false}};
    }
    if (directory == "plots\\" || directory == "plots/") {
        return {{"run2.ps", false}, {"run10.ps", false}, {"run1.ps", false}};
    }
    if (directory == "bare\\") {
        return {{".", false}, {"..", false}};  // a listing that does not mark them as directories
    }
    if (directory == "C:") {
        return {{"x.ps", false}};
    }
    if (directory == "Z:\\data\\") {
        return {{"Run1.PS", false}, {"run1.txt", false}};
    }
    return {};  // missing, or not readable
}

Words Expanded(const Words& arguments) {
    return ExpandWildcards(arguments, Listing);
}

TEST(ExpandWildcards, ReplacesAPatternByTheFilesItMatchesSortedWithoutCase) {
    const struct {
        Words given;
        Words expanded;
    } cases[] = {
        // '_' sorts before the letters, as in lower case; "A.PS" and "a.ps" keep byte order.
        {{"zelk", "*.ps"}, {"zelk", "_x.ps", "A.PS", "a.ps", "a2.ps", "b.ps"}},
        {{"zelk", "a?.ps"}, {"zelk", "a2.ps"}},
        {{"zelk", "*.*"},
         {"zelk", "_x.ps", "A.PS", "a.ps", "a2.ps", "b.ps", "notes.txt", "README"}},
        // The directory part stays as it was written, separator and all.
        {{"zelk", "plots\\run*.ps"},
         {"zelk", "plots\\run1.ps", "plots\\run10.ps", "plots\\run2.ps"}},
        {{"zelk", "plots/run?.ps"}, {"zelk", "plots/run1.ps", "plots/run2.ps"}},
        {{"zelk", "C:*.ps"}, {"zelk", "C:x.ps"}},
        {{"zelk", "Z:\\data\\*.ps"}, {"zelk", "Z:\\data\\Run1.PS"}},
        // Each pattern in its place among the other files; a name given twice stays twice.
        {{"zelk", "first.ps", "plots\\run1?.ps", "b.ps", "b*.ps"},
         {"zelk", "first.ps", "plots\\run10.ps", "b.ps", "b.ps"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expanded(c.given), c.expanded) << "from '" << c.given.back() << "'";
    }
}

TEST(ExpandWildcards, KeepsWhatMatchesNothingSoThatTheBatchNamesItMissing) {
    const Words cases[] = {
        {"zelk", "*.plot"},   // no file matches
        {"zelk", "folder*"},  // a directory is no match
        {"zelk", ".*"},       // nor are the directory's own entries
        {"zelk", "bare\\*"},  // however the listing marks them
        {"zelk", "?"},
        {"zelk", "missing\\*.ps"},   // the directory cannot be listed
        {"zelk", "pl*ts\\run1.ps"},  // a wildcard above the last component is not expanded
        {"zelk", "run1.ps"},
    };
    for (const Words& given : cases) {
        EXPECT_EQ(Expanded(given), given) << "'" << given.back() << "'";
    }
}

TEST(ExpandWildcards, LeavesTheProgramNameOptionsTheirValuesAndWhatFollowsTheEnd) {
    const Words cases[] = {
        {"*.ps"},  // the program's own name
        {"zelk", "--log", "*.ps", "b.ps"},
        {"zelk", "-f", "*.ps", "b.ps"},  // refused as a format, not read as files
        {"zelk", "-qj", "*.ps", "b.ps"},
        {"zelk", "--format", "a?.ps", "b.ps"},
        {"zelk", "--jobs", "*.ps", "b.ps"},
        {"zelk", "--", "*.ps"},
        {"zelk", "--", "--", "*.ps"},
        {"zelk", "-q", "--", "-v", "a?.ps"},
        {"zelk", "--log=*.ps", "b.ps"},
        {"zelk", "-*.ps"},  // an option, however odd
    };
    for (const Words& given : cases) {
        EXPECT_EQ(Expanded(given), given) << "'" << given[given.size() - 1] << "'";
    }
}

// The expansion's notion of a file argument is the command line parser's: each line holds the
// pattern "b*.ps" once, and the parser takes it for a file exactly when it is expanded.
TEST(ExpandWildcards, ExpandsWhatTheParserTakesForAFile) {
    const struct {
        Words given;
        bool file;
    } cases[] = {
        {{"zelk", "b*.ps"}, true},
        {{"zelk", "-q", "b*.ps"}, true},
        {{"zelk", "-f", "xyxy", "b*.ps"}, true},
        {{"zelk", "-fxyxy", "b*.ps"}, true},  // the value is in the option's argument
        {{"zelk", "-qvfxyxy", "b*.ps"}, true},
        {{"zelk", "-qf", "xyxy", "b*.ps"}, true},
        {{"zelk", "-j", "2", "b*.ps"}, true},
        {{"zelk", "-j2", "b*.ps"}, true},
        {{"zelk", "--format", "xyyy", "b*.ps"}, true},
        {{"zelk", "--format=xyyy", "b*.ps"}, true},
        {{"zelk", "--jobs", "3", "b*.ps"}, true},
        {{"zelk", "--jobs=3", "b*.ps"}, true},
        {{"zelk", "--log=run.log", "b*.ps"}, true},
        {{"zelk", "--csv", "--svg", "--beep", "--quiet", "--verbose", "b*.ps"}, true},
        {{"zelk", "--log", "b*.ps", "a.ps"}, false},
        {{"zelk", "-q", "--log", "b*.ps", "a.ps"}, false},
    };
    for (const auto& c : cases) {
        const std::string where = "in '" + c.given[c.given.size() - 2] + " " + c.given.back() + "'";
        const Words expanded = Expanded(c.given);
        EXPECT_EQ(std::count(expanded.begin(), expanded.end(), "b*.ps") == 0, c.file) << where;

        const std::vector<const char*> argv = ArgumentPointers(c.given);
        CliOptions options;
        std::string error;
        ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error),
                  CLI_RUN)
            << where << ": " << error;
        EXPECT_EQ(std::count(options.files.begin(), options.files.end(), "b*.ps") == 1, c.file)
            << where;
    }
}

// The command line's files are made absolute against the current directory asked once; each
// path comes out as the system's own absolute form, normalised.
TEST(AbsoluteNormalPath, GivesWhatTheSystemsAbsoluteFormGives) {
    const std::string current = CurrentDirectory();
    ASSERT_FALSE(current.empty());
    for (const char* given : {"a.ps", "./a.ps", "sub/../a.ps", "sub//a.ps", "../a.ps", ".",
                              "/abs/./x/../a.ps", "sub/"}) {
        std::error_code ignored;
        const std::string expected =
            std::filesystem::absolute(given, ignored).lexically_normal().string();
        EXPECT_EQ(AbsoluteNormalPath(given, current), expected) << "'" << given << "'";
    }
    EXPECT_EQ(AbsoluteNormalPath("", current), "");  // nothing to make absolute
}

}  // namespace
