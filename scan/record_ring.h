// RecordRing: a ring of classified records over the source, with look-ahead and repositioning.
#pragma once

#include <cstdint>  // int32_t

#include "scan/record.h"
#include "scan/record_cache.h"    // Next, called by the inline reading
#include "support/byte_reader.h"  // HoldsFile, asked by the inline Consume
#include "support/rects.h"        // RECT

// What PopRecord writes to standard error if dropping a record it has just delivered fails.
constexpr char kPopRecordFailure[] = "Error in BUffer::PopRecord\n";

class RecordRing {
public:
    RecordRing(const char* fileName, int32_t capacity);
    ~RecordRing();
    RecordRing(const RecordRing&) = delete;
    RecordRing& operator=(const RecordRing&) = delete;

    // Restricts the records to the source bytes [first, end), given before Open: Open and a
    // rewind start at `first`, and the end of the range is the end of the records.
    void SetRange(int32_t first, int32_t end);
    int Open();
    bool IsOpen() const;
    void Close();
    // Whether the source has changed since Open read it (see ByteReader::Changed).
    bool SourceChanged() const;
    int Fill();
    // Copies the record at `distance` from the head; returns the count held, or 0 (kind RK_NONE).
    int Peek(int32_t distance, int32_t& kind, int32_t& x, int32_t& y, double& value,
             int32_t& offset) const;
    int Peek(int32_t distance, DrawRecord& record) const;
    // The records held from the head, and the one at a distance below that count, in place:
    // the matcher's walk reads them without a copy or a call.
    int32_t Held() const { return ring != nullptr ? count : 0; }
    const DrawRecord& At(int32_t distance) const { return ring[Advance(head, distance)]; }
    // Drops records from the head of a full ring while the head's kind is not among `kinds`
    // (bit k for kind k; a kind of 32 or more always stops), each as Consume (1) drops it.
    // Stops at the first record of such a kind, at the end of the source, or at once when the
    // ring is not full. Returns the number dropped.
    int32_t DropUnless(uint32_t kinds);
    int PopRecord(int32_t& kind, int32_t& x, int32_t& y, double& value, int32_t& offset);
    // Drops n records from the head. Dropping one from a full ring, what a search does for
    // nearly every record, reads the next record into the slot it leaves.
    int Consume(int32_t n) {
        if (n == 1 && count == capacity && !atEnd && stream->HoldsFile()) {
            RefillHead();
            return 1;
        }
        return ConsumeAny(n);
    }
    bool IsExhausted() const { return count <= 0 && atEnd; }
    // For a search whose every pattern holds a font selection (RK_FONT) within its first
    // kFontLeadRecords + 1 records: moves the head on to kFontLeadRecords records before the
    // next font record, or to the end when none follows, where that passes over a long
    // stretch of records, none of which could begin a find. Cheap while the head stays before
    // the font record it last looked at.
    void SkipTowardsFont() {
        if (cache != nullptr && count > 0 && At(0).offset > fontLookedAt) {
            SkipTowardsFontFrom(At(0).offset);
        }
    }
    static constexpr int32_t kFontLeadRecords = RecordCache::kFontLeadRecords;
    int SeekTo(int32_t offset);
    int32_t HeadOffset() const;
    // The extent of the moves and line-tos from the head to the end, and their number, as the
    // kept records measured them; 0 when there are none kept or the head is not their first.
    int KeptExtent(RECT& rect, int32_t& points) const;
    void SavePosition();
    int RestorePosition();

private:
    // The slot n places after `slot`, for 0 <= slot, n < capacity; written so that no sum can
    // pass the 32-bit range.
    int32_t Advance(int32_t slot, int32_t n) const {
        return n < capacity - slot ? slot + n : n - (capacity - slot);
    }
    // The next record into a slot: from the records kept by the first reading when there
    // are, else from the source itself.
    int32_t ReadInto(DrawRecord& slot) {
        if (cache != nullptr) {
            int32_t kind = RK_NONE;
            return cache->NextShort(slot.x, slot.y, slot.offset, kind) ? kind : ReadOther(slot);
        }
        return ReadRecord(*stream, slot.x, slot.y, slot.value, slot.offset);
    }
    // The kept records' other forms, and the source itself once they can no longer be read;
    // out of line, so that the path of the short records stays short.
    [[gnu::noinline]] int32_t ReadOther(DrawRecord& slot);
    void DropCache();
    void SkipTowardsFontFrom(int32_t headOffset);
    void RefillHead();
    int ConsumeAny(int32_t n);

    int32_t capacity;
    int32_t count;
    char* fileName;
    DrawRecord* ring;
    int32_t head;
    int32_t fillIndex;
    ByteReader* stream;
    RecordCache* cache;    // the records of the first reading; null when read from the source
    int32_t fontLookedAt;  // the font record SkipTowardsFont last looked at; -1 for none
    bool atEnd;
    int32_t savedOffset;
    int32_t rangeFirst;
    int32_t rangeEnd;
};
