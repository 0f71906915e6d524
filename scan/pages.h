// The pages of a source: GSAS's printer output puts every plot of one run into one file.
#pragma once

#include <cstdint>  // int32_t
#include <vector>

// The bytes of one page: from its "%%Page:" line to the next one, or to the end of the source.
struct PageRange {
    int32_t first;
    int32_t end;
};

// The pages of the source at `path`, in file order, when two or more lines begin with
// "%%Page:"; none otherwise (a source of one page, or one that cannot be read, is converted as
// a whole). The bytes before the first page (comments and procedure definitions) belong to none.
std::vector<PageRange> FindPages(const char* path);
