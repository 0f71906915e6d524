// The terminal program's platform calls on Windows (a console program).
#include <windows.h>  // SetConsoleCtrlHandler, GetConsoleScreenBufferInfo, FindFirstFileA
#include <fcntl.h>    // _O_BINARY
#include <io.h>       // _isatty, _setmode

#include <cstdio>  // stderr, stdout, _fileno

#include "cli/terminal.h"
#include "cli/wildcards.h"

// The run-time library's own expansion stays off whatever its build's default: the program
// expands its file arguments itself, and leaves option values and the arguments after "--" alone.
extern "C" {
int _dowildcard = 0;
}

const char kProgramName[] = "zelkc";

namespace {

constexpr int kInterruptStatus = 130;  // as the POSIX shells report an end by Ctrl-C
constexpr int kHangUpStatus = 129;     // the console went away, as a hang-up does on POSIX
// The system ends the process some five seconds after a close event; the batch gets what
// it can of that to write its log.
constexpr DWORD kCloseGraceMs = 4500;

void (*endingRoutine)(int) = nullptr;
HANDLE batchEnd = nullptr;

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            endingRoutine(kInterruptStatus);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            endingRoutine(kHangUpStatus);
            WaitForSingleObject(batchEnd, kCloseGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

// `directory` as the user wrote it: "" the current directory, "C:" the current one of drive C.
// All names are listed, and matched by the program's own rule: the system's matching would also
// try each long name's 8.3 alias, so that "*.htm" would find "page.html".
std::vector<DirectoryEntry> ListAll(const std::string& directory) {
    std::vector<DirectoryEntry> entries;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        entries.push_back(
            {found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
    return entries;
}

}  // namespace

std::vector<std::string> ExpandArguments(int argc, char** argv) {
    return ExpandWildcards(std::vector<std::string>(argv, argv + argc), ListAll);
}

bool StderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) {
            return columns;
        }
    }
    return FallbackColumns();
}

void SetBinaryStdout() {
    _setmode(_fileno(stdout), _O_BINARY);
}

void InstallEndingHandler(void (*onEnding)(int status)) {
    endingRoutine = onEnding;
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
