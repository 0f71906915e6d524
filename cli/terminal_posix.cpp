// The terminal program's platform calls on POSIX systems.
#include <fcntl.h>      // open, fcntl, O_*, FD_CLOEXEC
#include <signal.h>     // sigaction, SIGINT, SIGTERM, SIGHUP
#include <sys/file.h>   // flock
#include <sys/ioctl.h>  // ioctl, TIOCGWINSZ, winsize
#include <unistd.h>     // isatty, pipe, read, write, close

#include <cerrno>            // errno, EINTR, EWOULDBLOCK
#include <cstdio>            // stderr, fileno
#include <initializer_list>  // the signals taken

#include "cli/terminal.h"

namespace {

constexpr int kSignalStatusBase = 128;  // the shells' status for an end by signal n: 128 + n

void (*endingRoutine)(int) = nullptr;
int batchEndPipe[2] = {-1, -1};

extern "C" void OnEndingSignal(int signal) {
    endingRoutine(kSignalStatusBase + signal);
}

}  // namespace

int StderrIsTerminal() {
    return isatty(fileno(stderr)) ? 1 : 0;
}

int TerminalColumns() {
    struct winsize size = {};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return FallbackColumns();
}

void SetBinaryStdout() {}  // POSIX streams never translate line ends

void InstallEndingHandler(void (*onEnding)(int status)) {
    endingRoutine = onEnding;
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

LogLock LockBatchLog(const char* path) {
    // Non-blocking so that a FIFO of that name cannot hold the program in its open; the
    // descriptor stays open, and the lock with it, until the process ends.
    const int fd = open(path, O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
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

int InitBatchEnd() {
    if (pipe(batchEndPipe) != 0) {
        return 0;
    }
    fcntl(batchEndPipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(batchEndPipe[1], F_SETFD, FD_CLOEXEC);
    return 1;
}

void RaiseBatchEnd() {
    const char byte = 1;
    while (write(batchEndPipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

void WaitForBatchEnd() {
    char byte;
    while (read(batchEndPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
}
