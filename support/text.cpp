// TrimBlanks: the one rule of what is blank, for source lines, curve-file lines and paths.
#include "support/text.h"

#include <cstddef>  // size_t
#include <cstring>  // memmove, strlen

int32_t TrimBlanks(char* text) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t start = 0;
    while (bytes[start] >= 1 && bytes[start] <= 32) {
        ++start;
    }
    std::size_t end = start + std::strlen(text + start);
    while (end > start && (bytes[end - 1] < 33 || bytes[end - 1] > 127)) {
        --end;
    }
    const std::size_t length = end - start;
    if (start > 0) {
        std::memmove(text, text + start, length);
    }
    text[length] = '\0';
    return static_cast<int32_t>(length);
}
