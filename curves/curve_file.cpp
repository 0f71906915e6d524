// One curve: its points (in memory or in a temporary file), bounds and X direction, written and
// read back.
#include "curves/curve_file.h"

#include <cmath>    // isfinite
#include <cstdint>  // INT32_MAX, uint64_t
#include <cstring>  // memcpy

#include "scan/number_scan.h"     // ScanReal, ExactDecimal, IsDigit
#include "support/files.h"        // my_MakeTempFile, my_DeleteFile
#include "support/heap.h"         // my_realloc, my_free: the records kept in memory
#include "support/messages.h"     // my_ConsistencyFailure
#include "support/number_text.h"  // FormatReal, kNumberTextSize

namespace {

// A curve whose lowest point lies more than this share of the frame's height below Y = 0 is a
// difference-type curve.
constexpr double kBelowZeroShare = 0.005;
// A drawn curve narrower than this share of the frame's width is not a data curve.
constexpr double kMinWidthShare = 0.75;

// A record, byte by byte: the kind, X and Y as their six-digit texts read back, and a line
// feed. The write stream takes text, so no byte is zero; no byte but the last is a line feed,
// so that a record split by a refill of the read buffer is read whole as one line, and a record
// cut short never passes for one. A value's 64 bits go 7 to a byte, each byte with its top bit
// set: bits 0 to 55 in eight bytes in the machine's order, then bits 56 to 62, then bit 63.
constexpr char kPoint = 'P';
constexpr char kNoPoint = '-';  // a text of the point reads back as no finite number
constexpr int kXAt = 1;
constexpr int kYAt = kXAt + CurveFile::kValueBytes;
constexpr int kEndAt = kYAt + CurveFile::kValueBytes;
static_assert(kEndAt == CurveFile::kRecordSize - 1, "the fields fill the record");
constexpr unsigned kTopBit = 0x80;
constexpr unsigned kLowBits = 0x7f;
constexpr uint64_t kTopBits = 0x8080808080808080;
constexpr uint64_t kLow56 = (uint64_t{1} << 56) - 1;

// Bytes that hold no whole record of ours.
constexpr int kDamaged = -1;

void PutBits(double value, char* out) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The low 56 bits spread to 7 in each byte: two halves of 28 move apart, then their halves
    // of 14, then theirs of 7.
    uint64_t low = bits & kLow56;
    low = (low & 0x000000000FFFFFFF) | (low & 0x00FFFFFFF0000000) << 4;
    low = (low & 0x00003FFF00003FFF) | (low & 0x0FFFC0000FFFC000) << 2;
    low = (low & 0x007F007F007F007F) | (low & 0x3F803F803F803F80) << 1;
    low |= kTopBits;
    std::memcpy(out, &low, sizeof low);
    out[8] = static_cast<char>(kTopBit | ((bits >> 56) & kLowBits));
    out[9] = static_cast<char>(kTopBit | (bits >> 63));
}

// PutBits undone; 0 when a byte lacks its top bit.
int TakeBits(const unsigned char* in, double& value) {
    uint64_t low = 0;
    std::memcpy(&low, in, sizeof low);
    const int ours = (low & kTopBits) == kTopBits && (in[8] & in[9] & kTopBit) != 0 ? 1 : 0;
    low &= ~kTopBits;
    low = (low & 0x007F007F007F007F) | (low & 0x7F007F007F007F00) >> 1;
    low = (low & 0x00003FFF00003FFF) | (low & 0x3FFF00003FFF0000) >> 2;
    low = (low & 0x000000000FFFFFFF) | (low & 0x0FFFFFFF00000000) >> 4;
    const uint64_t bits = low | uint64_t{in[8] & kLowBits} << 56 | uint64_t{in[9] & 1u} << 63;
    std::memcpy(&value, &bits, sizeof value);
    return ours;
}

constexpr int kExactDigits = 15;  // an integer of 15 digits lies below 2^53, exact in a double

// What a number text of FormatReal reads back as: 1 when it is a finite number. The text is a
// "-" or not, at most six significant digits with or without a point, and perhaps "e", a sign
// and three digits of exponent, so its digits make an integer exact in a double, and its value
// is that integer times 10^power, which ExactDecimal gives as ScanReal reads it wherever one
// operation rounds it exactly. Any other text goes to ScanReal.
int ReadBack(const char* text, int n, double& back) {
    // The text ends in a zero, which stops every loop below.
    const char* p = text;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    const char* const first = p;
    uint64_t digits = 0;
    for (; IsDigit(*p); ++p) {
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    }
    int power = 0;
    if (*p == '.') {
        for (++p; IsDigit(*p); ++p, --power) {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    const bool exactDigits = p - first <= kExactDigits;
    if (*p == 'e' && p + 5 == text + n && (p[1] == '+' || p[1] == '-') && IsDigit(p[2]) &&
        IsDigit(p[3]) && IsDigit(p[4])) {
        const int exponent = (p[2] - '0') * 100 + (p[3] - '0') * 10 + (p[4] - '0');
        power += p[1] == '-' ? -exponent : exponent;
        p += 5;
    }
    double magnitude = 0.0;
    if (!IsDigit(*first) || !exactDigits || p != text + n ||
        !ExactDecimal(digits, power, magnitude)) {
        return ScanReal(text, text + n, true, back) == n && std::isfinite(back) ? 1 : 0;
    }
    back = negative ? -magnitude : magnitude;
    return 1;
}

// Puts the value as its six-digit text reads back; 1 when that is a finite number, as it is for
// every finite value (the largest doubles round down, to "1.79769e+308").
int PutValue(double value, char* field) {
    char text[kNumberTextSize];
    const int n = FormatReal(value, text);
    double back = 0.0;
    const int readable = ReadBack(text, n, back);
    PutBits(back, field);
    return readable;
}

// POINT_READ or NO_POINT for a whole record, kDamaged for any other bytes.
int TakeRecord(const unsigned char* record, double& x, double& y) {
    const int whole = TakeBits(record + kXAt, x) & TakeBits(record + kYAt, y);
    if (whole == 0 || record[kEndAt] != '\n') {
        return kDamaged;
    }
    if (record[0] == kPoint) {
        return CurveFile::POINT_READ;
    }
    return record[0] == kNoPoint ? CurveFile::NO_POINT : kDamaged;
}

}  // namespace

int Sign(double v) {
    if (v > 0.0) {
        return 1;
    }
    if (v == 0.0) {
        return 0;
    }
    return -1;
}

void my_SetRect(DataRect* rect, const double l, const double r, const double b, const double t) {
    if (rect == nullptr) {
        my_ConsistencyFailure(
            "Error in void my_SetRect( dRECT * rect, const double l, const double r, const "
            "double b, const double t )\n");
    }
    rect->l = l;
    rect->r = r;
    rect->b = b;
    rect->t = t;
}

bool CurveMemory::Take(int32_t bytes) {
    if (bytes > kLimit - held) {
        return false;
    }
    held += bytes;
    return true;
}

CurveFile::CurveFile(int32_t cat) : CurveFile(cat, nullptr) {
    tempName = my_MakeTempFile();
}

CurveFile::CurveFile(int32_t cat, CurveMemory* budget)
    : category(cat),
      bounds{1.0, -1.0, 1.0, -1.0},
      tempName(nullptr),
      heldBytes(0),
      memory(budget),
      kept(nullptr),
      keptBytes(0),
      keptRoom(0),
      keptRead(0),
      inMemory(budget != nullptr),
      writing(false),
      readingKept(false),
      writeFailed(false),
      everWritten(false),
      pointCount(0),
      direction(DIR_UNKNOWN),
      firstStepSign(0),
      lastX(0.0) {}

CurveFile::~CurveFile() {
    Close();
    ForgetKept();
    if (tempName != nullptr) {
        my_DeleteFile(tempName);  // a failure leaves a stray file; nothing else depends on it
        delete[] tempName;
    }
}

int CurveFile::OpenFile(Mode mode) {
    if (tempName == nullptr && memory == nullptr) {
        return 0;
    }
    Close();
    pointCount = 0;
    heldBytes = 0;
    if (mode == WRITE) {
        my_SetRect(&bounds, 1.0, -1.0, 1.0, -1.0);
        writeFailed = false;
        if (tempName == nullptr) {
            // Still in memory, or its file could not be made: it starts over in memory.
            ForgetKept();
            inMemory = true;
            writing = true;
            return 1;
        }
        // The file is still as my_MakeTempFile made it until its first writing: empty.
        const int opened = everWritten ? writer.Open(tempName, TextStream::BINARY)
                                       : writer.OpenCreated(tempName, TextStream::BINARY);
        everWritten = true;
        writing = opened != 0;
        return writing ? 1 : 0;
    }
    if (writeFailed) {
        return 0;
    }
    if (inMemory) {
        keptRead = 0;
        readingKept = true;
        return 1;
    }
    return reader.Open(tempName) ? 1 : 0;
}

bool CurveFile::IsOpen() const {
    return writing || readingKept || reader.IsOpen();
}

int CurveFile::Close() {
    if (writer.IsOpen()) {
        HandOverHeld();
        writer.Close();
        writeFailed = writeFailed || writer.Failed();
    }
    heldBytes = 0;  // what a lost file was to take goes with it
    writing = false;
    readingKept = false;
    reader.Close();
    return 1;
}

int CurveFile::AppendPoint(double x, double y) {
    if (!writing) {
        return 0;
    }
    if (pointCount == 0) {
        my_SetRect(&bounds, x, x, y, y);
        lastX = x;
        firstStepSign = 0;
    } else {
        if (direction != DIR_MIXED) {
            // Every step is compared with the first step that was not zero.
            const int s = Sign(x - lastX);
            if (firstStepSign == 0) {
                firstStepSign = s;
                if (s == 1) {
                    direction = DIR_INCREASING;
                } else if (s == -1) {
                    direction = DIR_DECREASING;
                }
            } else if (s * firstStepSign < 0) {
                direction = DIR_MIXED;
            }
            lastX = x;
        }
        my_SetRect(&bounds, x < bounds.l ? x : bounds.l, x > bounds.r ? x : bounds.r,
                   y < bounds.b ? y : bounds.b, y > bounds.t ? y : bounds.t);
    }
    ++pointCount;
    // The record is put together in place, and the writer takes a block of them at once.
    char* record = RoomForRecord();
    const int readable = PutValue(x, record + kXAt) & PutValue(y, record + kYAt);
    record[0] = readable ? kPoint : kNoPoint;
    record[kEndAt] = '\n';
    if (inMemory) {
        keptBytes += kRecordSize;
        return 1;
    }
    heldBytes += kRecordSize;
    if (heldBytes == kHeldRecords * kRecordSize) {
        HandOverHeld();
    }
    return 1;
}

char* CurveFile::RoomForRecord() {
    if (!inMemory) {
        return held + heldBytes;
    }
    if (keptBytes + kRecordSize > kMemoryBytes || !memory->Take(kRecordSize)) {
        MoveToFile();
        return held + heldBytes;
    }
    if (keptBytes + kRecordSize + 1 > keptRoom) {
        // Doubling from a few records: a note's single point costs little, and a curve reaches
        // the limit in eight steps.
        const int32_t want = keptRoom == 0 ? 16 * kRecordSize + 1 : 2 * keptRoom;
        keptRoom = want < kMemoryBytes + 1 ? want : kMemoryBytes + 1;
        kept = static_cast<char*>(my_realloc(kept, static_cast<uint32_t>(keptRoom)));
    }
    return kept + keptBytes;
}

// Makes the temporary file and hands it the records kept so far; the curve goes on in the file.
// When no file can be made or opened, the writing is lost.
void CurveFile::MoveToFile() {
    inMemory = false;
    tempName = my_MakeTempFile();
    if (tempName != nullptr && writer.OpenCreated(tempName, TextStream::BINARY)) {
        everWritten = true;
        if (keptBytes > 0) {
            kept[keptBytes] = '\0';
            writer << kept;
        }
    } else {
        writeFailed = true;
    }
    ForgetKept();
}

void CurveFile::ForgetKept() {
    if (memory != nullptr) {
        memory->Give(keptBytes);
    }
    my_free(kept);
    kept = nullptr;
    keptBytes = 0;
    keptRoom = 0;
}

void CurveFile::HandOverHeld() {
    held[heldBytes] = '\0';
    writer << held;
    heldBytes = 0;
}

int CurveFile::ReadPoint(double& x, double& y) {
    const char* bytes = nullptr;
    int32_t position = 0;
    char line[kRecordSize + 1];
    if (readingKept) {
        if (keptBytes - keptRead < kRecordSize) {
            return END_OF_FILE;
        }
        bytes = kept + keptRead;
        keptRead += kRecordSize;
    } else if (!reader.IsOpen()) {
        return NOT_OPEN;
    } else if (reader.Window(bytes, position) >= kRecordSize) {
        reader.Skip(kRecordSize);
    } else {
        // Less than a record is buffered: the rest of it comes with a refill, as one line.
        if (reader.AtEnd()) {
            return END_OF_FILE;
        }
        const int n = reader.ReadLine(line, kRecordSize + 1);
        if (n == 0 && reader.AtEnd()) {
            return END_OF_FILE;
        }
        // A line that ends at the end of the file met no line feed: the record was cut short.
        if (n != kRecordSize - 1 || reader.AtEnd()) {
            return ReadDamaged();
        }
        line[kEndAt] = '\n';
        bytes = line;
    }
    const int result = TakeRecord(reinterpret_cast<const unsigned char*>(bytes), x, y);
    return result == kDamaged ? ReadDamaged() : result;
}

// A file cut short or damaged holds no point from there on that could be trusted: reading ends
// there, and stays at the end.
int CurveFile::ReadDamaged() {
    if (readingKept) {
        keptRead = keptBytes;
    } else {
        reader.SeekTo(INT32_MAX);
    }
    return END_OF_FILE;
}

bool CurveFile::WideEnough(double width, double reference) {
    return !(width / reference < kMinWidthShare);
}

bool CurveFile::Reclassify(const DataRect& frame) {
    const double height = frame.t - frame.b;
    const double width = frame.r - frame.l;
    if (category == CAT_EXP) {
        if (bounds.b < -kBelowZeroShare * height) {
            category = CAT_PLOT;
        }
    } else if (category == CAT_THE) {
        if (!WideEnough(bounds.r - bounds.l, width)) {
            return false;
        }
        if (bounds.b < -kBelowZeroShare * height) {
            category = CAT_DIF;
        }
    }
    return true;
}
