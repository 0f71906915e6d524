// The executable's directory and the current directory on POSIX.
#include <unistd.h>  // readlink, getcwd, chdir

#include <cerrno>   // errno, ERANGE
#include <cstring>  // strlen, memcpy
#include <new>      // nothrow

#include "support/paths.h"

// The program takes every path the system takes.
const PathRule kPlatformPaths = kPosixPaths;

namespace {

constexpr std::size_t kLongPath = 4096;  // room for what the system may answer

}  // namespace

int GetExeDirectory(char* destination) {
    char path[kLongPath];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
    } else {
        // Without /proc the program is taken to run from the current directory.
        if (getcwd(path, sizeof path - 1) == nullptr) {
            return 0;
        }
        std::strcat(path, "/");
    }
    // A directory the destination cannot hold whole is no answer: a cut one names another.
    const char* name = std::strrchr(path, '/');
    if (name == nullptr || static_cast<std::size_t>(name - path) + 1 >= kPathBytes) {
        return 0;
    }
    GetPathDirectory(destination, path);
    return 1;
}

char* GetCurrentDir() {
    for (std::size_t size = kPathBytes;; size *= 2) {
        char* directory = new (std::nothrow) char[size];
        if (directory == nullptr) {
            return nullptr;
        }
        if (getcwd(directory, size) != nullptr) {
            return directory;
        }
        delete[] directory;
        if (errno != ERANGE) {
            return nullptr;
        }
    }
}

int SetCurrentDir(const char* directory) {
    return chdir(directory) == 0 ? 1 : 0;
}

bool SamePath(const char* a, const char* b) {
    return SamePathWith(a, b, false);  // POSIX names are case-sensitive
}

std::string PathKey(const char* path) {
    return PathKeyWith(path, false);
}
