// The portable path helpers: directory split, file-name part and extension change.
#include "support/paths.h"

#include <cstddef>  // size_t
#include <cstring>  // strlen, memcpy

#include "support/text.h"  // TrimBlanks, LowerAscii

namespace {

bool IsPlainNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr(kPlainNameCharacters, c) != nullptr);
}

bool EndsDirectory(char c, const PathRule& rule) {
    return c == '/' || (rule.windowsSeparators && c == '\\');
}

// POSIX: after the last "/", whatever the name holds; null for the empty path.
const char* PosixFileNamePart(const char* path) {
    if (path[0] == '\0') {
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

std::size_t DirectoryEnd(const char* path, const PathRule& rule) {
    std::size_t end = rule.windowsSeparators && path[0] != '\0' && path[1] == ':' ? 2 : 0;
    for (std::size_t i = end; path[i] != '\0'; ++i) {
        if (EndsDirectory(path[i], rule)) {
            end = i + 1;
        }
    }
    return end;
}

void GetPathDirectory(char* destination, const char* path, const PathRule& rule) {
    std::size_t end = DirectoryEnd(path, rule);
    if (end > kPathBytes - 1) {
        end = kPathBytes - 1;  // cut rather than write past the caller's buffer
    }
    std::memcpy(destination, path, end);
    destination[end] = '\0';
}

const char* GetFileNamePart(const char* path, const PathRule& rule) {
    if (!rule.windowsSeparators) {
        return PosixFileNamePart(path);
    }
    const std::size_t length = std::strlen(path);
    if (length < 2) {
        return nullptr;
    }
    for (std::size_t i = length - 1; i > 0; --i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == ':') {
            return path + i + 1;
        }
        if (c == '/' || (rule.plainNamesOnly && !IsPlainNameChar(c))) {
            return nullptr;
        }
    }
    return path;  // the first character is never examined
}

std::string LongPathReason(const PathRule& rule) {
    return "a path may hold at most " + std::to_string(rule.longestPath) + " characters";
}

int ChangeExtension(char* path, const char* extension, const PathRule& rule) {
    const std::size_t length = static_cast<std::size_t>(TrimBlanks(path));
    if (length == 0) {
        return 1;
    }
    // Only a "." of the file name counts: one in a directory name is no extension.
    std::size_t nameStart = DirectoryEnd(path, rule);
    for (std::size_t i = nameStart; rule.windowsSeparators && i < length; ++i) {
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
