// Temporary files, deletion, the exclusive open, files' identities, the log's open and lock, and
// threads on Windows.
#include <windows.h>
#include <fcntl.h>  // _O_WRONLY, _O_BINARY
#include <io.h>     // _open_osfhandle, _close

#include <cerrno>   // ENOENT, EACCES, EISDIR, EFBIG
#include <cstdint>  // intptr_t, INT32_MAX
#include <cstring>  // strlen, memcpy, strerror
#include <new>      // nothrow
#include <string>

#include "support/files.h"
#include "support/test_points.h"  // TEST_POINT_THREAD_START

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

// The C library's words for the system's error codes a source or a table meets most.
const char* ReasonOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return std::strerror(ENOENT);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::strerror(EACCES);
        default:
            return "The file cannot be opened";
    }
}

// Why this thread's last my_BeginReplace or my_CommitReplace failed, as the system's error code;
// 0 for a refusal of the program's own, which errno names.
thread_local DWORD replaceFailure = 0;

char* Copy(const char* text) {
    const std::size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

// A C stream over a system handle opened for writing; null (the handle closed) when none can be
// made.
std::FILE* StreamOver(HANDLE file) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);  // closes the system handle as well
    }
    return stream;
}

// Windows locks bar other handles from the bytes they cover: one byte far past any log's end is
// locked, so that the log's own bytes stay free for its writer and its readers.
bool LockFarByte(HANDLE file) {
    OVERLAPPED place = {};
    place.Offset = 0xFFFFFFFEu;
    place.OffsetHigh = 0x7FFFFFFFu;
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) !=
           0;
}

// The directory part of a path, with its separator, as GetTempFileNameA takes it; false when it
// leaves no room for a temporary name.
bool DirectoryOf(const char* path, char (&directory)[MAX_PATH + 1]) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') {
            name = p + 1;
        }
    }
    const std::size_t length = static_cast<std::size_t>(name - path);
    if (length + 14 >= MAX_PATH) {
        return false;
    }
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    if (length == 0) {
        std::memcpy(directory, ".", 2);
    }
    return true;
}

// A new file of the log's own in place of what is under its name: made beside it, locked as the
// terminal program locks a log, then moved over the name, which replaces a link itself and
// leaves the file it led to alone. Its handle, or INVALID_HANDLE_VALUE.
HANDLE ReplaceByOwnFile(const char* path) {
    char directory[MAX_PATH + 1];
    char temp[MAX_PATH];
    if (!DirectoryOf(path, directory) || GetTempFileNameA(directory, "zk", 0, temp) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    // Shared for deletion: the move below renames the file while this handle holds it.
    HANDLE file =
        CreateFileA(temp, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE &&
        (!LockFarByte(file) || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING))) {
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(temp);
    }
    return file;
}

void ReleaseReplacing(ReplacingFile& file) {
    if (file.hold != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(file.hold));
    }
    delete[] file.tempPath;
    delete[] file.finalPath;
    file = ReplacingFile{};
}

// Lets the replacement go after a failure whose error code is `error`; 0.
int FailReplace(ReplacingFile& file, DWORD error) {
    replaceFailure = error;
    ReleaseReplacing(file);
    return 0;
}

}  // namespace

SourceCheck my_CheckSource(const char* path, std::string& reason) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &info)) {
        reason = ReasonOf(GetLastError());
        return SOURCE_UNREADABLE;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = std::strerror(EISDIR);
        return SOURCE_UNREADABLE;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        reason = "Is not a regular file";
        return SOURCE_UNREADABLE;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = ReasonOf(GetLastError());
        return SOURCE_UNREADABLE;
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (type != FILE_TYPE_DISK) {
        reason = "Is not a regular file";  // a pipe or a device such as CON
        return SOURCE_UNREADABLE;
    }
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow > static_cast<DWORD>(INT32_MAX)) {
        reason = std::strerror(EFBIG);
        return SOURCE_TOO_LARGE;
    }
    reason.clear();
    return SOURCE_READABLE;
}

int my_FileIdentity(const char* path, FileIdentity& identity) {
    // No access asked, and shared for everything: only the file's information is read.
    // FILE_FLAG_BACKUP_SEMANTICS lets a directory be opened as well.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) {
        return 0;
    }
    identity =
        FileIdentity{info.dwVolumeSerialNumber,
                     (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return 1;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link under the name itself, not the file it
// leads to, so that what is examined and emptied is the name's own file. Shared for reading
// and writing, as the C library's own opens are: the terminal program's lock holds the log open.
int my_OpenLog(const char* path, std::FILE*& log) {
    log = nullptr;
    if (my_ProtectedSourceAt(path) >= 0) {
        return -1;
    }
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)) {
        // A link, or a file with other names too, which would show what the log writes.
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            info.nNumberOfLinks > 1) {
            CloseHandle(file);
            file = ReplaceByOwnFile(path);
        } else if (!SetEndOfFile(file)) {  // at the start: the file is emptied
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
        }
        if (file == INVALID_HANDLE_VALUE) {
            errno = EACCES;
            return 0;
        }
    }
    log = StreamOver(file);
    return log != nullptr ? 1 : 0;
}

LogLock my_LockLog(const char* path) {
    // Shared for reading, writing and deletion, so that the batch's own writing of the log
    // goes on; the handle stays open, and the lock with it, until the process ends.
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return LOG_UNLOCKABLE;
    }
    if (!LockFarByte(file)) {
        const bool held = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return held ? LOG_IN_USE : LOG_UNLOCKABLE;
    }
    // A file with other names too is replaced by my_OpenLog, which the system refuses while
    // any handle holds the file: the log's own file takes the lock from its making on.
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1) {
        CloseHandle(file);  // the lock goes with it
        return LOG_UNLOCKABLE;
    }
    return LOG_LOCKED;
}

// The hold is an open of the final file that lets nobody else open it, as my_OpenExclusive's
// does, and it is let go just before the rename; a final name that does not exist yet needs
// none, and a symbolic link there is held itself, not the file it leads to. The temporary file
// is made by the system, unique in the final name's directory.
int my_BeginReplace(const char* path, ReplacingFile& file) {
    file = ReplacingFile{};
    replaceFailure = 0;
    if (my_ProtectedSourceAt(path) >= 0) {
        errno = EEXIST;
        return 0;
    }
    HANDLE hold = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hold == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
        replaceFailure = GetLastError();
        if (replaceFailure == ERROR_SHARING_VIOLATION) {
            errno = EWOULDBLOCK;  // another open holds the name, as on POSIX
        }
        return 0;
    }
    if (hold != INVALID_HANDLE_VALUE) {
        file.hold = reinterpret_cast<intptr_t>(hold);
        if (GetFileType(hold) != FILE_TYPE_DISK) {
            return FailReplace(file, ERROR_ACCESS_DENIED);  // a device, never replaced
        }
    }
    char directory[MAX_PATH + 1];
    char temp[MAX_PATH];
    file.finalPath = Copy(path);
    if (file.finalPath == nullptr) {
        return FailReplace(file, ERROR_NOT_ENOUGH_MEMORY);
    }
    if (!DirectoryOf(path, directory)) {
        return FailReplace(file, ERROR_FILENAME_EXCED_RANGE);
    }
    if (GetTempFileNameA(directory, "zk", 0, temp) == 0) {
        return FailReplace(file, GetLastError());
    }
    file.tempPath = Copy(temp);
    HANDLE out = file.tempPath == nullptr
                     ? INVALID_HANDLE_VALUE
                     : CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file.tempPath == nullptr ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
    file.stream = out == INVALID_HANDLE_VALUE ? nullptr : StreamOver(out);
    if (file.stream == nullptr) {
        DeleteFileA(temp);
        return FailReplace(file, out == INVALID_HANDLE_VALUE ? error : ERROR_NOT_ENOUGH_MEMORY);
    }
    return 1;
}

// The hold is let go before the rename, which needs the name free: nothing is handed on.
int my_CommitReplace(ReplacingFile& file, intptr_t* replaced) {
    replaceFailure = 0;
    if (replaced != nullptr) {
        *replaced = -1;
    }
    if (file.tempPath == nullptr) {
        return 0;
    }
    if (file.hold != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(file.hold));  // the replace needs the name free
        file.hold = -1;
    }
    if (!MoveFileExA(file.tempPath, file.finalPath, MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileA(file.tempPath);
        return FailReplace(file, error);
    }
    ReleaseReplacing(file);
    return 1;
}

// The system's message ends with a full stop and a line end, which the program's messages do
// not have.
std::string my_ReplaceFailureText() {
    if (replaceFailure == 0) {
        return std::strerror(errno != 0 ? errno : EIO);
    }
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, replaceFailure, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) {
        return "system error " + std::to_string(replaceFailure);
    }
    return std::string(text, length);
}

void my_ReleaseReplaced(intptr_t) {}

void my_DiscardReplace(ReplacingFile& file) {
    if (file.tempPath != nullptr) {
        DeleteFileA(file.tempPath);
    }
    ReleaseReplacing(file);
}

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

intptr_t my_StartJoinableThread(int (*routine)(void*), void* argument) {
    if (my_TestPoint(TEST_POINT_THREAD_START, "") != 0) {
        return 0;  // a test build's thread that cannot be made
    }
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
    return reinterpret_cast<intptr_t>(thread);
}

void my_JoinThread(intptr_t thread) {
    const HANDLE handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}

int my_StartThread(int (*routine)(void*), void* argument) {
    const intptr_t thread = my_StartJoinableThread(routine, argument);
    if (thread == 0) {
        return 0;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));  // the thread runs detached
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
    return StreamOver(file);
}
