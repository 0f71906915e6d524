/*
 * Sets up one private directory per process on the first FuzzDir call, and gives the fuzz targets
 * whole-file access and a fatal report, Broken, which also ends a failed setup or write.
 */
#include "fuzz/fuzz_files.h"

#include <cstdio>   // fopen, fwrite, fputs
#include <cstdlib>  // getenv, setenv, mkdtemp, atexit, abort
#include <filesystem>
#include <system_error>  // error_code
#include <vector>

namespace {

// Empty until the directory exists, so it also tells FuzzDir whether setup is done.
std::string root;

void RemoveRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace

const std::string& FuzzDir() {
    if (root.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zelk-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            Broken("cannot make a directory from " + pattern);
        }
        root = name.data();
        std::filesystem::create_directory(root + "/tmp");
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        // Registered after root is constructed, so it runs before root is destroyed.
        std::atexit(RemoveRoot);
    }
    return root;
}

std::string FuzzTempDir() {
    return FuzzDir() + "/tmp";
}

void WriteBytes(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // fclose is checked too, since buffered bytes may fail only when flushed; an empty input
    // passes as 0 == 0.
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        Broken("cannot write " + path);
    }
}

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
        bytes.append(chunk, n);
    }
    std::fclose(f);
    return bytes;
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

void Broken(const std::string& what) {
    std::fputs(("zelk fuzz: " + what + "\n").c_str(), stderr);
    // abort runs no atexit handlers, so RemoveRoot is skipped and the directory stays.
    std::abort();
}
