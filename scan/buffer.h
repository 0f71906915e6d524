// BUffer: a ring of classified records over the source, with look-ahead and repositioning.
#pragma once

#include <cstdint>  // int32_t

#include "scan/record.h"

// What PopRecord writes to standard error if dropping a record it has just delivered fails.
constexpr char kPopRecordFailure[] = "Error in BUffer::PopRecord\n";

class BUffer {
public:
    BUffer(const char* fileName, int32_t capacity);
    ~BUffer();
    BUffer(const BUffer&) = delete;
    BUffer& operator=(const BUffer&) = delete;

    // Restricts the records to the source bytes [first, end), given before Open: Open and a
    // rewind start at `first`, and the end of the range is the end of the records.
    void SetRange(int32_t first, int32_t end);
    int Open();
    int IsOpen() const;
    void Close();
    int Fill();
    // Copies the record at `distance` from the head; returns the count held, or 0 (kind RK_NONE).
    int Peek(int32_t distance, int32_t& kind, int32_t& x, int32_t& y, double& value,
             int32_t& offset) const;
    int Peek(int32_t distance, DrawRecord& record) const;
    int PopRecord(int32_t& kind, int32_t& x, int32_t& y, double& value, int32_t& offset);
    int Consume(int32_t n);
    int IsExhausted() const;
    int SeekTo(int32_t offset);
    int32_t HeadOffset() const;
    void SavePosition();
    int RestorePosition();

private:
    int32_t capacity;
    int32_t count;
    char* fileName;
    DrawRecord* ring;
    int32_t head;
    int32_t fillIndex;
    ByteReader* stream;
    int32_t atEnd;
    int32_t savedOffset;
    int32_t rangeFirst;
    int32_t rangeEnd;
};
