// ReadViewerText: a whole file read in blocks, its length checked afterwards.
#include "batch/viewer_text.h"

#include <cstdio>  // fopen, fread, fseek, ftell

const char* const ViewerOpenErrorText =
    "\nError occured opening a file.\n\n Please, close this dialog by pressing OK button.";

namespace {

// The length of an open binary stream, or -1 when the system cannot tell; the position is
// left at the start.
long StreamLength(std::FILE* file) {
    const long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::rewind(file);
    return length;
}

}  // namespace

ViewerRead ReadViewerText(const char* path, std::string& text) {
    text.clear();
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return VIEWER_NOT_OPENED;
    }
    const long length = StreamLength(file);
    char block[64 * 1024];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, got);
    }
    const bool failed =
        std::ferror(file) != 0 || (length >= 0 && text.size() < static_cast<unsigned long>(length));
    std::fclose(file);
    return failed ? VIEWER_SHORT_READ : VIEWER_READ;
}
