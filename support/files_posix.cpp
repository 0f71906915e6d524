// Temporary files, deletion, the exclusive open and threads on POSIX.
#include <fcntl.h>     // open
#include <pthread.h>   // pthread_create, pthread_detach
#include <sys/file.h>  // flock
#include <unistd.h>    // close, unlink, ftruncate

#include <cstdlib>  // getenv, mkstemp
#include <cstring>  // strlen, memcpy
#include <new>      // nothrow

#include "support/files.h"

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

}  // namespace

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

int my_StartThread(int (*routine)(void*), void* argument) {
    auto* start = new (std::nothrow) ThreadStart{routine, argument};
    if (start == nullptr) {
        return 0;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, RunThread, start) != 0) {
        delete start;
        return 0;
    }
    pthread_detach(thread);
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
