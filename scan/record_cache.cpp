// RecordCache: one classifying read of a source, kept for the readings after it.
#include "scan/record_cache.h"

#include <algorithm>  // lower_bound, upper_bound, min
#include <cstdint>    // INT16_MIN, INT16_MAX, INT32_MIN, uint64_t

#include "support/abort_flag.h"   // AbortRequested
#include "support/byte_reader.h"  // the source
#include "support/files.h"        // my_MakeTempFile, my_DeleteFile

namespace {

// Kept records stay in memory up to this many bytes (a plot of some 60,000 lines); beyond,
// they go to a temporary file, written and read back this many bytes at a time.
constexpr std::size_t kMemoryBytes = 256 * 1024;
constexpr std::size_t kChunkBytes = 64 * 1024;
// A seek decodes from the start of a block of this many records; no block takes more than
// 13 bytes a record, so any block fits in a chunk.
constexpr int32_t kBlockRecords = 2048;
// The kept records stay under 1 GiB, so that every position fits a 32-bit offset; a source
// with more is read as it stands.
constexpr std::size_t kMaxBytes = std::size_t{1} << 30;
// Font records kept for the searches that need one; a source with more is searched throughout.
constexpr std::size_t kMaxFonts = 65536;

// What the fields hold before a reading, to tell which fields the reading wrote; a coordinate
// has two marks, since it may also be read as a mark itself.
constexpr int32_t kMarkA = INT32_MIN + 23;
constexpr int32_t kMarkB = INT32_MAX - 23;
constexpr uint64_t kValueMarkA = 0x7FF8DEADBEEF0001ULL;  // a NaN with a payload of its own

uint64_t BitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The fields a reading of each drawing kind writes: exactly those the kind fills.
void FieldsOf(int32_t kind, bool& x, bool& y, bool& value) {
    switch (kind) {
        case RK_MOVETO:
        case RK_LINETO:
        case RK_RLINETO:
        case RK_PAIR:
            x = y = true;
            break;
        case RK_ROTATE:
        case RK_FONT:
        case RK_EXP_LABEL:
            x = true;
            break;
        case RK_LABEL:
            value = true;
            break;
        default:  // the end, strokes, saves and restores: no numbers
            break;
    }
}

// One reading of the record at the reader, its fields marked beforehand with `mark`.
struct Reading {
    int32_t kind;
    int32_t offset;
    int32_t x;
    int32_t y;
    double value;
};

Reading ReadMarked(ByteReader& reader, int32_t mark, uint64_t valueMark) {
    Reading r{};
    r.x = mark;
    r.y = mark;
    std::memcpy(&r.value, &valueMark, sizeof r.value);
    r.kind = ReadRecord(reader, r.x, r.y, r.value, r.offset);
    return r;
}

// Which fields the reading of one line wrote.
struct WrittenFields {
    bool x = false;
    bool y = false;
    bool value = false;
};

// The fields `first`, a reading with kMarkA, wrote; false when its line cannot be kept in the
// short records or read again.
bool FieldsWritten(ByteReader& reader, const Reading& first, WrittenFields& wrote) {
    if (first.kind != RK_OTHER) {
        FieldsOf(first.kind, wrote.x, wrote.y, wrote.value);
    } else {
        // A line of no drawing kind may still have written numbers it read on the way. A
        // coordinate that still shows its mark was either left alone or read as the mark
        // itself: a second reading of the line with another mark tells which. A reading that
        // writes the value writes a number it read, never a NaN.
        wrote.x = first.x != kMarkA;
        wrote.y = first.y != kMarkA;
        wrote.value = BitsOf(first.value) != kValueMarkA;
        if (!(wrote.x && wrote.y)) {
            if (!reader.SeekTo(first.offset)) {
                return false;
            }
            const Reading second = ReadMarked(reader, kMarkB, kValueMarkA);
            if (second.kind != first.kind || second.offset != first.offset) {
                return false;  // the source changed under the reading, or it was cut short
            }
            wrote.x = wrote.x || second.x != kMarkB;
            wrote.y = wrote.y || second.y != kMarkB;
        }
    }
    // A value beside a coordinate: the short records have no room for it.
    return !(wrote.value && (wrote.x || wrote.y));
}

}  // namespace

RecordCache::RecordCache()
    : at(nullptr),
      loadedEnd(nullptr),
      nextBlock(0),
      loadedFirst(0),
      filled(0),
      bytesBase(0),
      lastOffset(0),
      lastX(0),
      lastY(0),
      count(0),
      failedOffset(0),
      written(0),
      fontsKnown(false),
      extent{},
      endOffset(0),
      tempName(nullptr),
      file(nullptr) {}

RecordCache::~RecordCache() {
    Discard();
}

void RecordCache::Discard() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (tempName != nullptr) {
        my_DeleteFile(tempName);
        delete[] tempName;
        tempName = nullptr;
    }
    bytes.clear();
    filled = 0;
    blocks.clear();
    fonts.clear();
    fontsKnown = false;
    extent = Extent{};
    endOffset = 0;
    at = loadedEnd = nullptr;
    nextBlock = loadedFirst = 0;
    bytesBase = lastOffset = lastX = lastY = count = written = 0;
}

namespace {

bool FitsStep(int64_t step) {
    return step >= INT16_MIN && step <= INT16_MAX;
}

uint8_t* Put(uint8_t* p, const void* field, std::size_t size) {
    std::memcpy(p, field, size);
    return p + size;
}

}  // namespace

// Appends one record: the short form when its offset moved by at most 255 bytes and each
// coordinate it wrote by a 16-bit step, else the long form, which the end record always takes
// so that it can be decoded again where it stands.
void RecordCache::Keep(int32_t kind, int32_t fields, int32_t offset, int32_t x, int32_t y,
                       double value) {
    if (count % kBlockRecords == 0) {
        const int32_t position = bytesBase + static_cast<int32_t>(filled);
        blocks.push_back(BlockStart{offset, position, lastOffset, lastX, lastY});
    }
    constexpr std::size_t kLongest = 1 + 4 + 4 + 4 + 8;
    if (bytes.size() - filled < kLongest) {
        // Room for the records memory keeps, and for the one that passes the limit.
        const std::size_t most = kMemoryBytes + kChunkBytes;
        bytes.resize(bytes.size() < kChunkBytes ? kChunkBytes : std::min(2 * bytes.size(), most));
    }
    uint8_t* const start = bytes.data() + filled;
    const int64_t offsetStep = int64_t{offset} - lastOffset;
    const bool wroteX = (fields & kWroteX) != 0;
    const bool wroteY = (fields & kWroteY) != 0;
    const bool wroteValue = (fields & kWroteValue) != 0;
    const bool shortForm = kind != RK_EOF && !wroteValue && offsetStep >= 0 && offsetStep <= 255 &&
                           (!wroteX || FitsStep(int64_t{x} - lastX)) &&
                           (!wroteY || FitsStep(int64_t{y} - lastY));
    start[0] = static_cast<uint8_t>(kind | fields | (shortForm ? 0 : kLong));
    uint8_t* p = start + 1;
    if (shortForm) {
        *p++ = static_cast<uint8_t>(offsetStep);
        if (wroteX) {
            const int16_t step = static_cast<int16_t>(x - lastX);
            p = Put(p, &step, sizeof step);
        }
        if (wroteY) {
            const int16_t step = static_cast<int16_t>(y - lastY);
            p = Put(p, &step, sizeof step);
        }
    } else {
        p = Put(p, &offset, sizeof offset);
        if (wroteX) {
            p = Put(p, &x, sizeof x);
        }
        if (wroteY) {
            p = Put(p, &y, sizeof y);
        }
        if (wroteValue) {
            p = Put(p, &value, sizeof value);
        }
    }
    filled += static_cast<std::size_t>(p - start);
    lastOffset = offset;
    if (wroteX) {
        lastX = x;
    }
    if (wroteY) {
        lastY = y;
    }
    ++count;
}

// Writes the bytes at hand to the file, making it first; 0 when they cannot be written.
int RecordCache::Flush() {
    if (filled == 0) {
        return 1;
    }
    if (file == nullptr) {
        tempName = my_MakeTempFile();
        if (tempName == nullptr) {
            return 0;
        }
        // The file was made empty; opening it for update leaves it as it is.
        file = std::fopen(tempName, "r+b");
        if (file == nullptr) {
            return 0;
        }
        std::setvbuf(file, nullptr, _IONBF, 0);
    }
    if (std::fwrite(bytes.data(), 1, filled, file) != filled) {
        return 0;
    }
    written += static_cast<int32_t>(filled);
    bytesBase = written;
    filled = 0;
    return 1;
}

int32_t RecordCache::NextOther(int32_t& x, int32_t& y, double& value, int32_t& offset) {
    if (at == loadedEnd && !LoadFrom(nextBlock)) {
        offset = failedOffset;
        return RK_NONE;
    }
    int32_t kind = RK_NONE;
    if (NextShort(x, y, offset, kind)) {
        return kind;
    }
    const uint8_t head = *at;
    const uint8_t* p = at + 1;
    std::memcpy(&lastOffset, p, sizeof lastOffset);
    offset = lastOffset;
    p += 4;
    if ((head & kWroteX) != 0) {
        std::memcpy(&lastX, p, sizeof lastX);
        x = lastX;
        p += 4;
    }
    if ((head & kWroteY) != 0) {
        std::memcpy(&lastY, p, sizeof lastY);
        y = lastY;
        p += 4;
    }
    if ((head & kWroteValue) != 0) {
        std::memcpy(&value, p, sizeof value);
        p += sizeof value;
    }
    kind = head & kKindBits;
    if (kind != RK_EOF) {
        at = p;  // the end record stays the next record
    }
    return kind;
}

int RecordCache::Build(ByteReader& reader) {
    Discard();
    fontsKnown = true;
    RecentOffsets recent = {};
    for (;;) {
        const Reading first = ReadMarked(reader, kMarkA, kValueMarkA);
        WrittenFields wrote;
        if (!FieldsWritten(reader, first, wrote) || first.kind < 0 || first.kind > kKindBits ||
            first.kind == RK_NONE) {
            Discard();
            return 0;
        }
        const int32_t fields =
            (wrote.x ? kWroteX : 0) | (wrote.y ? kWroteY : 0) | (wrote.value ? kWroteValue : 0);
        Measure(first.kind, first.offset, first.x, first.y, recent);
        Keep(first.kind, fields, first.offset, first.x, first.y, first.value);
        if (!MakeRoom()) {
            Discard();
            return 0;
        }
        if (first.kind == RK_EOF) {
            endOffset = first.offset;
            break;
        }
    }
    return FinishBuild();
}

void RecordCache::Measure(int32_t kind, int32_t offset, int32_t x, int32_t y,
                          RecentOffsets& recent) {
    recent[count % recent.size()] = offset;
    if (count == 0) {
        extent.firstOffset = offset;
    }
    if (kind == RK_MOVETO || kind == RK_LINETO) {
        ExtendRect(extent.rect, extent.points++, x, y);  // as the first stage does
    }
    if (kind == RK_FONT && fontsKnown) {
        const int32_t lead = count < kFontLeadRecords ? 0 : count - kFontLeadRecords;
        fonts.push_back(Font{offset, recent[lead % recent.size()]});
        if (fonts.size() > kMaxFonts) {
            fonts.clear();
            fontsKnown = false;
        }
    }
}

bool RecordCache::MakeRoom() {
    // In memory up to its limit; in a file, a chunk at a time.
    const bool toFile = file != nullptr ? filled >= kChunkBytes : filled > kMemoryBytes;
    return static_cast<std::size_t>(written) + filled <= kMaxBytes - 64 && (!toFile || Flush());
}

int RecordCache::FinishBuild() {
    if (file != nullptr) {
        if (!Flush()) {
            Discard();
            return 0;
        }
        std::vector<uint8_t>(kChunkBytes).swap(bytes);
        at = loadedEnd = nullptr;  // the first reading loads the first blocks
        nextBlock = 0;
        return 1;
    }
    loadedEnd = bytes.data() + filled;
    loadedFirst = 0;
    nextBlock = blocks.size();
    StartAt(0);
    return 1;
}

int RecordCache::LoadFrom(std::size_t block) {
    // In memory every block is at hand; a file's blocks past the end do not exist.
    if (file == nullptr || block >= blocks.size()) {
        failedOffset = lastOffset;
        return 0;
    }
    failedOffset = blocks[block].firstOffset;
    // Reading a long source ends soon after the user asks to abort, as the source's own
    // reading does: the rest of the records is not read.
    if (AbortRequested()) {
        return 0;
    }
    const int32_t position = blocks[block].position;
    std::size_t last = block + 1;
    auto endOf = [this](std::size_t b) { return b < blocks.size() ? blocks[b].position : written; };
    while (last < blocks.size() &&
           static_cast<std::size_t>(endOf(last + 1) - position) <= kChunkBytes) {
        ++last;
    }
    const std::size_t size = static_cast<std::size_t>(endOf(last) - position);
    if (bytes.size() < size) {
        bytes.resize(size);
    }
    if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, size, file) != size) {
        at = loadedEnd = nullptr;
        return 0;
    }
    bytesBase = position;
    loadedEnd = bytes.data() + size;
    loadedFirst = block;
    nextBlock = last;
    StartAt(block);
    return 1;
}

void RecordCache::StartAt(std::size_t block) {
    const BlockStart& start = blocks[block];
    at = bytes.data() + (start.position - bytesBase);
    lastOffset = start.lastOffset;
    lastX = start.lastX;
    lastY = start.lastY;
}

int RecordCache::SeekTo(int32_t offset, int32_t first) {
    if (offset < 0 || blocks.empty()) {
        return 0;
    }
    // The block whose first record comes at or before the offset. An offset past the last
    // record read in that very block lies ahead of the decoding, which goes on from where it
    // stands; any other starts from the block's first record.
    std::size_t block = 0;
    if (offset > first) {
        const auto after =
            std::upper_bound(blocks.begin(), blocks.end(), offset,
                             [](int32_t o, const BlockStart& b) { return o < b.firstOffset; });
        block = after == blocks.begin() ? 0 : static_cast<std::size_t>(after - blocks.begin()) - 1;
    }
    const bool atHand = at != nullptr && block >= loadedFirst && block < nextBlock;
    const int32_t standing = atHand ? bytesBase + static_cast<int32_t>(at - bytes.data()) : 0;
    const bool onward =
        atHand && offset > first && offset > lastOffset && blocks[block].position <= standing;
    if (!onward) {
        if (atHand) {
            StartAt(block);
        } else if (!LoadFrom(block)) {
            return 0;
        }
        if (offset <= first) {
            return 1;
        }
    }
    // Decodes on to the record at the offset, and stops in front of it.
    for (;;) {
        if (at == loadedEnd && !LoadFrom(nextBlock)) {
            return 0;
        }
        const uint8_t* const before = at;
        const int32_t offsetBefore = lastOffset;
        const int32_t xBefore = lastX;
        const int32_t yBefore = lastY;
        int32_t x = 0;
        int32_t y = 0;
        double value = 0.0;
        int32_t found = 0;
        const int32_t kind = Next(x, y, value, found);
        if (found >= offset || kind == RK_EOF) {
            if (found != offset && !(kind == RK_EOF && found < offset)) {
                return 0;  // between two records
            }
            at = before;
            lastOffset = offsetBefore;
            lastX = xBefore;
            lastY = yBefore;
            return 1;
        }
    }
}

const RecordCache::Font* RecordCache::FontFrom(int32_t offset, bool& known) const {
    known = fontsKnown;
    const auto at = std::lower_bound(fonts.begin(), fonts.end(), offset,
                                     [](const Font& f, int32_t o) { return f.offset < o; });
    return known && at != fonts.end() ? &*at : nullptr;
}
