// ByteReader: line reads across its buffer, exact positions, seeking, length, failed opens.
#include <gtest/gtest.h>

#include <unistd.h>  // truncate

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testing.h"
#include "support/byte_reader.h"
#include "scan/record.h"

namespace {

constexpr int kLine = 80;  // the classifier's line buffer

// What reading `bytes` from `start` with 80-byte line reads must give: each piece with the
// position it started at.
std::vector<std::pair<int32_t, std::string>> ExpectedPieces(const std::string& bytes,
                                                            std::size_t start) {
    // Works as the reference for the reader: it cuts the string in memory with no buffer, so a
    // difference from ReadPieces points at refills or positions.
    std::vector<std::pair<int32_t, std::string>> pieces;
    std::size_t at = start;
    while (at < bytes.size()) {
        const std::size_t from = at;
        std::string text;
        // A piece holds at most 79 bytes, as the 80th place is for the closing zero. A "\r" is
        // ordinary text here and stays in the piece.
        while (at < bytes.size() && text.size() < kLine - 1 && bytes[at] != '\n') {
            text += bytes[at++];
        }
        // The "\n" is swallowed only if the piece had room left. A line of exactly 79 bytes at
        // offset 0 thus gives two pieces: the 79 bytes at 0, then an empty one at 79 that takes
        // the "\n".
        if (at < bytes.size() && bytes[at] == '\n' && text.size() < kLine - 1) {
            ++at;
        }
        pieces.emplace_back(static_cast<int32_t>(from), text);
    }
    return pieces;
}

std::vector<std::pair<int32_t, std::string>> ReadPieces(ByteReader& reader) {
    std::vector<std::pair<int32_t, std::string>> pieces;
    char line[kLine];
    while (!reader.AtEnd()) {
        // The position is taken before the read, since the read moves it past the piece and its
        // line end.
        const int32_t at = reader.Tell();
        const int n = reader.ReadLine(line, kLine);
        // The end shows only once a read runs into it, so after a final "\n" one more read gives
        // nothing and is dropped. An empty line also gives 0 but without the end, and is kept.
        if (reader.AtEnd() && n == 0) {
            break;
        }
        pieces.emplace_back(at, std::string(line, static_cast<std::size_t>(n)));
    }
    return pieces;
}

// Several hundred kilobytes of lines of every length from 0 to 200 bytes, so that lines and
// their "\n" fall on every side of the reader's refills.
std::string MixedLines() {
    std::string bytes;
    uint32_t seed = 12345;
    while (bytes.size() < 600000) {
        // Unsigned arithmetic wraps, and the seed is fixed, so every run gets the same bytes.
        seed = seed * 1103515245u + 12345u;
        const std::size_t length = (seed >> 8) % 201;
        for (std::size_t i = 0; i < length; ++i) {
            // The bytes run from 33 to 122, so no line end can turn up inside a line.
            bytes += static_cast<char>('!' + (i + length) % 90);
        }
        bytes += (seed & 16) ? "\r\n" : "\n";
    }
    return bytes + "no line end";
}

class ScanReader : public ::testing::Test {
protected:
    void Write(const std::string& content) {
        // The content is kept so that tests can work out the expected pieces from the very bytes
        // on disk.
        bytes = content;
        WriteFileBytes(path, bytes);
        ASSERT_EQ(reader.Open(path.c_str()), 1);
    }
    TempDir dir;
    // Members are initialised in the order they are declared, so `dir` has to stand before `path`.
    std::string path = dir.file("source.ps");
    std::string bytes;
    ByteReader reader;
};

TEST_F(ScanReader, LineReadsAcrossRefillsKeepExactPositions) {
    Write(MixedLines());
    EXPECT_EQ(ReadPieces(reader), ExpectedPieces(bytes, 0));
    EXPECT_EQ(reader.Tell(), static_cast<int32_t>(bytes.size()));
}

TEST_F(ScanReader, SeekToReadsOnFromAnyReachableOffset) {
    Write(MixedLines());
    // Near and far, forwards and backwards, inside and outside the bytes already buffered.
    const std::size_t targets[] = {
        0, 1, 65535, 65536, 65537, 300001, 5, bytes.size() - 3, bytes.size(), 131072, 0};
    for (std::size_t target : targets) {
        SCOPED_TRACE(target);
        // From the second target on, the reader stands at the end when it seeks, so the seek must
        // also clear that state. Even a seek to the length itself leaves AtEnd false until the
        // next read.
        ASSERT_EQ(reader.SeekTo(static_cast<int32_t>(target)), 1);
        EXPECT_FALSE(reader.AtEnd());
        EXPECT_EQ(reader.Tell(), static_cast<int32_t>(target));
        EXPECT_EQ(ReadPieces(reader), ExpectedPieces(bytes, target));
    }
}

TEST_F(ScanReader, UnreachableOffsetEndsReadingAtTheLength) {
    Write("st\n100 200 l\n");
    // The length is 13, so 14 is the nearest offset past it that must be refused; 13 itself would
    // be accepted.
    const int32_t length = static_cast<int32_t>(bytes.size());
    char line[kLine];
    for (int32_t target : {-1, length + 1, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(reader.SeekTo(target), 0);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(reader.Tell(), length);
        EXPECT_EQ(reader.ReadLine(line, kLine), 0);
        EXPECT_EQ(line[0], '\0');
        // Starting from -1 shows that the end record really writes its offset.
        int32_t x = 0, y = 0, offset = -1;
        double value = 0;
        EXPECT_EQ(ReadRecord(reader, x, y, value, offset), RK_EOF);
        EXPECT_EQ(offset, length);
    }
    // A refused seek must not spoil the reader: a good one afterwards reads "100 200 l" from 3.
    ASSERT_EQ(reader.SeekTo(3), 1);
    EXPECT_EQ(ReadPieces(reader), ExpectedPieces(bytes, 3));
}

TEST_F(ScanReader, LengthCountsEveryByteAndRewinds) {
    Write("one\r\ntwo\r\nthree\r\n");
    char line[kLine];
    while (!reader.AtEnd()) {
        reader.ReadLine(line, kLine);
    }
    // 5 + 5 + 7 bytes, with both bytes of each CR LF counted.
    EXPECT_EQ(reader.Length(), 17);
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.Tell(), 0);
    EXPECT_EQ(ReadPieces(reader), ExpectedPieces(bytes, 0));
}

TEST_F(ScanReader, EmptyFileEndsAtTheFirstRead) {
    Write("");
    EXPECT_EQ(reader.Length(), 0);
    EXPECT_FALSE(reader.AtEnd());
    // Filled beforehand, so that the zero found below must come from the read.
    char line[kLine] = "junk";
    EXPECT_EQ(reader.ReadLine(line, kLine), 0);
    EXPECT_EQ(line[0], '\0');
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Tell(), 0);
}

TEST_F(ScanReader, OpenFailsForAMissingFileOrADirectory) {
    EXPECT_EQ(reader.Open(dir.file("missing.ps").c_str()), 0);
    EXPECT_EQ(reader.IsOpen(), 0);
    EXPECT_EQ(reader.Open(dir.path().c_str()), 0);
    EXPECT_EQ(reader.IsOpen(), 0);
    EXPECT_EQ(reader.Open(nullptr), 0);
}

TEST_F(ScanReader, ClosedReaderEndsInsteadOfLooping) {
    // The fixture's reader has not been opened here, since this test doesn't call Write.
    char line[kLine];
    EXPECT_EQ(reader.ReadLine(line, kLine), 0);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.SeekTo(0), 0);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Length(), 0);
    int32_t x = 0, y = 0, offset = -1;
    double value = 0;
    EXPECT_EQ(ReadRecord(reader, x, y, value, offset), RK_EOF);
    EXPECT_EQ(offset, 0);
}

// A file cut short or grown after it was opened is told from one left alone, so
// that what was read is never taken for the file.
TEST_F(ScanReader, ChangedTellsAFileCutOrGrownSinceItWasOpened) {
    struct Case {
        const char* what;
        long long cutTo;  // -1: not cut
        const char* appended;
        bool changed;
    };
    const Case cases[] = {
        {"left alone", -1, "", false},
        {"cut between two reads", 100000, "", true},
        {"grown", -1, "more", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the whole file afresh, so the cut or growth of one case doesn't reach the next.
        Write(MixedLines());
        char line[kLine];
        reader.ReadLine(line, kLine);  // the first refill is in
        if (c.cutTo >= 0) {
            ASSERT_EQ(truncate(path.c_str(), c.cutTo), 0);
        }
        if (*c.appended != '\0') {
            std::FILE* f = std::fopen(path.c_str(), "ab");
            ASSERT_NE(f, nullptr);
            std::fputs(c.appended, f);
            // Closing flushes the appended bytes to the file before the reader goes on.
            std::fclose(f);
        }
        ReadPieces(reader);
        EXPECT_EQ(reader.Changed(), c.changed);
        reader.Close();
    }
}

}  // namespace
