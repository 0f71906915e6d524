// RecordCache: the records of a source, classified once and kept in a compact form, so that
// every later reading of the source decodes records instead of tokenising its lines again.
#pragma once

#include <array>
#include <cstdint>  // int32_t, uint8_t
#include <cstdio>   // FILE
#include <cstring>  // memcpy
#include <vector>

#include "scan/record.h"
#include "support/rects.h"  // RECT, ExtendRect

class ByteReader;

class RecordCache {
public:
    RecordCache();
    ~RecordCache();  // deletes the temporary file, if there is one
    RecordCache(const RecordCache&) = delete;
    RecordCache& operator=(const RecordCache&) = delete;

    // Reads every record from where the reader stands to its end, the end record included:
    // in memory while they take little room, beyond that in a temporary file of its own. 1 when
    // every record is kept and reading starts at the first; 0 when they cannot all be kept (no
    // temporary file, a failed write, too many records, a reading no record can stand for),
    // and then nothing is kept.
    int Build(ByteReader& reader);

    // Reading goes on from the record at `offset`: the first record for an offset from 0 to
    // `first` (where the build began), the end record for an offset past the end. 0 for any
    // other offset (inside a line, or before 0), or when the kept records cannot be read back:
    // only the source itself can tell what reading from there gives.
    int SeekTo(int32_t offset, int32_t first);

    // The next record when it is in the short form, with exactly the fields its reading wrote:
    // true and its kind. False, nothing read, for any other record: Next reads those.
    bool NextShort(int32_t& x, int32_t& y, int32_t& offset, int32_t& kind) {
        if (at == loadedEnd || (*at & kLong) != 0) {
            return false;
        }
        // The step from the last offset in a byte, each coordinate written as a 16-bit step
        // from the last one.
        const uint8_t head = *at;
        lastOffset += at[1];
        offset = lastOffset;
        const uint8_t* p = at + 2;
        if ((head & kWroteX) != 0) {
            lastX += Step(p);
            x = lastX;
            p += 2;
        }
        if ((head & kWroteY) != 0) {
            lastY += Step(p);
            y = lastY;
            p += 2;
        }
        at = p;
        kind = head & kKindBits;
        return true;
    }

    // The next record, with exactly the fields its reading wrote; the end record again at the
    // end. RK_NONE when the kept records can no longer be read, `offset` then the record's.
    int32_t Next(int32_t& x, int32_t& y, double& value, int32_t& offset) {
        int32_t kind = RK_NONE;
        return NextShort(x, y, offset, kind) ? kind : NextOther(x, y, value, offset);
    }

    int32_t Count() const { return count; }          // records kept, the end record included
    int32_t EndOffset() const { return endOffset; }  // the offset of the end record

    // The extent of the moves and line-tos among the records, and their number; the
    // rectangle is meaningful only when there is one at least.
    struct Extent {
        RECT rect;
        int32_t points;
        int32_t firstOffset;  // the offset of the first record
    };
    const Extent& MoveExtent() const { return extent; }

    // A font selection (RK_FONT) among the records, with the offset of the record
    // kFontLeadRecords before it (or of the first record, for one nearer the start).
    static constexpr int32_t kFontLeadRecords = 7;
    struct Font {
        int32_t offset;
        int32_t leadOffset;
    };
    // The first font record at or after `offset`, or null for none; `known` false when the
    // records hold more font records than are kept, and nothing can be said.
    const Font* FontFrom(int32_t offset, bool& known) const;
    bool InFile() const { return file != nullptr; }

private:
    // The first byte of a kept record: its kind and which fields its reading wrote.
    static constexpr uint8_t kKindBits = 0x0F;
    static constexpr uint8_t kWroteX = 0x10;
    static constexpr uint8_t kWroteY = 0x20;
    static constexpr uint8_t kWroteValue = 0x40;
    static constexpr uint8_t kLong = 0x80;  // offset and coordinates in full, or a value

    // Where a block of records begins, with what decoding it needs from before it.
    struct BlockStart {
        int32_t firstOffset;  // the offset of the block's first record
        int32_t position;     // its byte position in the kept records
        int32_t lastOffset;
        int32_t lastX;
        int32_t lastY;
    };

    static int32_t Step(const uint8_t* p) {
        int16_t step = 0;
        std::memcpy(&step, p, sizeof step);
        return step;
    }

    // Next for a record in the long form, or one after the bytes at hand.
    int32_t NextOther(int32_t& x, int32_t& y, double& value, int32_t& offset);
    // Makes the bytes of block `block` and of as many whole blocks after it as fit the ones at
    // hand, and starts decoding at the block; 0 when they cannot be read.
    int LoadFrom(std::size_t block);
    // Decoding goes on from the first record of a block at hand.
    void StartAt(std::size_t block);
    // The offsets of the last records read by Build, for the lead of a font record.
    using RecentOffsets = std::array<int32_t, kFontLeadRecords + 1>;
    // Build's steps: a record's part in the extent and the fonts, the room for the records
    // kept (false when there is none), and the records made ready for reading.
    void Measure(int32_t kind, int32_t offset, int32_t x, int32_t y, RecentOffsets& recent);
    bool MakeRoom();
    int FinishBuild();
    void Keep(int32_t kind, int32_t fields, int32_t offset, int32_t x, int32_t y, double value);
    int Flush();
    void Discard();

    std::vector<uint8_t> bytes;  // every kept record, or those loaded from the file
    const uint8_t* at;           // the next record
    const uint8_t* loadedEnd;    // after the last whole block at hand
    std::size_t nextBlock;       // the block after those at hand
    std::size_t loadedFirst;     // the first block at hand
    std::size_t filled;          // bytes kept so far, while building
    int32_t bytesBase;           // the position of bytes[0] in the kept records
    int32_t lastOffset;
    int32_t lastX;
    int32_t lastY;
    int32_t count;
    int32_t failedOffset;
    int32_t written;  // bytes written to the file
    std::vector<BlockStart> blocks;
    std::vector<Font> fonts;
    bool fontsKnown;  // every font record is in `fonts`
    Extent extent;
    int32_t endOffset;
    char* tempName;  // new[]'d by my_MakeTempFile; null while in memory
    std::FILE* file;
};
