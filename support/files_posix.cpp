// Temporary files, deletion, the exclusive open, files' identities, the log's open and threads
// on POSIX.
#include <fcntl.h>     // open, O_TMPFILE, AT_FDCWD
#include <pthread.h>   // pthread_create, pthread_detach, pthread_join
#include <sys/file.h>  // flock
#include <sys/stat.h>  // stat, fstat
#include <unistd.h>    // close, unlink, ftruncate, getpid, linkat, access

#include <atomic>
#include <cerrno>
#include <cstdint>  // INT32_MAX
#include <cstdio>   // rename
#include <cstdlib>  // getenv, mkstemp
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

void* RunThread(void* start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.routine(s.argument);
    return nullptr;
}

// A copy of `text` followed by `suffix`, new[]'d; null when out of memory.
char* Joined(const char* text, const char* suffix) {
    const std::size_t a = std::strlen(text);
    const std::size_t b = std::strlen(suffix);
    char* joined = new (std::nothrow) char[a + b + 1];
    if (joined != nullptr) {
        std::memcpy(joined, text, a);
        std::memcpy(joined + a, suffix, b + 1);
    }
    return joined;
}

// Names `base` followed by a dot and six letters until `take(name)` succeeds, or fails for
// another reason than a file of that name (errno EEXIST); the name taken (new[]'d), or null.
template <typename Take>
char* TakeUniqueBeside(const char* base, Take take) {
    static std::atomic<unsigned> counter{0};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761UL +
                             counter.fetch_add(1) * 40503UL + static_cast<unsigned long>(attempt);
        char suffix[8] = ".";
        for (int i = 1; i <= 6; ++i) {
            suffix[i] = kLetters[seed % 36];
            seed = seed / 36 + 0x9E37UL * static_cast<unsigned long>(i);
        }
        suffix[7] = '\0';
        char* path = Joined(base, suffix);
        if (path == nullptr) {
            return nullptr;
        }
        if (take(path)) {
            return path;
        }
        delete[] path;
        if (errno != EEXIST) {
            return nullptr;
        }
    }
    return nullptr;
}

// Creates a new file named `base` followed by a dot and six letters that no file has yet, in
// one step (O_EXCL); its descriptor, with the name written into `path` (new[]'d), or -1.
int CreateUniqueBeside(const char* base, char*& path) {
    int fd = -1;
    path = TakeUniqueBeside(base, [&fd](const char* name) {
        fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        return fd >= 0;
    });
    return path != nullptr ? fd : -1;
}

// A file without a name in the directory of `path`, for writing, and a second descriptor that
// keeps it after the first is closed: 1 with both, 0 where the system or the file system makes
// no such file (then a named one serves).
int OpenUnnamedBeside(const char* path, int& fd, int& keep) {
#ifdef O_TMPFILE
    // Its bytes are read, and it is named at last, through /proc/self/fd.
    static const bool procFds = access("/proc/self/fd", X_OK) == 0;
    if (!procFds) {
        return 0;
    }
    const char* slash = std::strrchr(path, '/');
    const std::string directory = slash == nullptr ? "."
                                  : slash == path  ? "/"
                                                   : std::string(path, slash);
    fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return 0;
    }
    keep = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (keep < 0) {
        close(fd);
        return 0;
    }
    return 1;
#else
    (void)path;
    (void)fd;
    (void)keep;
    return 0;
#endif
}

FileIdentity IdentityOf(const struct stat& info) {
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A new file of the log's own in place of what is under its name: made beside it, locked as the
// terminal program locks a log, then renamed over the name, which replaces a link itself and
// leaves the file it led to alone. Its descriptor, or -1.
int ReplaceByOwnFile(const char* path) {
    char* temp = nullptr;
    const int fd = CreateUniqueBeside(path, temp);
    if (fd < 0) {
        return -1;
    }
    const int placed = flock(fd, LOCK_EX | LOCK_NB) == 0 && std::rename(temp, path) == 0;
    if (!placed) {
        const int error = errno;
        close(fd);
        unlink(temp);
        errno = error;
    }
    delete[] temp;
    return placed ? fd : -1;
}

void ReleaseReplacing(ReplacingFile& file) {
    if (file.hold >= 0) {
        close(static_cast<int>(file.hold));  // the lock goes with it
    }
    if (file.unnamed >= 0) {
        close(static_cast<int>(file.unnamed));
    }
    delete[] file.tempPath;
    delete[] file.finalPath;
    file = ReplacingFile{};
}

}  // namespace

SourceCheck my_CheckSource(const char* path, std::string& reason) {
    struct stat info;
    if (stat(path, &info) != 0) {
        reason = std::strerror(errno);
        return SOURCE_UNREADABLE;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return SOURCE_UNREADABLE;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "Is not a regular file";
        return SOURCE_UNREADABLE;
    }
    // Asked by opening, not by the permission bits, which a privileged user may pass.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return SOURCE_UNREADABLE;
    }
    close(fd);
    if (info.st_size > INT32_MAX) {
        reason = std::strerror(EFBIG);
        return SOURCE_TOO_LARGE;
    }
    reason.clear();
    return SOURCE_READABLE;
}

int my_FileIdentity(const char* path, FileIdentity& identity) {
    struct stat info;
    if (stat(path, &info) != 0) {
        return 0;
    }
    identity = IdentityOf(info);
    return 1;
}

// O_NOFOLLOW: a symbolic link under the name fails the open itself (ELOOP), so that what is
// examined and emptied is the name's own file, never one a link leads to.
int my_OpenLog(const char* path, std::FILE*& log) {
    log = nullptr;
    if (my_ProtectedSourceAt(path) >= 0) {
        return -1;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    bool replace = fd < 0 && errno == ELOOP;
    struct stat info;
    if (fd >= 0) {
        const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        // Other names of the file would show what the log writes.
        replace = regular && info.st_nlink > 1;
        if (replace || (regular && ftruncate(fd, 0) != 0)) {
            close(fd);
            fd = -1;
        }
    }
    if (replace) {
        fd = ReplaceByOwnFile(path);
    }
    if (fd < 0) {
        return 0;
    }
    log = fdopen(fd, "wb");
    if (log == nullptr) {
        close(fd);
        return 0;
    }
    return 1;
}

// Non-blocking so that a FIFO of that name cannot hold the program in its open; the descriptor
// stays open, and the lock with it, until the process ends.
LogLock my_LockLog(const char* path) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open(path, flags | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == ELOOP) {
        fd = open(path, flags);  // a dangling link makes nothing: no lock then
    }
    if (fd < 0) {
        return LOG_UNLOCKABLE;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return LOG_LOCKED;
    }
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? LOG_IN_USE : LOG_UNLOCKABLE;
}

// The hold is the advisory lock of my_OpenExclusive on the final file, when there is one; a
// final name that does not exist yet, or is a symbolic link, needs none. O_NONBLOCK keeps a
// FIFO under the final name from blocking the open; only a regular file may be replaced.
int my_BeginReplace(const char* path, ReplacingFile& file) {
    file = ReplacingFile{};
    if (my_ProtectedSourceAt(path) >= 0) {
        errno = EEXIST;
        return 0;
    }
    const int hold = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (hold < 0 && errno != ENOENT && errno != ELOOP) {
        return 0;
    }
    if (hold >= 0) {
        struct stat info;
        if (fstat(hold, &info) != 0 || !S_ISREG(info.st_mode) ||
            flock(hold, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;  // EWOULDBLOCK: another open holds the name
            close(hold);
            errno = error;
            return 0;
        }
    }
    file.hold = hold;
    file.finalPath = Joined(path, "");
    int unnamed = -1, keep = -1;
    if (file.finalPath != nullptr && OpenUnnamedBeside(path, unnamed, keep)) {
        file.unnamed = keep;
        file.tempPath = Joined("/proc/self/fd/", std::to_string(keep).c_str());
        file.stream = file.tempPath != nullptr ? fdopen(unnamed, "wb") : nullptr;
        if (file.stream != nullptr) {
            return 1;
        }
        close(unnamed);
        ReleaseReplacing(file);
        return 0;
    }
    const int fd = file.finalPath != nullptr ? CreateUniqueBeside(path, file.tempPath) : -1;
    if (fd >= 0) {
        file.stream = fdopen(fd, "wb");
        if (file.stream != nullptr) {
            return 1;
        }
        close(fd);
        unlink(file.tempPath);
    }
    ReleaseReplacing(file);
    return 0;
}

int my_CommitReplace(ReplacingFile& file, intptr_t* replaced) {
    if (replaced != nullptr) {
        *replaced = -1;
    }
    if (file.tempPath == nullptr) {
        return 0;
    }
    int placed = 0;
    if (file.unnamed >= 0) {
        // The file gets a name beside its final one only now, and takes the final one at once.
        const char* reader = file.tempPath;
        char* named = TakeUniqueBeside(file.finalPath, [reader](const char* name) {
            return linkat(AT_FDCWD, reader, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
        });
        placed = named != nullptr && std::rename(named, file.finalPath) == 0 ? 1 : 0;
        if (named != nullptr && placed == 0) {
            const int error = errno;
            unlink(named);
            errno = error;
        }
        delete[] named;
    } else {
        placed = std::rename(file.tempPath, file.finalPath) == 0 ? 1 : 0;
        if (placed == 0) {
            const int error = errno;
            unlink(file.tempPath);
            errno = error;
        }
    }
    const int error = errno;
    if (placed == 1 && replaced != nullptr) {
        *replaced = file.hold;  // the replaced file, whose lock no longer holds the name
        file.hold = -1;
    }
    ReleaseReplacing(file);
    errno = error;
    return placed;
}

void my_ReleaseReplaced(intptr_t replaced) {
    if (replaced >= 0) {
        close(static_cast<int>(replaced));
    }
}

// Every failure of the two leaves errno as the call that failed set it.
std::string my_ReplaceFailureText() {
    return std::strerror(errno != 0 ? errno : EIO);
}

void my_DiscardReplace(ReplacingFile& file) {
    if (file.tempPath != nullptr && file.unnamed < 0) {
        unlink(file.tempPath);
    }
    ReleaseReplacing(file);  // an unnamed file goes with its last descriptor
}

char* my_MakeTempFile() {
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0') {
        dir = "/tmp";
    }
    std::size_t dirLength = std::strlen(dir);
    while (dirLength > 1 && dir[dirLength - 1] == '/') {
        --dirLength;  // "/tmp/" and "/tmp" name one directory
    }
    static const char kName[] = "/xyXXXXXX";  // mkstemp replaces the six X
    char* path = new (std::nothrow) char[dirLength + sizeof kName];
    if (path == nullptr) {
        return nullptr;
    }
    std::memcpy(path, dir, dirLength);
    std::memcpy(path + dirLength, kName, sizeof kName);
    const int fd = mkstemp(path);
    if (fd < 0) {
        delete[] path;
        return nullptr;
    }
    close(fd);
    return path;
}

int my_DeleteFile(const char* path) {
    return unlink(path) == 0 ? 1 : 0;
}

intptr_t my_StartJoinableThread(int (*routine)(void*), void* argument) {
    if (my_TestPoint(TEST_POINT_THREAD_START, "") != 0) {
        return 0;  // a test build's thread that cannot be made
    }
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    auto* thread = new (std::nothrow) pthread_t;
    if (start == nullptr || thread == nullptr ||
        pthread_create(thread, nullptr, RunThread, start) != 0) {
        delete start;
        delete thread;
        return 0;
    }
    return reinterpret_cast<intptr_t>(thread);
}

void my_JoinThread(intptr_t thread) {
    auto* t = reinterpret_cast<pthread_t*>(thread);
    pthread_join(*t, nullptr);
    delete t;
}

int my_StartThread(int (*routine)(void*), void* argument) {
    const intptr_t thread = my_StartJoinableThread(routine, argument);
    if (thread == 0) {
        return 0;
    }
    auto* t = reinterpret_cast<pthread_t*>(thread);
    pthread_detach(*t);
    delete t;
    return 1;
}

// POSIX has no share-deny open: an advisory lock stands in for it, which every ZELK process
// honours. The file is emptied only once the lock is held, so a refused open leaves the
// holder's contents alone.
std::FILE* my_OpenExclusive(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    // flock locks belong to the open file description, so a second open in this process is
    // refused as well; the lock goes with the descriptor's close.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    return file;
}
