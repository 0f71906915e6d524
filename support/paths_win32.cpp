// The executable's directory and the current directory on Windows.
#include <windows.h>

#include <new>  // nothrow

#include "support/paths.h"

// The program takes paths as the Windows file API it was written for does.
const PathRule kPlatformPaths = kWindowsPaths;

int GetExeDirectory(char* destination) {
    char path[kPathBytes];
    const DWORD n = GetModuleFileNameA(nullptr, path, kPathBytes);
    // n == kPathBytes: the path was cut (and, before Vista, not terminated): its directory may
    // be another one.
    if (n == 0 || n >= kPathBytes) {
        return 0;
    }
    GetPathDirectory(destination, path);
    return 1;
}

char* GetCurrentDir() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);  // includes the terminating zero
    if (size == 0) {
        return nullptr;
    }
    char* directory = new (std::nothrow) char[size];
    if (directory == nullptr) {
        return nullptr;
    }
    // Fewer than size characters when it fits; the directory may have changed in between.
    const DWORD n = GetCurrentDirectoryA(size, directory);
    if (n == 0 || n >= size) {
        delete[] directory;
        return nullptr;
    }
    return directory;
}

int SetCurrentDir(const char* directory) {
    return SetCurrentDirectoryA(directory) ? 1 : 0;
}

bool SamePath(const char* a, const char* b) {
    return SamePathWith(a, b, true);  // "RUN1.TXT" and "run1.txt" are one file
}

std::string PathKey(const char* path) {
    return PathKeyWith(path, true);
}
