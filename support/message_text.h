// The platform's side of the message boxes: showing a text that is already formatted. Each
// program links one side: the desktop program on Windows its boxes (messages_desktop_win32.cpp),
// every other program standard error (messages_console.cpp).
#pragma once

#include "support/ui_seam.h"  // WindowHandle

// The exit status of a fatal error in a program without windows: apart from the 1 of a failed
// file and the 2 of a usage error, so that a script can tell the program itself failed.
constexpr int kConsoleFatalStatus = 3;

// Shows the fatal text and ends the process: the desktop program in a box (owned by
// MainWindow, caption "ZELK", warning icon) and with exit status 1, also when no box can be
// shown; a program without windows on standard error, "ZELK: " before it, with
// kConsoleFatalStatus.
[[noreturn]] void ShowFatalText(const char* text);

// Shows a modal box and returns the identifier of the button that closed it.
int ShowMessageText(WindowHandle owner, unsigned style, const char* caption, const char* text);
