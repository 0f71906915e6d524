// The terminal program's platform calls on Windows (a console program).
#include <windows.h>  // SetConsoleCtrlHandler, CreateEventA, SetEvent, WaitForSingleObject
#include <fcntl.h>    // _O_BINARY
#include <io.h>       // _isatty, _setmode

#include <cstdio>  // stderr, stdout, _fileno

#include "cli/terminal.h"

namespace {

void (*interruptRoutine)() = nullptr;
HANDLE batchEnd = nullptr;

// Runs on a thread of its own that the system starts for each Ctrl-C or Ctrl-Break.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        interruptRoutine();
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int StderrIsTerminal() {
    return _isatty(_fileno(stderr)) ? 1 : 0;
}

void SetBinaryStdout() {
    _setmode(_fileno(stdout), _O_BINARY);
}

void InstallInterruptHandler(void (*onInterrupt)()) {
    interruptRoutine = onInterrupt;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int InitBatchEnd() {
    batchEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return batchEnd != nullptr ? 1 : 0;
}

void RaiseBatchEnd() {
    SetEvent(batchEnd);
}

void WaitForBatchEnd() {
    WaitForSingleObject(batchEnd, INFINITE);
}
