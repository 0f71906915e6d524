// RecordRing: a fixed ring of the next records of the source, refilled as records are dropped.
#include "scan/record_ring.h"

#include <cstdint>  // INT32_MAX
#include <cstring>  // memcpy, strlen

#include "support/byte_reader.h"
#include "support/messages.h"  // my_ConsistencyFailure

namespace {

// PopRecord in general: the head record is delivered, then dropped. Out of line, so that the
// path of a full ring keeps its registers to itself.
[[gnu::noinline]] int PeekAndConsume(RecordRing& buffer, int32_t& kind, int32_t& x, int32_t& y,
                                     double& value, int32_t& offset) {
    if (buffer.Peek(0, kind, x, y, value, offset) == 0) {
        return 0;
    }
    if (buffer.Consume(1) == 0) {
        my_ConsistencyFailure(kPopRecordFailure);
    }
    return 1;
}

}  // namespace

RecordRing::RecordRing(const char* fileName, int32_t capacity)
    // A ring needs one slot at least: with none the end of the source could never be held.
    : capacity(capacity > 0 ? capacity : 1),
      count(0),
      fileName(nullptr),
      ring(nullptr),
      head(0),
      fillIndex(0),
      stream(new ByteReader),
      cache(nullptr),
      fontLookedAt(-1),
      atEnd(false),
      savedOffset(0),
      rangeFirst(0),
      rangeEnd(INT32_MAX) {
    const char* name = fileName != nullptr ? fileName : "";
    const std::size_t size = std::strlen(name) + 1;
    this->fileName = new char[size];
    std::memcpy(this->fileName, name, size);
}

RecordRing::~RecordRing() {
    delete cache;   // deletes its file
    delete stream;  // closes the source
    delete[] ring;
    delete[] fileName;
}

void RecordRing::SetRange(int32_t first, int32_t end) {
    rangeFirst = first > 0 ? first : 0;
    rangeEnd = end;
}

int RecordRing::Open() {
    if (stream->IsOpen()) {
        return 0;
    }
    if (stream->Open(fileName)) {
        stream->EndOnAbort();  // every pass over a source ends soon after an abort
        if (rangeFirst != 0 || rangeEnd != INT32_MAX) {
            stream->SetRange(rangeFirst, rangeEnd);
        }
        // One classifying read keeps the records for every reading after it; a source whose
        // records cannot be kept is read again each time.
        DropCache();
        cache = new RecordCache;
        if (!cache->Build(*stream)) {
            DropCache();
            stream->SeekTo(rangeFirst);
        }
        if (ring == nullptr) {
            ring = new DrawRecord[capacity]();
        }
        // Reading starts at the first byte, so records held from an earlier opening (before a
        // Close) no longer belong in front of it.
        head = 0;
        fillIndex = 0;
        count = 0;
        atEnd = false;
        Fill();
    }
    return IsOpen();
}

bool RecordRing::IsOpen() const {
    return stream->IsOpen();
}

bool RecordRing::SourceChanged() const {
    return stream->Changed();
}

void RecordRing::Close() {
    DropCache();
    stream->Close();
}

void RecordRing::DropCache() {
    delete cache;
    cache = nullptr;
}

int32_t RecordRing::ReadOther(DrawRecord& slot) {
    const int32_t kind = cache->Next(slot.x, slot.y, slot.value, slot.offset);
    if (kind != RK_NONE) {
        return kind;
    }
    // The kept records can no longer be read: the source is read on from the slot's offset.
    DropCache();
    stream->SeekTo(slot.offset);
    return ReadRecord(*stream, slot.x, slot.y, slot.value, slot.offset);
}

int RecordRing::Fill() {
    if (!stream->HoldsFile() || atEnd) {
        return 0;
    }
    DrawRecord* const slots = ring;
    const int32_t wanted = capacity - count;
    int32_t slotIndex = fillIndex;
    int32_t read = 0;
    while (read < wanted) {
        DrawRecord& slot = slots[slotIndex];
        slotIndex = slotIndex + 1 == capacity ? 0 : slotIndex + 1;
        slot.kind = ReadInto(slot);
        ++read;
        if (slot.kind == RK_EOF) {
            atEnd = true;  // the end record stays in the ring and is counted
            break;
        }
    }
    fillIndex = slotIndex;
    count += read;
    return read;
}

int RecordRing::Peek(int32_t distance, int32_t& kind, int32_t& x, int32_t& y, double& value,
                     int32_t& offset) const {
    if (distance < 0 || distance >= count || ring == nullptr) {
        kind = RK_NONE;
        return 0;
    }
    const DrawRecord& record = At(distance);
    kind = record.kind;
    x = record.x;
    y = record.y;
    value = record.value;
    offset = record.offset;
    return count;
}

int RecordRing::Peek(int32_t distance, DrawRecord& record) const {
    if (distance < 0 || distance >= count || ring == nullptr) {
        record.kind = RK_NONE;
        return 0;
    }
    record = At(distance);
    return count;
}

int RecordRing::PopRecord(int32_t& kind, int32_t& x, int32_t& y, double& value, int32_t& offset) {
    // The head goes out before its slot is refilled. The ring's fields are taken first: as far
    // as the compiler knows, a write to the caller's variables could change any of them.
    if (count == capacity && !atEnd && stream->HoldsFile()) {
        const DrawRecord& record = ring[head];
        kind = record.kind;
        x = record.x;
        y = record.y;
        value = record.value;
        offset = record.offset;
        RefillHead();
        return 1;
    }
    return PeekAndConsume(*this, kind, x, y, value, offset);
}

// Drops the head of a full ring before the end and reads the next record into the slot it
// leaves, which is the slot the refill would write (fillIndex == head); the count stays. The
// searches and PopRecord drop one record this way for nearly every record of a scan.
void RecordRing::RefillHead() {
    DrawRecord& slot = ring[head];
    head = head + 1 == capacity ? 0 : head + 1;
    fillIndex = head;
    slot.kind = ReadInto(slot);
    if (slot.kind == RK_EOF) {
        atEnd = true;
    }
}

int32_t RecordRing::DropUnless(uint32_t kinds) {
    if (count != capacity || atEnd || !stream->HoldsFile()) {
        return 0;
    }
    // A full ring's next free slot is always its head.
    DrawRecord* const slots = ring;
    const int32_t size = capacity;
    int32_t slot = head;
    int32_t dropped = 0;
    for (;;) {
        DrawRecord& record = slots[slot];
        const int32_t kind = record.kind;
        if (kind < 0 || kind >= 32 || (kinds >> kind & 1) != 0) {
            break;
        }
        slot = slot + 1 == size ? 0 : slot + 1;
        record.kind = ReadInto(record);
        ++dropped;
        if (record.kind == RK_EOF) {
            atEnd = true;
            break;
        }
    }
    head = slot;
    fillIndex = slot;
    return dropped;
}

int RecordRing::ConsumeAny(int32_t n) {
    if (n >= 0 && n < count) {
        count -= n;
        head = Advance(head, n);
        Fill();
        return n;
    }
    // Everything held goes; the stream already stands after the last record held.
    const int32_t dropped = count;
    head = 0;
    fillIndex = 0;
    count = 0;
    Fill();
    return dropped;
}

int RecordRing::SeekTo(int32_t offset) {
    if (!stream->IsOpen()) {
        return 0;
    }
    atEnd = false;
    fontLookedAt = -1;
    // An offset the source cannot reach leaves the reader at the end, so the refill below
    // holds just the end record. Offsets before a range (0, the rewind) go to its start.
    const int32_t target = offset >= 0 && offset < rangeFirst ? rangeFirst : offset;
    if (cache != nullptr && !cache->SeekTo(target, rangeFirst)) {
        DropCache();  // an offset no kept record has: the source tells what is read there
    }
    if (cache == nullptr) {
        stream->SeekTo(target);
    }
    Consume(-1);
    return IsOpen();
}

void RecordRing::SkipTowardsFontFrom(int32_t headOffset) {
    // Skipping less than this many bytes of source (some hundred records) is not worth a seek,
    // which decodes the records passed over and fills the ring again.
    constexpr int32_t kWorthSkipping = 2 * 1024;
    bool known = false;
    const RecordCache::Font* font = cache->FontFrom(headOffset, known);
    if (!known) {
        fontLookedAt = INT32_MAX;  // no skipping in this source
        return;
    }
    const int32_t target = font != nullptr ? font->leadOffset : cache->EndOffset();
    const int32_t lookedAt = font != nullptr ? font->offset : INT32_MAX;
    if (target > headOffset && target - headOffset > kWorthSkipping) {
        SeekTo(target);
    }
    fontLookedAt = lookedAt;
}

int RecordRing::KeptExtent(RECT& rect, int32_t& points) const {
    if (cache == nullptr || count == 0 || At(0).offset != cache->MoveExtent().firstOffset) {
        return 0;
    }
    rect = cache->MoveExtent().rect;
    points = cache->MoveExtent().points;
    return 1;
}

int32_t RecordRing::HeadOffset() const {
    DrawRecord record;
    if (stream->IsOpen() && Peek(0, record) > 0) {
        return record.offset;
    }
    return 0;
}

void RecordRing::SavePosition() {
    savedOffset = HeadOffset();
}

int RecordRing::RestorePosition() {
    return SeekTo(savedOffset);
}
