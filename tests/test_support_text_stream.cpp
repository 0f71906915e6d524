// TextStream: line ends by translation, numbers through the program's text, closed streams,
// the exclusive open, write failures; GetStreamLength.
#include <gtest/gtest.h>

#include <fcntl.h>         // open
#include <signal.h>        // signal, SIGXFSZ
#include <sys/resource.h>  // setrlimit, RLIMIT_FSIZE
#include <sys/stat.h>      // mkfifo, lstat
#include <unistd.h>        // close

#include <cstdlib>  // _Exit
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing.h"
#include "support/byte_reader.h"
#include "support/files.h"
#include "support/text_stream.h"

namespace {

// Checks the text stream by the bytes it leaves in temporary files, read back untranslated once
// they are flushed or closed. WriteRow sends one fixed row of line ends, a negative integer and
// two doubles; on a stream that is not open it must leave no trace. A refused open leaves the
// stream closed but usable, so the same object can be opened again afterwards.
void WriteRow(TextStream& out) {
    out << "\n" << int32_t{-7} << "\t" << 2.5 << "\t" << 1234565.0 << "\n\nend";
}

}  // namespace

TEST(TextStream, TextWritesCrLfAndBinaryWritesLfAlone) {
    TempDir dir;
    struct Case {
        TextStream::Translation translation;
        const char* bytes;
    };
    for (const Case& c : {Case{TextStream::TEXT, "\r\n-7\t2.5\t1.23457e+006\r\n\r\nend"},
                          Case{TextStream::BINARY, "\n-7\t2.5\t1.23457e+006\n\nend"}}) {
        const std::string path = dir.file("table.txt");
        TextStream out;
        ASSERT_EQ(out.Open(path.c_str(), c.translation), 1);
        EXPECT_EQ(out.IsOpen(), 1);
        WriteRow(out);
        out.Close();
        EXPECT_EQ(out.IsOpen(), 0);
        EXPECT_EQ(ReadFileBytes(path), c.bytes);
        EXPECT_FALSE(out.Failed());
    }
}

TEST(TextStream, OpenEmptiesTheFileAndAClosedStreamWritesNothing) {
    TempDir dir;
    const std::string path = dir.file("log.txt");
    // The old text has 25 bytes and the new one 5, so an open that did not empty the file would
    // leave a tail.
    WriteFileBytes(path, "an older and longer log\r\n");
    TextStream out;
    WriteRow(out);  // not open yet
    ASSERT_EQ(out.Open(path.c_str(), TextStream::TEXT), 1);
    out << "new\n";
    out.Close();
    WriteRow(out);  // closed again
    EXPECT_EQ(ReadFileBytes(path), "new\r\n");

    const std::string missing = dir.file("no such directory/log.txt");
    EXPECT_EQ(out.Open(missing.c_str(), TextStream::TEXT), 0);
    EXPECT_EQ(out.IsOpen(), 0);
    WriteRow(out);
    EXPECT_FALSE(FileExists(missing));
}

TEST(TextStream, ExclusiveOpenIsRefusedWhileAnotherOpenHoldsTheFile) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    WriteFileBytes(path, "previous table\r\n");

    std::FILE* holder = my_OpenExclusive(path.c_str());
    ASSERT_NE(holder, nullptr);
    std::fputs("held", holder);
    // Flushed but not closed, so the bytes can be read back below while the file is still held.
    std::fflush(holder);

    TextStream second;
    EXPECT_EQ(second.OpenExclusive(path.c_str(), TextStream::TEXT), 0);
    EXPECT_EQ(second.IsOpen(), 0);
    second << "lost\n";
    // Another process is refused as well.
    EXPECT_EXIT(
        {
            TextStream other;
            std::_Exit(other.OpenExclusive(path.c_str(), TextStream::TEXT) == 0 ? 3 : 0);
        },
        testing::ExitedWithCode(3), "");
    // The refusals left the holder's bytes alone.
    EXPECT_EQ(ReadFileBytes(path), "held");
    std::fclose(holder);

    ASSERT_EQ(second.OpenExclusive(path.c_str(), TextStream::TEXT), 1);
    // While this one holds it, a plain exclusive open is refused too.
    EXPECT_EQ(my_OpenExclusive(path.c_str()), nullptr);
    second << "x\n";
    second.Close();
    EXPECT_EQ(ReadFileBytes(path), "x\r\n");
}

TEST(TextStream, AWriteThatFailsIsReported) {
    if (!FileExists("/dev/full")) {
        GTEST_SKIP() << "no device that refuses writes";
    }
    TextStream out;
    ASSERT_EQ(out.Open("/dev/full", TextStream::TEXT), 1);
    out << "row\n";
    out.Close();
    EXPECT_TRUE(out.Failed());
}

// ---- a file written under a temporary name, which takes its name only when whole --------------

// A FIFO under the name is no file to replace: the name stays the FIFO's, a reader on it or not.
TEST(ReplacingStream, AFifoUnderTheNameIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);  // so that a writer may open it
    ASSERT_GE(reader, 0);
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "a reader" : "no reader");
        if (!read) {
            close(reader);
        }
        TextStream out;
        EXPECT_EQ(out.OpenReplacing(path.c_str(), TextStream::BINARY), 0);
        out << "a table\n";
        EXPECT_EQ(out.Commit(), 0);
        struct stat info;
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"run1.txt"});
    }
}

// A block the system refuses (here past the largest file the process may write) fails the
// whole file, even when nothing follows it: the name stays as it was, with nothing beside it.
TEST(ReplacingStream, ABlockThatCannotBeWrittenFailsTheFile) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    WriteFileBytes(path, "an earlier table\n");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TextStream out;
    const int opened = out.OpenReplacing(path.c_str(), TextStream::BINARY);
    out << std::string(1 << 16, 'x').c_str();  // exactly one block
    const int committed = out.Commit();
    const bool failed = out.Failed();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(committed, 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFileBytes(path), "an earlier table\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"run1.txt"});
}

// A file closed without its commit lets go of its name: the name keeps its old bytes, nothing
// is left beside it, and the next writer may replace it.
TEST(ReplacingStream, AFileClosedUncommittedLetsGoOfTheName) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    WriteFileBytes(path, "an earlier table\n");
    TextStream first;
    ASSERT_EQ(first.OpenReplacing(path.c_str(), TextStream::BINARY), 1);
    first << "a table cut short\n";
    first.Close();
    EXPECT_EQ(ReadFileBytes(path), "an earlier table\n");
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"run1.txt"});
    TextStream second;
    ASSERT_EQ(second.OpenReplacing(path.c_str(), TextStream::BINARY), 1);
    second << "a whole table\n";
    EXPECT_EQ(second.Commit(), 1);
    EXPECT_EQ(ReadFileBytes(path), "a whole table\n");
}

// A name that cannot be taken at the end (a directory now stands there) leaves no temporary
// file behind.
TEST(ReplacingStream, ARenameThatFailsLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    TextStream out;
    ASSERT_EQ(out.OpenReplacing(path.c_str(), TextStream::BINARY), 1);
    out << "a table\n";
    std::filesystem::create_directory(path);
    WriteFileBytes(path + "/inside", "");  // a directory that is not empty is never replaced
    EXPECT_EQ(out.Commit(), 0);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"run1.txt"});
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(GetStreamLength, CountsBytesAsStoredAndRewinds) {
    TempDir dir;
    const std::string empty = dir.file("empty.txt");
    const std::string lines = dir.file("lines.txt");
    WriteFileBytes(empty, "");
    {
        TextStream out;
        ASSERT_EQ(out.Open(lines.c_str(), TextStream::TEXT), 1);
        for (int i = 0; i < 3; ++i) {
            out << "0123456789\n";
        }
    }
    ByteReader reader;
    ASSERT_EQ(reader.Open(empty.c_str()), 1);
    EXPECT_EQ(GetStreamLength(reader), 0);
    reader.Close();
    ASSERT_EQ(reader.Open(lines.c_str()), 1);
    char line[80];
    // Moves the reader off the start, so that the rewind has something to undo.
    reader.ReadLine(line, sizeof line);
    // Three lines of 10 characters, each with CR and LF: 3 * 12 = 36.
    EXPECT_EQ(GetStreamLength(reader), 36);
    EXPECT_EQ(reader.Tell(), 0);
    reader.ReadLine(line, sizeof line);
    // ReadLine drops the LF but leaves the CR in the line.
    EXPECT_STREQ(line, "0123456789\r");
}
