// The portable path helpers: directory split, file-name part and extension change.
#include "support/paths.h"

#include <cstddef>  // size_t
#include <cstring>  // strlen, memcpy

#include "support/text.h"  // TrimBlanks, LowerAscii

namespace {

// The characters a file name may hold: ASCII letters and digits and " _.-+()".
bool IsNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr(" _.-+()", c) != nullptr;
}

}  // namespace

std::size_t DirectoryEnd(const char* path) {
    std::size_t end = path[0] != '\0' && path[1] == ':' ? 2 : 0;
    for (std::size_t i = end; path[i] != '\0'; ++i) {
        if (path[i] == '\\' || path[i] == '/') {
            end = i + 1;
        }
    }
    return end;
}

void GetPathDirectory(char* destination, const char* path) {
    std::size_t end = DirectoryEnd(path);
    if (end > kPathBytes - 1) {
        end = kPathBytes - 1;  // cut rather than write past the caller's buffer
    }
    std::memcpy(destination, path, end);
    destination[end] = '\0';
}

const char* GetFileNamePartWith(const char* path, int slashSeparates) {
    const std::size_t length = std::strlen(path);
    if (length < 2) {
        return nullptr;
    }
    for (std::size_t i = length - 1; i > 0; --i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == ':' || (slashSeparates && c == '/')) {
            return path + i + 1;
        }
        if (!IsNameChar(c)) {
            return nullptr;
        }
    }
    // The first character is not examined, except that a POSIX root "/" is no part of a name.
    return slashSeparates && path[0] == '/' ? path + 1 : path;
}

const char* GetFileNamePart(const char* path) {
    return GetFileNamePartWith(path, kSlashSeparates);
}

int ChangeExtension(char* path, const char* extension) {
    const std::size_t length = static_cast<std::size_t>(TrimBlanks(path));
    if (length == 0) {
        return 1;
    }
    // Only a "." of the file name counts: one in a directory name is no extension.
    std::size_t nameStart = DirectoryEnd(path);
    for (std::size_t i = nameStart; i < length; ++i) {
        if (path[i] == ':') {
            nameStart = i + 1;
        }
    }
    const std::size_t lowest = nameStart > 1 ? nameStart : 1;
    for (std::size_t i = length; i-- > lowest;) {
        if (path[i] == '.') {
            std::memcpy(path + i + 1, extension, std::strlen(extension) + 1);
            return 0;
        }
    }
    if (nameStart == 0 && path[0] == '.') {
        return 1;  // a name that is only an extension
    }
    path[length] = '.';
    std::memcpy(path + length + 1, extension, std::strlen(extension) + 1);
    return 0;
}

std::string PathKeyWith(const char* path, bool ignoreCase) {
    std::string key = path;
    if (ignoreCase) {
        for (char& c : key) {
            c = LowerAscii(c);
        }
    }
    return key;
}

bool SamePathWith(const char* a, const char* b, bool ignoreCase) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (*a != *b && !(ignoreCase && LowerAscii(*a) == LowerAscii(*b))) {
            return false;
        }
    }
    return *a == *b;
}
