// The program's ways of telling the user: fatal boxes, message boxes, consistency failures.
#pragma once

#include "support/ui_seam.h"  // WindowHandle

constexpr unsigned MB_OK_STYLE = 0x00000000;       // an OK button
constexpr unsigned MB_WARNING_STYLE = 0x00000030;  // the warning icon with an OK button
constexpr int ID_OK = 1;                           // the identifier of the OK button

// The formats take "%d", "%s" and "%.2f". An address is passed as text, 8 upper-case hex
// digits, since the C library's "%p" differs between platforms.

// Formats (at most 1000 bytes), appends "\nProgram Terminates.", shows it, exits with status 1.
[[noreturn]] void my_FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats (at most 10000 bytes) and shows a modal box; returns the button pressed.
int my_MessageBox(WindowHandle owner, unsigned style, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The exit status of an error the program cannot survive (my_FatalError, and the boxes that
// precede an exit): 1 for the desktop program, after its box; kConsoleFatalStatus for a program
// without windows, whose text went to standard error. Chosen at link time with the boxes.
int my_FatalExitStatus();

// An internal consistency failure: writes the fixed message to standard error, exits with 1.
[[noreturn]] void my_ConsistencyFailure(const char* message);

// What must still happen when either of the two ends the process (the batch writes out its
// log there); null for nothing. It runs once, on the failing thread, before the text is shown.
void SetFatalCleanup(void (*cleanup)());
void RunFatalCleanup();
