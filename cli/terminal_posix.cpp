// The terminal program's platform calls on POSIX systems.
#include <fcntl.h>   // fcntl, FD_CLOEXEC
#include <signal.h>  // sigaction, SIGINT
#include <unistd.h>  // isatty, pipe, read, write

#include <cerrno>  // errno, EINTR
#include <cstdio>  // stderr, fileno

#include "cli/terminal.h"

namespace {

void (*interruptRoutine)() = nullptr;
int batchEndPipe[2] = {-1, -1};

extern "C" void OnSigint(int) {
    interruptRoutine();
}

}  // namespace

int StderrIsTerminal() {
    return isatty(fileno(stderr)) ? 1 : 0;
}

void SetBinaryStdout() {}  // POSIX streams never translate line ends

void InstallInterruptHandler(void (*onInterrupt)()) {
    interruptRoutine = onInterrupt;
    struct sigaction action = {};
    action.sa_handler = OnSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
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
