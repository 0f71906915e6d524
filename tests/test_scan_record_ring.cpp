// RecordRing: the ring over the classified source, its refills, look-ahead, drops and jumps back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing.h"
#include "scan/record_ring.h"
#include "support/messages.h"

namespace {

// A source of `n` line records "i 7 l": record i carries x = i, so every record names itself.
// Returns the offsets of the records, and the length of the source last.
std::vector<int32_t> WriteNumberedSource(const std::string& path, int n) {
    std::string bytes;
    std::vector<int32_t> offsets;
    for (int i = 0; i < n; ++i) {
        offsets.push_back(static_cast<int32_t>(bytes.size()));
        bytes += std::to_string(i) + " 7 l\n";
        if (i % 7 == 3) {
            bytes += "  \r\n";  // blank lines make no records
        }
    }
    offsets.push_back(static_cast<int32_t>(bytes.size()));
    WriteFileBytes(path, bytes);
    return offsets;
}

DrawRecord PeekAt(const RecordRing& buffer, int32_t distance, int* held = nullptr) {
    DrawRecord r{-1, -1, -1, -1, -1.0};
    const int n = buffer.Peek(distance, r.kind, r.x, r.y, r.value, r.offset);
    if (held != nullptr) {
        *held = n;
    }
    return r;
}

DrawRecord Pop(RecordRing& buffer, int* delivered = nullptr) {
    DrawRecord r{-1, -1, -1, -1, -1.0};
    const int n = buffer.PopRecord(r.kind, r.x, r.y, r.value, r.offset);
    if (delivered != nullptr) {
        *delivered = n;
    }
    return r;
}

// The records held, from the head on, must be numbers first, first + 1, ... (then RK_EOF).
void ExpectWindowFrom(const RecordRing& buffer, int first, int total,
                      const std::vector<int32_t>& offsets) {
    int held = 0;
    PeekAt(buffer, 0, &held);
    for (int d = 0; d < held; ++d) {
        const DrawRecord r = PeekAt(buffer, d);
        const int number = first + d;
        if (number < total) {
            EXPECT_EQ(r.kind, RK_LINETO) << "distance " << d;
            EXPECT_EQ(r.x, number) << "distance " << d;
        } else {
            EXPECT_EQ(r.kind, RK_EOF) << "distance " << d;
        }
        EXPECT_EQ(r.offset, offsets[static_cast<std::size_t>(number)]) << "distance " << d;
    }
}

class ScanBuffer : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("source.ps");
};

TEST_F(ScanBuffer, EmptySourceHoldsTheEndRecordOnce) {
    WriteFileBytes(path, "");
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    int held = 0;
    const DrawRecord end = PeekAt(buffer, 0, &held);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(end.kind, RK_EOF);
    EXPECT_EQ(end.offset, 0);
    EXPECT_EQ(buffer.IsExhausted(), 0);
    int delivered = 0;
    EXPECT_EQ(Pop(buffer, &delivered).kind, RK_EOF);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(Pop(buffer, &delivered).kind, RK_NONE);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(buffer.IsExhausted(), 1);
    EXPECT_EQ(buffer.HeadOffset(), 0);
}

TEST_F(ScanBuffer, ShortSourceIsHeldWholeWithItsEnd) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 10);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    int held = 0;
    PeekAt(buffer, 0, &held);
    EXPECT_EQ(held, 11);
    ExpectWindowFrom(buffer, 0, 10, offsets);
    EXPECT_EQ(buffer.Fill(), 0);  // the end is read: nothing more comes
}

// Popping every record through rings of several sizes: source order, the count held at each
// step, and the slots reused across the wrap.
TEST_F(ScanBuffer, PopDeliversEveryRecordInOrderAcrossTheWrap) {
    const int total = 100;
    const std::vector<int32_t> offsets = WriteNumberedSource(path, total);
    for (int32_t capacity : {1, 7, 30, 64, 101, 200}) {
        SCOPED_TRACE(capacity);
        RecordRing buffer(path.c_str(), capacity);
        ASSERT_EQ(buffer.Open(), 1);
        for (int k = 0; k <= total; ++k) {
            int held = 0;
            PeekAt(buffer, 0, &held);
            // k records popped; total + 1 exist, the end record included.
            ASSERT_EQ(held, std::min(capacity, total + 1 - k)) << "after " << k;
            EXPECT_EQ(buffer.HeadOffset(), offsets[static_cast<std::size_t>(k)]);
            int delivered = 0;
            const DrawRecord r = Pop(buffer, &delivered);
            ASSERT_EQ(delivered, 1);
            EXPECT_EQ(r.kind, k < total ? RK_LINETO : RK_EOF);
            if (k < total) {
                EXPECT_EQ(r.x, k);
                EXPECT_EQ(r.y, 7);
            }
            EXPECT_EQ(r.offset, offsets[static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(buffer.IsExhausted(), 1);
        EXPECT_EQ(Pop(buffer).kind, RK_NONE);
    }
}

// Pops from a full ring, drops of several records and jumps back, in turns: each refill must
// write where the last one stopped, whichever operation dropped the records before it.
TEST_F(ScanBuffer, PopsDropsAndJumpsMixedKeepTheWindowInOrder) {
    const int total = 100;
    const std::vector<int32_t> offsets = WriteNumberedSource(path, total);
    for (int32_t capacity : {1, 7, 30}) {
        SCOPED_TRACE(capacity);
        RecordRing buffer(path.c_str(), capacity);
        ASSERT_EQ(buffer.Open(), 1);
        int first = 0;
        // Pops (positive) and drops (negative), each followed by a look at the whole window.
        for (int step : {3, -5, 1, -1, 40, -2, 7}) {
            SCOPED_TRACE(step);
            for (int k = 0; k < step; ++k) {
                const DrawRecord r = Pop(buffer);
                ASSERT_EQ(r.kind, RK_LINETO);
                ASSERT_EQ(r.x, first + k);
                ASSERT_EQ(r.offset, offsets[static_cast<std::size_t>(first + k)]);
            }
            if (step < 0) {
                ASSERT_EQ(buffer.Consume(std::min(-step, capacity)), std::min(-step, capacity));
            }
            first += step > 0 ? step : std::min(-step, capacity);
            ExpectWindowFrom(buffer, first, total, offsets);
        }
        // Back to a record held earlier, then popped to the end: each record once, the end once.
        ASSERT_EQ(buffer.SeekTo(offsets[10]), 1);
        for (int k = 10; k <= total; ++k) {
            int delivered = 0;
            const DrawRecord r = Pop(buffer, &delivered);
            ASSERT_EQ(delivered, 1);
            ASSERT_EQ(r.kind, k < total ? RK_LINETO : RK_EOF) << "record " << k;
            ASSERT_EQ(r.offset, offsets[static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(Pop(buffer).kind, RK_NONE);
        EXPECT_EQ(buffer.IsExhausted(), 1);
    }
}

// A closed source gives nothing more: the records held are delivered, then none (no end record
// was read, so the buffer is not exhausted either).
TEST_F(ScanBuffer, PopAfterCloseDeliversOnlyWhatIsHeld) {
    WriteNumberedSource(path, 100);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    ASSERT_EQ(buffer.Consume(4), 4);
    buffer.Close();
    for (int k = 4; k < 34; ++k) {
        const DrawRecord r = Pop(buffer);
        ASSERT_EQ(r.kind, RK_LINETO);
        ASSERT_EQ(r.x, k);
    }
    int delivered = -1;
    EXPECT_EQ(Pop(buffer, &delivered).kind, RK_NONE);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(buffer.IsExhausted(), 0);
}

TEST_F(ScanBuffer, PeekSeesTheWholeWindowAfterTheHeadHasWrapped) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 100);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    int first = 0;
    for (int n : {5, 13, 1, 29, 0, 11}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(buffer.Consume(n), n);
        first += n;
        int held = 0;
        PeekAt(buffer, 0, &held);
        EXPECT_EQ(held, 30);
        ExpectWindowFrom(buffer, first, 100, offsets);
    }
    EXPECT_EQ(PeekAt(buffer, 29).x, first + 29);
}

TEST_F(ScanBuffer, PeekOutsideTheHeldRecordsReportsNone) {
    WriteNumberedSource(path, 10);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    for (int32_t distance : {11, 12, 30, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(distance);
        int held = -1;
        const DrawRecord r = PeekAt(buffer, distance, &held);
        EXPECT_EQ(held, 0);
        EXPECT_EQ(r.kind, RK_NONE);
        EXPECT_EQ(r.x, -1);
        EXPECT_EQ(r.y, -1);
        EXPECT_EQ(r.value, -1.0);
        EXPECT_EQ(r.offset, -1);
    }
    DrawRecord whole{-1, -1, -1, -1, -1.0};
    EXPECT_EQ(buffer.Peek(11, whole), 0);
    EXPECT_EQ(whole.kind, RK_NONE);
    EXPECT_EQ(whole.offset, -1);
    EXPECT_EQ(buffer.Peek(3, whole), 11);
    EXPECT_EQ(whole.x, 3);
}

TEST_F(ScanBuffer, ConsumeBeyondTheCountDropsOnlyWhatIsHeld) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 100);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    EXPECT_EQ(buffer.Consume(40), 30);
    // The next records come from where the stream stands: after the 30 dropped.
    ExpectWindowFrom(buffer, 30, 100, offsets);
    EXPECT_EQ(buffer.Consume(-1), 30);
    ExpectWindowFrom(buffer, 60, 100, offsets);
    EXPECT_EQ(buffer.Consume(0), 0);
    ExpectWindowFrom(buffer, 60, 100, offsets);
    // Dropping exactly the count held empties the ring: the last ten and the end come in.
    EXPECT_EQ(buffer.Consume(30), 30);
    EXPECT_EQ(buffer.Consume(13), 11);
    EXPECT_EQ(buffer.IsExhausted(), 1);
    EXPECT_EQ(buffer.Consume(1), 0);
}

TEST_F(ScanBuffer, SeekToStartAfterTheEndReadsAgain) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 100);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    while (Pop(buffer).kind != RK_NONE) {
    }
    ASSERT_EQ(buffer.IsExhausted(), 1);
    EXPECT_EQ(buffer.SeekTo(0), 1);
    EXPECT_EQ(buffer.IsExhausted(), 0);
    int held = 0;
    PeekAt(buffer, 0, &held);
    EXPECT_EQ(held, 30);  // the end flag is cleared, or the ring would not refill
    ExpectWindowFrom(buffer, 0, 100, offsets);
}

TEST_F(ScanBuffer, RestorePositionReturnsToTheSavedRecord) {
    // A 100-byte line in the middle: its second piece starts at no line start.
    std::string bytes;
    std::vector<int32_t> offsets;
    for (int i = 0; i < 60; ++i) {
        offsets.push_back(static_cast<int32_t>(bytes.size()));
        bytes += i == 20 ? std::string(100, 'q') + "\n" : std::to_string(i) + " 7 l\r\n";
        if (i == 20) {
            offsets.push_back(offsets.back() + 79);
        }
    }
    WriteFileBytes(path, bytes);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    for (int saved : {17, 21, 0, 29}) {
        SCOPED_TRACE(saved);
        ASSERT_EQ(buffer.SeekTo(0), 1);
        ASSERT_EQ(buffer.Consume(saved), saved);
        buffer.SavePosition();
        std::vector<DrawRecord> before;
        for (int d = 0; d < 12; ++d) {
            before.push_back(PeekAt(buffer, d));
        }
        buffer.Consume(40);
        buffer.Consume(3);
        EXPECT_EQ(buffer.RestorePosition(), 1);
        EXPECT_EQ(buffer.HeadOffset(), offsets[static_cast<std::size_t>(saved)]);
        for (int d = 0; d < 12; ++d) {
            const DrawRecord r = PeekAt(buffer, d);
            EXPECT_EQ(r.kind, before[static_cast<std::size_t>(d)].kind) << "distance " << d;
            if (r.kind == RK_LINETO) {  // the other kinds here carry no numbers
                EXPECT_EQ(r.x, before[static_cast<std::size_t>(d)].x) << "distance " << d;
            }
            EXPECT_EQ(r.offset, before[static_cast<std::size_t>(d)].offset) << "distance " << d;
        }
    }
    // Saved while nothing is held: the position is 0, and restoring rewinds.
    while (Pop(buffer).kind != RK_NONE) {
    }
    buffer.SavePosition();
    EXPECT_EQ(buffer.RestorePosition(), 1);
    EXPECT_EQ(PeekAt(buffer, 0).x, 0);
}

TEST_F(ScanBuffer, UnreachableSeekReportsTheEndOfTheSource) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 10);
    const int32_t length = offsets.back();
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    for (int32_t target : {-1, length + 1, INT32_MAX, length}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(buffer.SeekTo(target), 1);
        int held = 0;
        const DrawRecord r = PeekAt(buffer, 0, &held);
        EXPECT_EQ(held, 1);
        EXPECT_EQ(r.kind, RK_EOF);
        EXPECT_EQ(r.offset, length);
        EXPECT_EQ(Pop(buffer).kind, RK_EOF);
        EXPECT_EQ(buffer.IsExhausted(), 1);
    }
    EXPECT_EQ(buffer.SeekTo(offsets[4]), 1);
    ExpectWindowFrom(buffer, 4, 10, offsets);
}

TEST_F(ScanBuffer, SecondOpenChangesNothing) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 100);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    buffer.Consume(3);
    EXPECT_EQ(buffer.Open(), 0);
    EXPECT_EQ(buffer.IsOpen(), 1);
    ExpectWindowFrom(buffer, 3, 100, offsets);
    EXPECT_EQ(Pop(buffer).x, 3);
}

TEST_F(ScanBuffer, OpenAfterCloseStartsAgainFromTheFirstRecord) {
    const std::vector<int32_t> offsets = WriteNumberedSource(path, 100);
    RecordRing buffer(path.c_str(), 30);
    ASSERT_EQ(buffer.Open(), 1);
    buffer.Consume(45);
    buffer.Close();
    EXPECT_EQ(buffer.IsOpen(), 0);
    EXPECT_EQ(buffer.HeadOffset(), 0);
    EXPECT_EQ(buffer.SeekTo(0), 0);
    ASSERT_EQ(buffer.Open(), 1);
    ExpectWindowFrom(buffer, 0, 100, offsets);
}

TEST_F(ScanBuffer, MissingSourceReportsNothing) {
    RecordRing buffer(dir.file("missing.ps").c_str(), 30);
    EXPECT_EQ(buffer.Open(), 0);
    EXPECT_EQ(buffer.IsOpen(), 0);
    int held = -1;
    EXPECT_EQ(PeekAt(buffer, 0, &held).kind, RK_NONE);
    EXPECT_EQ(held, 0);
    int delivered = -1;
    EXPECT_EQ(Pop(buffer, &delivered).kind, RK_NONE);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(buffer.Consume(1), 0);
    EXPECT_EQ(buffer.SeekTo(0), 0);
    EXPECT_EQ(buffer.HeadOffset(), 0);
    EXPECT_EQ(buffer.IsExhausted(), 0);
    EXPECT_EQ(buffer.RestorePosition(), 0);
}

// After a successful Peek at least one record is held, and Consume(1) then drops one in both
// of its branches, so PopRecord cannot meet its consistency failure through its interface.
// What can be checked is the failure path it takes: its exact text, exit status 1.
TEST(ScanBufferDeathTest, PopRecordConsistencyFailureMessage) {
    EXPECT_EXIT(my_ConsistencyFailure(kPopRecordFailure), ::testing::ExitedWithCode(1),
                "^Error in BUffer::PopRecord\n$");
}

// A range of the source reads as a source of its own, with the offsets of the whole file: the
// records end at the range's end, and a rewind (0), a restore with nothing saved and any offset
// before the range go to its start. The ranges reach past the reader's 64 KiB buffer and
// begin at the very start of the file, where the bytes read by the open must not be taken.
TEST_F(ScanBuffer, ARangeReadsAsASourceOfItsOwn) {
    const int n = 20000;  // about 180 KB
    const std::vector<int32_t> offsets = WriteNumberedSource(path, n);
    struct Case {
        int first;
        int end;
    };
    for (const Case c : {Case{0, 9000}, Case{7000, 19000}, Case{19990, n}, Case{500, 501}}) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.end));
        const int32_t endOffset = offsets[static_cast<std::size_t>(c.end)];
        RecordRing buffer(path.c_str(), 30);
        buffer.SetRange(offsets[static_cast<std::size_t>(c.first)], endOffset);
        ASSERT_EQ(buffer.Open(), 1);
        for (int pass = 0; pass < 2; ++pass) {
            int number = c.first;
            for (DrawRecord r = Pop(buffer); r.kind != RK_EOF; r = Pop(buffer), ++number) {
                ASSERT_EQ(r.kind, RK_LINETO);
                ASSERT_EQ(r.x, number);
                ASSERT_EQ(r.offset, offsets[static_cast<std::size_t>(number)]);
            }
            EXPECT_EQ(number, c.end);
            EXPECT_EQ(buffer.IsExhausted(), 1);
            buffer.SavePosition();  // nothing held: the saved place is the start
            EXPECT_EQ(buffer.RestorePosition(), 1);
        }
        EXPECT_EQ(buffer.SeekTo(0), 1);
        EXPECT_EQ(PeekAt(buffer, 0).x, c.first);
        // Beyond the range's end there is only its end record.
        EXPECT_EQ(buffer.SeekTo(offsets.back()), 1);
        const DrawRecord end = PeekAt(buffer, 0);
        EXPECT_EQ(end.kind, RK_EOF);
        EXPECT_EQ(end.offset, endOffset);
    }
}

}  // namespace
