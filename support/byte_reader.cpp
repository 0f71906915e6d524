// ByteReader: binary reading through one large buffer of our own, with exact byte positions.
#include "support/byte_reader.h"

#include <cstdint>  // INT32_MAX
#include <cstdio>   // fopen, fread, fseek, ftell, setvbuf
#include <cstring>  // memchr, memcpy

#include "support/abort_flag.h"  // AbortRequested
#include "support/test_points.h"

namespace {

// One read from the file fills this many bytes; a source line is about 12 bytes, so a refill
// serves several thousand lines.
constexpr int32_t kBufferSize = 64 * 1024;

}  // namespace

ByteReader::ByteReader()
    : file(nullptr),
      data(nullptr),
      begin(0),
      used(0),
      next(0),
      limit(INT32_MAX),
      atEnd(false),
      endsOnAbort(false),
      endedEarly(false) {}

ByteReader::~ByteReader() {
    Close();
    delete[] data;
}

int ByteReader::Open(const char* path) {
    Close();
    if (path == nullptr) {
        return 0;
    }
    // "rb": no line-end translation, and the file must exist. The C library's open shares the
    // file with other programs on every platform we build for.
    file = std::fopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    // Our buffer is the only one: the C library would otherwise copy every byte twice.
    std::setvbuf(file, nullptr, _IONBF, 0);
    this->path = path;
    opened = FileStamp();
    my_StampOf(file, opened);
    endedEarly = false;
    if (data == nullptr) {
        data = new unsigned char[kBufferSize];
    }
    begin = 0;
    used = 0;
    next = 0;
    limit = INT32_MAX;
    atEnd = false;
    // Some systems open a directory for reading and fail only at the first read; such a
    // source cannot be read, so the open fails.
    Refill();
    if (std::ferror(file)) {
        Close();
        return 0;
    }
    atEnd = false;  // an empty file shows its end at the first read, as with any other file
    return 1;
}

bool ByteReader::IsOpen() const {
    return file != nullptr;
}

void ByteReader::Close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    begin = 0;
    used = 0;
    next = 0;
    atEnd = false;
}

bool ByteReader::AtEnd() const {
    return atEnd;
}

int32_t ByteReader::Tell() const {
    return begin + next;
}

// Positions are 32-bit: bytes beyond offset 2147483647 are treated as lying past the end, so no
// offset ever overflows. The limit of a range is the end in the same way.
int ByteReader::Refill() {
    begin += used;
    used = 0;
    next = 0;
    if (file == nullptr || atEnd || (endsOnAbort && AbortRequested())) {
        atEnd = true;
        return 0;
    }
    int32_t want = kBufferSize;
    if (want > limit - begin) {
        want = limit - begin;
    }
    if (begin > 0) {
        my_TestPoint(TEST_POINT_SOURCE_READ, path.c_str());
    }
    std::size_t got = want > 0 ? std::fread(data, 1, static_cast<std::size_t>(want), file) : 0;
    used = static_cast<int32_t>(got);
    if (got == 0) {
        atEnd = true;  // the end, or a read error: either way no further bytes
        if (want > 0 && begin < opened.size) {
            endedEarly = true;
        }
    }
    return used;
}

bool ByteReader::Changed() const {
    FileStamp now;
    return endedEarly || (file != nullptr && my_StampOf(file, now) && now != opened);
}

int ByteReader::ReadLine(char* buffer, int size) {
    if (size <= 0) {
        return 0;
    }
    int stored = 0;
    int room = size - 1;
    while (room > 0) {
        if (next == used && Refill() == 0) {
            break;
        }
        const unsigned char* p = data + next;
        int take = used - next;
        if (take > room) {
            take = room;
        }
        const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(take));
        if (newline != nullptr) {
            int n = static_cast<int>(static_cast<const unsigned char*>(newline) - p);
            std::memcpy(buffer + stored, p, static_cast<std::size_t>(n));
            stored += n;
            next += n + 1;  // the "\n" is consumed but not stored
            break;
        }
        std::memcpy(buffer + stored, p, static_cast<std::size_t>(take));
        stored += take;
        room -= take;
        next += take;
    }
    buffer[stored] = '\0';
    return stored;
}

// The length of the file as a 32-bit offset (capped like the reading), or -1 when the system
// cannot tell. Leaves the file positioned at its end.
static int32_t EndOffset(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    long end = std::ftell(file);
    if (end < 0) {
        return -1;
    }
    return end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
}

int ByteReader::SeekTo(int32_t offset) {
    atEnd = false;
    if (file == nullptr) {
        atEnd = true;
        return 0;
    }
    std::clearerr(file);
    // A target inside the bytes already buffered needs no system call; jumps back to a
    // remembered record usually land there.
    if (offset >= begin && offset - begin <= used) {
        next = offset - begin;
        return 1;
    }
    return SeekFile(offset);
}

int ByteReader::SeekFile(int32_t offset) {
    int32_t end = EndOffset(file);
    if (limit != INT32_MAX && (end < 0 || end > limit)) {
        end = limit;  // a range ends before the file
    }
    int reachable =
        offset >= 0 && (end < 0 || offset <= end) && std::fseek(file, offset, SEEK_SET) == 0;
    begin = reachable ? offset : (end < 0 ? 0 : end);
    used = 0;
    next = 0;
    // An offset outside the file parks the reader at the end, so that reading reports the end
    // at once (with the length of the source as its position) instead of failing again and again.
    atEnd = !reachable;
    return reachable;
}

int32_t ByteReader::Length() {
    if (file == nullptr) {
        return 0;
    }
    int32_t end = EndOffset(file);
    std::clearerr(file);
    std::fseek(file, 0, SEEK_SET);
    begin = 0;
    used = 0;
    next = 0;
    atEnd = false;
    return end < 0 ? 0 : end;
}

int ByteReader::SetRange(int32_t first, int32_t end) {
    if (file == nullptr) {
        return 0;
    }
    limit = end > first ? end : first;
    // Bytes buffered past the new end must not be read: the buffer starts afresh at `first`.
    atEnd = false;
    std::clearerr(file);
    return SeekFile(first);
}
