// LAD.DAT: a 4-byte little-endian length (the terminator included) and the directory bytes.
#include "batch/last_directory.h"

#include <cstring>  // strlen

#include "support/exceptions.h"
#include "support/paths.h"  // GetCurrentDir, SetCurrentDir

std::string ExeDirectory;
std::string LastDirectory;

namespace {

// The directory field and the current directory each fit a path buffer (kPathBytes,
// terminator included): the limit of the platform the file format comes from.

std::string FilePathFor(const char* name) {
    std::string path;
    if (PathBesideExecutable(name, path) == 0) {
        throw process_error();
    }
    return path;
}

}  // namespace

int PathBesideExecutable(const char* name, std::string& path) {
    if (ExeDirectory.size() + std::strlen(name) + 1 > kPathBytes) {
        return 0;
    }
    path = ExeDirectory + name;
    return 1;
}

uint32_t ReadUInt32(std::FILE* file) {
    unsigned char bytes[4];
    ReadBytes(file, bytes, sizeof bytes);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void ReadBytes(std::FILE* file, void* buffer, std::size_t n) {
    if (std::fread(buffer, 1, n, file) != n) {
        throw io_error();
    }
}

void WriteUInt32(std::FILE* file, uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    WriteBytes(file, bytes, sizeof bytes);
}

void WriteBytes(std::FILE* file, const void* buffer, std::size_t n) {
    if (std::fwrite(buffer, 1, n, file) != n) {
        throw io_error();
    }
}

void LoadLastDirectory(const char* name) {
    std::FILE* file = nullptr;
    try {
        const std::string path = FilePathFor(name);
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            throw io_error();
        }
        const uint32_t length = ReadUInt32(file);
        if (length == 0 || length > kPathBytes) {
            throw file_corruption();
        }
        char directory[kPathBytes];
        ReadBytes(file, directory, length);
        if (directory[length - 1] != '\0') {
            throw file_corruption();
        }
        // A directory that no longer exists stays remembered for the dialog, which then
        // falls back to its own choice.
        SetCurrentDir(directory);
        LastDirectory = directory;
    } catch (...) {
        // Nothing remembered: silent by design.
    }
    if (file != nullptr) {
        std::fclose(file);
    }
}

void SaveLastDirectory(const char* name) {
    std::FILE* file = nullptr;
    char* directory = nullptr;
    try {
        const std::string path = FilePathFor(name);
        file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            throw io_error();
        }
        // From here on the file is already empty: a failure leaves it so, and the next start
        // takes an empty file as a missing one.
        directory = GetCurrentDir();
        if (directory == nullptr || std::strlen(directory) + 1 > kPathBytes) {
            throw process_error();
        }
        const uint32_t length = static_cast<uint32_t>(std::strlen(directory) + 1);
        WriteUInt32(file, length);
        WriteBytes(file, directory, length);
    } catch (...) {
        // Nothing saved: silent by design.
    }
    delete[] directory;
    if (file != nullptr) {
        std::fclose(file);
    }
}
