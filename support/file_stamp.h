// What tells one state of an open file from another: its size and its last modification.
#pragma once

#include <cstdint>  // int64_t
#include <cstdio>   // FILE

struct FileStamp {
    int64_t size = -1;
    int64_t modified = 0;  // in the system's own units (nanoseconds, or 100 ns on Windows)

    bool operator==(const FileStamp& other) const {
        return size == other.size && modified == other.modified;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of an open file now; 0 when the system cannot tell.
int my_StampOf(std::FILE* file, FileStamp& stamp);
