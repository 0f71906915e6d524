// Temporary files, deletion, the exclusive open and threads on Windows.
#include <windows.h>
#include <fcntl.h>  // _O_WRONLY, _O_BINARY
#include <io.h>     // _open_osfhandle, _close

#include <cstdint>  // intptr_t
#include <cstring>  // strlen, memcpy
#include <new>      // nothrow

#include "support/files.h"

namespace {

struct ThreadStart {
    int (*routine)(void*);
    void* argument;
};

// The thread procedure's calling convention is WINAPI; the routine's is the default one.
DWORD WINAPI RunThread(LPVOID start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    return static_cast<DWORD>(s.routine(s.argument));
}

}  // namespace

char* my_MakeTempFile() {
    char dir[MAX_PATH + 1];
    const DWORD dirLength = GetTempPathA(sizeof dir, dir);
    if (dirLength == 0 || dirLength > MAX_PATH) {
        return nullptr;
    }
    // Unique number 0: the system picks a name that is free and creates the file.
    char name[MAX_PATH];
    if (GetTempFileNameA(dir, "xy", 0, name) == 0) {
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    char* path = new (std::nothrow) char[length + 1];
    if (path == nullptr) {
        DeleteFileA(name);
        return nullptr;
    }
    std::memcpy(path, name, length + 1);
    return path;
}

int my_DeleteFile(const char* path) {
    return DeleteFileA(path) ? 1 : 0;
}

int my_StartThread(int (*routine)(void*), void* argument) {
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    if (start == nullptr) {
        return 0;
    }
    DWORD threadId;  // kept by the call, never used
    HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, &threadId);
    if (thread == nullptr) {
        delete start;
        return 0;
    }
    CloseHandle(thread);  // the thread runs detached
    return 1;
}

// Share mode 0: while this handle is open nobody else may open the file, and the open fails
// when anybody already has it open, whatever sharing they allow.
std::FILE* my_OpenExclusive(const char* path) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);  // closes the system handle as well
        return nullptr;
    }
    return stream;
}
