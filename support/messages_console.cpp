// The fatal text and the message boxes of a program without windows (every program on POSIX,
// the console program on Windows): the texts go to standard error, where nothing waits for a
// button that nobody may be there to press.
#include <cstdio>   // fputs, fflush, stderr
#include <cstdlib>  // _Exit

#include "support/message_text.h"
#include "support/messages.h"  // ID_OK

void ShowFatalText(const char* text) {
    std::fputs("ZELK: ", stderr);
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    // _Exit, not exit: the worker thread may end the process while the other thread runs, and
    // static destructors must not run under it.
    std::_Exit(my_FatalExitStatus());
}

int my_FatalExitStatus() {
    return kConsoleFatalStatus;
}

// There is nobody to press a button; the box counts as closed with OK.
int ShowMessageText(WindowHandle, unsigned, const char* caption, const char* text) {
    std::fputs(caption, stderr);
    std::fputs(": ", stderr);
    std::fputs(text, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    return ID_OK;
}
