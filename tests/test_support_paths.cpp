// Path helpers: directory split, file-name part and extension change under both platforms'
// rules (only a "." of the file name counts; Windows' rule takes plain names only), path
// comparison under both case rules, the executable's and the current directory.
#include <gtest/gtest.h>

#include <cctype>   // isalnum
#include <cstring>  // strcpy, memset
#include <filesystem>
#include <string>

#include "common/testing.h"
#include "support/paths.h"

namespace {

// Pins the path helpers with tables whose cases run under both platforms' rules, passed in
// explicitly, so either platform's results can be checked on one machine. PathDirectory and
// NameOffset turn the buffer and pointer results into values that compare and print easily.
// PathDirectory first fills its 260-byte buffer with "#", so that a missing terminator shows up in
// the text. The last two tests depend on the real process instead: where its executable lies, and
// its current directory, which has to be put back.
std::string PathDirectory(const std::string& path, const PathRule& rule = kPlatformPaths) {
    char destination[260];
    std::memset(destination, '#', sizeof destination);
    GetPathDirectory(destination, path.c_str(), rule);
    return destination;
}

// Where the name begins in the path, or -1 for null.
long NameOffset(const char* path, const PathRule& rule) {
    // A part inside the path has an offset of 0 or more, so -1 cannot be mistaken for a name that
    // begins at the start.
    const char* name = GetFileNamePart(path, rule);
    return name == nullptr ? -1 : name - path;
}

}  // namespace

TEST(GetPathDirectory, KeepsDriveAndDirectoryWithTheirSeparator) {
    struct Case {
        const char* path;
        const char* windows;
        const char* posix;  // "\\" and ":" are bytes of a name
    };
    // Each result ends just after the last separator. In "/data/a\\b.ps" that is the backslash for
    // Windows, giving "/data/a\\", but the "/" for POSIX, giving "/data/". Windows' rule also
    // accepts "/" here, unlike in GetFileNamePart, where reaching it refuses the name.
    for (const Case& c : {
             Case{"C:\\data\\run1.ps", "C:\\data\\", ""},
             Case{"run1.ps", "", ""},
             Case{"", "", ""},
             Case{"C:\\", "C:\\", ""},
             Case{"C:run1.ps", "C:", ""},
             Case{"\\\\server\\share\\run1.ps", "\\\\server\\share\\", ""},
             Case{"C:\\data/run1.ps", "C:\\data/", "C:\\data/"},
             Case{"/data/run.1/plot.ps", "/data/run.1/", "/data/run.1/"},
             Case{"/data/a\\b.ps", "/data/a\\", "/data/"},
             Case{"data/", "data/", "data/"},
         }) {
        EXPECT_EQ(PathDirectory(c.path, kWindowsPaths), c.windows) << c.path;
        EXPECT_EQ(PathDirectory(c.path, kPosixPaths), c.posix) << c.path;
    }
}

TEST(GetPathDirectory, CutsADirectoryTooLongForTheDestination) {
    // The directory part is 402 characters long: two separators and 400 letters. The 260-byte
    // destination keeps the first 259 and the terminating zero.
    const std::string path = "/" + std::string(400, 'd') + "/run1.ps";
    EXPECT_EQ(PathDirectory(path), path.substr(0, 259));
}

TEST(GetFileNamePart, TakesPlainNamesOnlyUnderWindowsRuleAndAnyNameUnderPosix) {
    struct Case {
        const char* path;
        long windows;  // "\\" and ":" separate, "/" refuses, plain names only
        long posix;    // after the last "/", whatever it holds
    };
    // Under Windows' rule the last separator decides: "/data/a\\b.ps" gives 8, because the name
    // starts after the backslash and the "/" before it does not matter. A path that ends in a
    // separator gives the offset of its terminating zero, an empty name rather than null. "/x.ps"
    // gives 0 because its "/" is the first character, which is not examined.
    for (const Case& c : {
             Case{"C:\\data\\run1.ps", 8, 0},
             Case{"C:\\data\\my run (2)+old.ps", 8, 0},
             Case{"C:\\data\\a_b-c.d", 8, 0},
             Case{"C:\\data\\run#1.ps", -1, 0},
             Case{"C:\\data\\run&1.ps", -1, 0},
             Case{"C:\\data\\run~1.ps", -1, 0},
             Case{"C:\\data\\run,1.ps", -1, 0},
             Case{"C:\\data\\run'1.ps", -1, 0},
             Case{"C:\\data\\run!.ps", -1, 0},
             Case{"C:\\data\\r\xC3\xA9sum\xC3\xA9.ps", -1, 0},
             Case{"C:\\data\\", 8, 0},
             Case{"C:", 2, 0},
             Case{"ab", 0, 0},
             Case{"#ab", 0, 0},  // Windows: the first character is never examined
             Case{"a", -1, 0},
             Case{"", -1, -1},
             Case{"C:\\data/run1.ps", -1, 8},
             Case{"/data/run1.ps", -1, 6},
             Case{"/data/run#1.ps", -1, 6},
             Case{"/data/x=0.5.ps", -1, 6},
             Case{"/data/Fe2O3[100K].ps", -1, 6},
             Case{"/data/Probe_\xCE\xB1.ps", -1, 6},
             Case{"/data/a\\b.ps", 8, 6},
             Case{"/data/c:d.ps", 8, 6},
             Case{"/x.ps", 0, 1},
             Case{"/data/", -1, 6},
         }) {
        EXPECT_EQ(NameOffset(c.path, kWindowsPaths), c.windows) << c.path;
        EXPECT_EQ(NameOffset(c.path, kPosixPaths), c.posix) << c.path;
    }
}

// The reason a refused name is given names exactly the characters the rule takes.
TEST(GetFileNamePart, WindowsRuleTakesWhatItsReasonSays) {
    const std::string reason = kPlainNameReason;
    // The phrase searched for is 11 characters long, so the list starts right after it.
    // kPlainNameReason must keep this phrase: without it find returns npos, and adding 11 wraps
    // round to 10, a wrong starting point.
    const std::string listed = reason.substr(reason.find("spaces and ") + 11);
    // Starts at 1, since a zero byte would end the path early.
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // Bytes from 128 up count as letters in no case, whatever the locale says.
        const bool said =
            (byte < 128 && std::isalnum(byte) != 0) || listed.find(c) != std::string::npos;
        // A separator is not part of a plain name, yet the result is not null: the name then
        // simply begins at "y".
        const bool separates = c == '\\' || c == ':';
        // The byte under test stands between "x" and "y", so it is neither the first character of
        // the path, which is never examined, nor the last.
        const std::string path = std::string("C:\\x") + c + "y";
        EXPECT_EQ(GetFileNamePart(path.c_str(), kWindowsPaths) != nullptr, said || separates)
            << "byte " << byte;
    }
    EXPECT_EQ(LongPathReason(kWindowsPaths), "a path may hold at most 260 characters");
}

TEST(ChangeExtension, ReplacesOrAppendsTheExtensionOfTheFileName) {
    struct Case {
        const char* path;
        const char* windows;  // the path changed under Windows' rule, and its result
        // 0 means the extension was set, 1 that there was no name to change. Blanks at both ends
        // are removed even then: " \t " becomes "" with result 1.
        int windowsResult;
        const char* posix;  // under POSIX's, where "\\" is part of a name
        int posixResult;
    };
    // The same bytes can split differently. In "C:\\run.1\\plot" POSIX sees one long name whose
    // last "." is in "run.1", so everything after it is replaced and "C:\\run.txt" remains. A path
    // whose only "." is its first character, as in ".ps", is left alone, while "C:\\data\\.ps"
    // does change.
    for (const Case& c : {
             Case{"C:\\data\\run1.ps", "C:\\data\\run1.txt", 0, "C:\\data\\run1.txt", 0},
             Case{"C:\\data\\run1", "C:\\data\\run1.txt", 0, "C:\\data\\run1.txt", 0},
             Case{"  C:\\data\\run1.ps \t\r\n", "C:\\data\\run1.txt", 0, "C:\\data\\run1.txt", 0},
             Case{"C:\\data\\run1.", "C:\\data\\run1.txt", 0, "C:\\data\\run1.txt", 0},
             Case{"run.1.ps", "run.1.txt", 0, "run.1.txt", 0},
             Case{"x", "x.txt", 0, "x.txt", 0},
             Case{"C:\\data\\.ps", "C:\\data\\.txt", 0, "C:\\data\\.txt", 0},
             Case{".ps", ".ps", 1, ".ps", 1},
             Case{" \t ", "", 1, "", 1},
             Case{"", "", 1, "", 1},
             // A "." in a directory name is no extension.
             Case{"C:\\run.1\\plot", "C:\\run.1\\plot.txt", 0, "C:\\run.txt", 0},
             Case{"/data/run.1/plot", "/data/run.1/plot.txt", 0, "/data/run.1/plot.txt", 0},
             Case{"/data/run.1/plot.ps", "/data/run.1/plot.txt", 0, "/data/run.1/plot.txt", 0},
             Case{".\\plot", ".\\plot.txt", 0, ".\\plot", 1},
             Case{"../plot", "../plot.txt", 0, "../plot.txt", 0},
             Case{"/data/a:b.ps", "/data/a:b.txt", 0, "/data/a:b.txt", 0},
             Case{"/data/x=0.5", "/data/x=0.txt", 0, "/data/x=0.txt", 0},
         }) {
        // The change is made in place and may lengthen the text, as "x" becomes "x.txt", so the
        // buffer has room beyond the longest case.
        char buffer[300];
        std::strcpy(buffer, c.path);
        EXPECT_EQ(ChangeExtension(buffer, "txt", kWindowsPaths), c.windowsResult) << c.path;
        EXPECT_STREQ(buffer, c.windows) << c.path;
        // The first call has already altered the buffer, so the second rule needs a fresh copy.
        std::strcpy(buffer, c.path);
        EXPECT_EQ(ChangeExtension(buffer, "txt", kPosixPaths), c.posixResult) << c.path;
        EXPECT_STREQ(buffer, c.posix) << c.path;
    }
}

TEST(SamePath, IsExactOnPosixAndBlindToAsciiCaseOnWindows) {
    struct Case {
        const char* a;
        const char* b;
        int posix;
        int windows;
    };
    for (const Case& c : {
             Case{"/data/run1.txt", "/data/run1.txt", 1, 1},
             Case{"/data/RUN1.TXT", "/data/RUN1.txt", 0, 1},
             Case{"C:\\data\\run1.txt", "c:\\DATA\\Run1.TXT", 0, 1},
             Case{"/data/run1.txt", "/data/run1.txt2", 0, 0},  // one text a prefix of the other
             Case{"/data/run1.txt", "/data/run2.txt", 0, 0}, Case{"", "", 1, 1},
             Case{"caf\xe9.txt", "caf\xc9.txt", 0, 0},  // only ASCII letters have a case
             Case{"a[.txt", "a{.txt", 0, 0},            // "[" and "{" lie 32 apart, as cases do
         }) {
        EXPECT_EQ(SamePathWith(c.a, c.b, false), c.posix) << c.a << " " << c.b;
        // Both orders are tried because a comparison that stops at the end of its first text would
        // accept "/data/run1.txt" against "/data/run1.txt2" one way round only.
        EXPECT_EQ(SamePathWith(c.b, c.a, false), c.posix) << c.b << " " << c.a;
        EXPECT_EQ(SamePathWith(c.a, c.b, true), c.windows) << c.a << " " << c.b;
        EXPECT_EQ(SamePathWith(c.b, c.a, true), c.windows) << c.b << " " << c.a;
        // The keys paths are looked up by agree with the comparison under either rule.
        EXPECT_EQ(PathKeyWith(c.a, false) == PathKeyWith(c.b, false), c.posix == 1)
            << c.a << " " << c.b;
        EXPECT_EQ(PathKeyWith(c.a, true) == PathKeyWith(c.b, true), c.windows == 1)
            << c.a << " " << c.b;
    }
#ifdef _WIN32
    // SamePath takes no case rule, so its answer depends on the platform and each branch checks
    // its own.
    EXPECT_EQ(SamePath("C:\\RUN1.TXT", "C:\\run1.txt"), 1);
#else
    EXPECT_EQ(SamePath("/data/RUN1.TXT", "/data/RUN1.txt"), 0);
#endif
}

TEST(GetExeDirectory, IsTheDirectoryHoldingThisProgram) {
    char directory[260];
    ASSERT_EQ(GetExeDirectory(directory), 1);
    const std::string dir = directory;
    ASSERT_FALSE(dir.empty());
    // The closing separator lets callers append a file name directly, as the next line does.
    EXPECT_EQ(dir.back(), '/');
    // Holds only while the test program is built under this file name.
    EXPECT_TRUE(FileExists(dir + "test_support_paths")) << dir;
}

TEST(CurrentDir, FollowsSetCurrentDirAndHasNoTrailingSeparatorBelowTheRoot) {
    // The current directory belongs to the whole process. It is saved here and restored on the
    // last line, or later tests would run in the directory that the loop leaves, "/".
    const std::filesystem::path before = std::filesystem::current_path();
    TempDir dir;
    // Symbolic links are resolved first, because the system may report the current directory by
    // its real path even when the temporary directory was reached through a link.
    const std::string target = std::filesystem::canonical(dir.path()).string();
    struct Case {
        std::string directory;
        std::string expected;
    };
    // A trailing separator is dropped, except for the root, where it is the whole path.
    for (const Case& c : {Case{target, target}, Case{target + "/", target}, Case{"/", "/"}}) {
        ASSERT_EQ(SetCurrentDir(c.directory.c_str()), 1) << c.directory;
        char* current = GetCurrentDir();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(std::string(current), c.expected);
        // The caller owns the returned text and must release it with delete[].
        delete[] current;
    }
    // A directory that does not exist gives 0 rather than ending the program.
    EXPECT_EQ(SetCurrentDir(dir.file("missing").c_str()), 0);
    ASSERT_EQ(SetCurrentDir(before.string().c_str()), 1);
}
