// LAD.DAT: the remembered directory, its silent failures and its 260-byte limits.
#include <gtest/gtest.h>

#include <cstdio>  // FILE, fopen, setvbuf
#include <filesystem>
#include <optional>
#include <string>

#include "batch/batch_worker.h"  // LastDirectory
#include "batch/last_directory.h"
#include "common/testing.h"
#include "support/exceptions.h"

namespace fs = std::filesystem;

namespace {

// Casting each shifted value to char keeps its low byte, and the lowest byte comes first: 261
// (0x105) becomes 05 01 00 00. The braces build the string from four chars, so zero bytes count
// like any other.
std::string Le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// The file as the program writes it for a directory: its length with the terminator, the
// bytes, the terminator.
std::string LadBytes(const std::string& directory) {
    // For "/t" this gives 03 00 00 00, the two characters and a zero byte. The terminator is added
    // as a counted string, because appending the literal "\0" would add nothing.
    return Le32(static_cast<uint32_t>(directory.size() + 1)) + directory + std::string(1, '\0');
}

// A new directory whose path, with a trailing separator, is exactly `length` characters.
std::string DirectoryOfLength(const std::string& base, std::size_t length) {
    // A base of 50 characters and a length of 260 first gain "/" and 200 letters (251), then "/"
    // and 7 letters (259); the separator added on return makes 260. The base must be shorter than
    // the length, or the check below fails.
    std::string path = base;
    while (path.size() + 1 < length) {
        // Components stay well below the platform's 255-byte name limit.
        const std::size_t room = length - path.size() - 2;
        // The "/" is not part of room: the 2 subtracted above covers it and the trailing
        // separator.
        path += "/" + std::string(room < 200 ? room : 200, 'd');
    }
    fs::create_directories(path);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_EQ(path.size() + 1, length);
    return path + "/";
}

// Keeps the process's current directory, ExeDirectory and LastDirectory around each test.
class LastDirectoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        savedCwd = fs::current_path();
        // The tests compare paths as text with what current_path() reports, so symbolic links in
        // the temporary path must be resolved first.
        root = fs::canonical(tmp.path()).string();
        exe = root + "/exe";
        target = root + "/target";
        elsewhere = root + "/elsewhere";
        fs::create_directories(exe);
        fs::create_directories(target);
        fs::create_directories(elsewhere);
        // Starting away from target makes a load that changes the directory visible; "before" does
        // the same for LastDirectory.
        fs::current_path(elsewhere);
        ExeDirectory = exe + "/";
        LastDirectory = "before";
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the process has left the temporary
        // tree while tmp still exists.
        fs::current_path(savedCwd);
        ExeDirectory.clear();
        LastDirectory.clear();
    }
    // Reads ExeDirectory at the time of the call; the separator must already be at its end.
    std::string LadPath() const { return ExeDirectory + "LAD.DAT"; }

    TempDir tmp;
    fs::path savedCwd;
    // These four carry no trailing separator, unlike ExeDirectory, and match the form in which the
    // current directory is saved.
    std::string root, exe, target, elsewhere;
};

TEST_F(LastDirectoryFile, RestoresTheSavedDirectory) {
    struct Case {
        const char* situation;
        std::string bytes;
        std::string directory;
    };
    // 259 characters and the terminator: the whole 260 bytes the field may hold.
    const std::string longest = DirectoryOfLength(root + "/deep", 260).substr(0, 259);
    // In the row with a zero in the middle the declared length is the text plus 5, which covers
    // "\0abc\0". The last declared byte is therefore still zero, as a valid file needs.
    const Case cases[] = {
        {"the directory and its terminator", LadBytes(target), target},
        {"extra bytes after the declared directory are ignored", LadBytes(target) + "junk", target},
        {"a zero in the middle: the text up to it is used",
         Le32(static_cast<uint32_t>(target.size() + 5)) + target + std::string("\0abc\0", 5),
         target},
        {"a directory field of 260 bytes", LadBytes(longest), longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // A successful row leaves both values at its own directory, so they are set back or the
        // next row could pass without loading anything.
        fs::current_path(elsewhere);
        LastDirectory = "before";
        WriteFileBytes(LadPath(), c.bytes);
        LoadLastDirectory("LAD.DAT");
        EXPECT_EQ(LastDirectory, c.directory);
        EXPECT_EQ(fs::current_path().string(), c.directory);
    }
}

TEST_F(LastDirectoryFile, SavesTheCurrentDirectoryAndReadsItBack) {
    fs::current_path(target);
    SaveLastDirectory("LAD.DAT");
    EXPECT_EQ(ReadFileBytes(LadPath()), LadBytes(target));

    // Moves away first, so that only the load can bring the process back to target.
    fs::current_path(elsewhere);
    LoadLastDirectory("LAD.DAT");
    EXPECT_EQ(LastDirectory, target);
    EXPECT_EQ(fs::current_path().string(), target);
}

// Every way the file can fail is silent: nothing thrown, the remembered directory and the
// current directory as they were, and the file as the row says.
TEST_F(LastDirectoryFile, EveryFailureIsSilentAndChangesNothing) {
    enum Direction { LOAD, SAVE };
    struct Row {
        const char* situation;
        Direction direction;
        std::string exeDirectory;           // ExeDirectory for this row
        // An empty string here means an existing file of no bytes, which is not the same as none.
        std::optional<std::string> before;  // LAD.DAT before; none: no file
        std::string cwd;                    // the current directory during the row
        std::string lastDirectory;          // LastDirectory afterwards
        std::optional<std::string> after;   // LAD.DAT afterwards; none: no file
        bool ladIsDirectory = false;        // a directory stands where LAD.DAT should be
    };
    // 253 characters plus the 7 of "LAD.DAT" make 260, one more than fits beside a terminator in
    // 260 bytes.
    const std::string longExe = DirectoryOfLength(root + "/long", 253);
    const std::string longCwd = DirectoryOfLength(root + "/deep", 261);  // 260 without "/"
    const std::string missingExe = root + "/no-such-directory/";
    const std::string good = LadBytes(target);
    // Never created, so the file itself is valid and only the change of directory fails. That row
    // expects LastDirectory to take the saved path while the current directory stays.
    const std::string gone = root + "/gone";
    const std::string exeDir = exe + "/";
    // The declared length leaves out the terminator, so the last declared byte is the final letter
    // of the path.
    const std::string notTerminated = Le32(static_cast<uint32_t>(target.size())) + target;
    // All 261 declared bytes are present and the last is zero, which leaves the length as the only
    // reason to refuse the file.
    const std::string tooLong =
        Le32(261) + target + std::string(261 - target.size(), '\0');  // a terminator in place
    // Declares the whole of target but supplies only two bytes, so the read runs into the end of
    // the file.
    const std::string shortDirectory = Le32(static_cast<uint32_t>(target.size() + 1)) + "/t";

    // The last row starts with a good LAD.DAT and expects an empty one: a save that meets too long
    // a current directory has already emptied the file.
    const Row rows[] = {
        {"load: executable directory plus name longer than 259", LOAD, longExe, good, elsewhere,
         "before", good},
        {"save: executable directory plus name longer than 259", SAVE, longExe, std::nullopt,
         target, "before", std::nullopt},
        {"load: no LAD.DAT", LOAD, exeDir, std::nullopt, elsewhere, "before", std::nullopt},
        {"load: LAD.DAT is not a readable file", LOAD, exeDir, std::nullopt, elsewhere, "before",
         std::nullopt, true},
        {"load: fewer than 4 bytes", LOAD, exeDir, std::string("\x08\0\0", 3), elsewhere, "before",
         std::string("\x08\0\0", 3)},
        {"load: an empty file", LOAD, exeDir, std::string(), elsewhere, "before", std::string()},
        {"load: fewer directory bytes than declared", LOAD, exeDir, shortDirectory, elsewhere,
         "before", shortDirectory},
        {"load: declared length 0", LOAD, exeDir, Le32(0) + std::string(1, '\0'), elsewhere,
         "before", Le32(0) + std::string(1, '\0')},
        {"load: declared length 261", LOAD, exeDir, tooLong, elsewhere, "before", tooLong},
        {"load: directory not ending in a zero byte", LOAD, exeDir, notTerminated, elsewhere,
         "before", notTerminated},
        {"load: the saved directory no longer exists", LOAD, exeDir, LadBytes(gone), elsewhere,
         gone, LadBytes(gone)},
        {"save: LAD.DAT cannot be created", SAVE, missingExe, std::nullopt, target, "before",
         std::nullopt},
        {"save: current directory of 260 characters", SAVE, exeDir, good, longCwd.substr(0, 260),
         "before", std::string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        ExeDirectory = row.exeDirectory;
        LastDirectory = "before";
        // With an error code remove_all reports failure through it instead of throwing, so a row
        // whose directory does not exist gets through the cleanup.
        std::error_code ignored;
        fs::remove_all(ExeDirectory + "LAD.DAT", ignored);
        if (row.before) {
            WriteFileBytes(ExeDirectory + "LAD.DAT", *row.before);
        } else if (row.ladIsDirectory) {
            fs::create_directory(ExeDirectory + "LAD.DAT");
        }
        fs::current_path(row.cwd);

        if (row.direction == LOAD) {
            LoadLastDirectory("LAD.DAT");
        } else {
            SaveLastDirectory("LAD.DAT");
        }

        EXPECT_EQ(LastDirectory, row.lastDirectory);
        EXPECT_EQ(fs::current_path().string(), row.cwd);
        if (row.after) {
            EXPECT_EQ(ReadFileBytes(ExeDirectory + "LAD.DAT"), *row.after);
        } else {
            // With no bytes expected, something may exist under the name only in the row that put
            // a directory there, and it must still be there.
            EXPECT_EQ(FileExists(ExeDirectory + "LAD.DAT"), row.ladIsDirectory);
        }
        fs::remove_all(ExeDirectory + "LAD.DAT", ignored);
    }
}

TEST_F(LastDirectoryFile, ExecutableDirectoryOf252CharactersIsTheLongestThatWorks) {
    struct Case {
        std::size_t length;
        bool remembered;
    };
    // 252 + 7 characters and a terminator fill the 260 bytes exactly; 253 needs 261.
    for (const Case c : {Case{252, true}, Case{253, false}}) {
        SCOPED_TRACE(c.length);
        // The length is part of the base name, so the two cases use separate trees and neither
        // finds the other's file.
        ExeDirectory = DirectoryOfLength(root + "/exe" + std::to_string(c.length), c.length);
        ASSERT_EQ(ExeDirectory.size(), c.length);
        fs::current_path(target);
        SaveLastDirectory("LAD.DAT");
        EXPECT_EQ(FileExists(ExeDirectory + "LAD.DAT"), c.remembered);

        // Written by the test itself, so the load is checked apart from the save: at 253 a valid
        // file is in place and must still be passed over.
        WriteFileBytes(ExeDirectory + "LAD.DAT", LadBytes(target));
        fs::current_path(elsewhere);
        LastDirectory = "before";
        LoadLastDirectory("LAD.DAT");
        EXPECT_EQ(LastDirectory, c.remembered ? target : "before");
        EXPECT_EQ(fs::current_path().string(), c.remembered ? target : elsewhere);
    }
}

TEST_F(LastDirectoryFile, ACurrentDirectoryOf259CharactersIsSaved) {
    // The helper counts the trailing separator, so 260 less that character gives 259. With the
    // terminator the saved field is 260 bytes, the largest a load accepts.
    const std::string cwd = DirectoryOfLength(root + "/deep", 260).substr(0, 259);
    fs::current_path(cwd);
    SaveLastDirectory("LAD.DAT");
    EXPECT_EQ(ReadFileBytes(LadPath()), LadBytes(cwd));
}

TEST(LastDirectoryHelpers, ShortTransfersThrowIoError) {
    TempDir tmp;
    // One byte short of the four that ReadUInt32 needs.
    WriteFileBytes(tmp.file("three"), std::string("\x01\x02\x03", 3));
    std::FILE* in = std::fopen(tmp.file("three").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_THROW(ReadUInt32(in), io_error);
    std::fclose(in);

    // The top byte, 0x81, has its high bit set, so a reader that widened signed chars would give a
    // wrong value. The two letters after it show that exactly four bytes were consumed.
    WriteFileBytes(tmp.file("le"), std::string("\x04\x03\x02\x81xy", 6));
    in = std::fopen(tmp.file("le").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadUInt32(in), 0x81020304u);
    // One byte more than is read, and zeroed, so the text is terminated for the comparison.
    char two[3] = {};
    ReadBytes(in, two, 2);
    EXPECT_STREQ(two, "xy");
    // The six bytes are used up, so even a single further byte is a short read.
    EXPECT_THROW(ReadBytes(in, two, 1), io_error);
    std::fclose(in);

    // A device that takes no byte: an unbuffered stream sees the short write at once.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        // Leaves the test here; the read checks above have already run and still count.
        GTEST_SKIP() << "no /dev/full on this system";
    }
    // Has to come before the first write, since setvbuf may only be used on a stream that has had
    // no other operation.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_THROW(WriteUInt32(full, 8), io_error);
    EXPECT_THROW(WriteBytes(full, "abc", 3), io_error);
    std::fclose(full);
}

}  // namespace
