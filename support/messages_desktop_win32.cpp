// The fatal box and the message boxes of the Windows desktop program.
#include <windows.h>

#include "support/message_text.h"
#include "support/messages.h"  // my_FatalExitStatus

void ShowFatalText(const char* text) {
    MessageBoxA(static_cast<HWND>(MainWindow), text, "ZELK", MB_ICONWARNING);
    // ExitProcess, not exit: the worker thread may end the process while the window thread
    // runs, and static destructors must not run under it.
    ExitProcess(static_cast<UINT>(my_FatalExitStatus()));
}

int my_FatalExitStatus() {
    return 1;  // the box has said it
}

int ShowMessageText(WindowHandle owner, unsigned style, const char* caption, const char* text) {
    return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}
