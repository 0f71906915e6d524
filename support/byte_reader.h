// A buffered reader of a file's bytes in binary mode, with exact byte positions.
#pragma once

#include <cstdint>  // int32_t
#include <cstdio>   // FILE
#include <string>

#include "support/file_stamp.h"

class ByteReader {
public:
    ByteReader();
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Opens an existing file for reading, shared with other programs; 1 on success.
    int Open(const char* path);
    bool IsOpen() const;
    // IsOpen without a call, for the record buffer, which asks once per record.
    bool HoldsFile() const { return file != nullptr; }
    void Close();
    // The end-of-file indicator: set by a read that met the end (or a read error).
    bool AtEnd() const;
    // Byte offset of the next byte to be read.
    int32_t Tell() const;
    // Clears the indicators and moves to a byte offset; 0 (and the end indicator set) when the
    // position cannot be reached, so reading then ends cleanly.
    int SeekTo(int32_t offset);
    // Reads at most size - 1 bytes up to a "\n" (consumed, not stored), then a terminating zero.
    // Returns the number of bytes stored.
    int ReadLine(char* buffer, int size);
    // For a reader that scans in place: the position and the bytes buffered from it, which
    // stay valid until the next read; -1 once the end indicator is set. Skip (n) consumes n of
    // them. Both are inline because the classifier asks once per source line.
    int Window(const char*& bytes, int32_t& position) const {
        bytes = reinterpret_cast<const char*>(data) + next;
        position = begin + next;
        return atEnd ? -1 : used - next;
    }
    void Skip(int n) { next += n; }
    // Window without its end test, for the classifier's line-by-line path: a reader whose end
    // indicator is set holds no bytes, so the count alone says whether a line can be read here.
    int Buffered(const char*& bytes, int32_t& position) const {
        bytes = reinterpret_cast<const char*>(data) + next;
        position = begin + next;
        return used - next;
    }
    // The length of the file in bytes, leaving the position at the start.
    int32_t Length();
    // Reads only the bytes [first, end) from now on: the reader moves to `first`, and `end`
    // (or the end of the file, if it comes first) is where reading meets the end. Offsets stay
    // those of the whole file. 0 when `first` cannot be reached.
    int SetRange(int32_t first, int32_t end);
    // Whether the file has changed since it was opened: a read met its end before the size
    // it had then, or its size or last modification is no longer what it was then.
    bool Changed() const;
    // From now on a request to abort ends the reading at the next refill, as the end of the
    // file would, so that a long pass over a large source stops soon after it.
    void EndOnAbort() { endsOnAbort = true; }

private:
    int Refill();
    // Moves the file itself to `offset` and empties the buffer; SeekTo without its shortcut.
    int SeekFile(int32_t offset);

    std::FILE* file;
    unsigned char* data;  // the read buffer
    int32_t begin;        // file offset of data[0]
    int32_t used;         // bytes valid in data
    int32_t next;         // index of the next byte in data
    int32_t limit;        // file offset where reading ends, the file's end at the latest
    bool atEnd;           // while set, no byte is buffered (next == used)
    bool endsOnAbort;
    FileStamp opened;  // the file's stamp when it was opened
    bool endedEarly;   // a read met the end before the size the file had when opened
    std::string path;  // for the test points
};
