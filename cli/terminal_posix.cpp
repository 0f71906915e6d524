// The terminal program's platform calls on POSIX systems.
#include <fcntl.h>      // open, fcntl, O_*, FD_CLOEXEC
#include <pthread.h>    // pthread_create, pthread_sigmask
#include <signal.h>     // sigwait, sigaction, SIGINT, SIGTERM, SIGHUP
#include <sys/ioctl.h>  // ioctl, TIOCGWINSZ, winsize
#include <unistd.h>     // isatty, pipe, read, write, close

#include <cerrno>            // errno, EINTR
#include <cstdio>            // stderr, fileno
#include <initializer_list>  // the signals taken

#include "cli/terminal.h"

const char kProgramName[] = "zelk";

namespace {

constexpr int kSignalStatusBase = 128;  // the shells' status for an end by signal n: 128 + n

void (*endingRoutine)(int) = nullptr;
int batchEndPipe[2] = {-1, -1};

sigset_t endingSignals;

extern "C" void OnEndingSignal(int signal) {
    endingRoutine(kSignalStatusBase + signal);
}

// Takes the endings one by one as they come, outside any signal handler.
void* WatchEndings(void*) {
    for (;;) {
        int signal = 0;
        if (sigwait(&endingSignals, &signal) == 0) {
            endingRoutine(kSignalStatusBase + signal);
        }
    }
}

}  // namespace

std::vector<std::string> ExpandArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool StderrIsTerminal() {
    return isatty(fileno(stderr)) != 0;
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
    sigemptyset(&endingSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&endingSignals, signal);
    }
    // Blocked before any other thread of the program exists, so that every thread inherits
    // the block and the endings reach the watcher alone: a handler would run on whichever
    // thread the signal lands on, and a sanitizer's runtime may hold it back until that
    // thread's blocking call returns.
    pthread_sigmask(SIG_BLOCK, &endingSignals, nullptr);
    pthread_t watcher;
    if (pthread_create(&watcher, nullptr, WatchEndings, nullptr) == 0) {
        pthread_detach(watcher);
        return;
    }
    pthread_sigmask(SIG_UNBLOCK, &endingSignals, nullptr);  // no thread: a handler instead
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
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
