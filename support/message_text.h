// The platform's side of the message boxes: showing a text that is already formatted.
#pragma once

#include "support/ui_seam.h"  // WindowHandle

// Shows the fatal text (owned by MainWindow, caption "ZELK", warning icon) and ends the
// process with exit status 1, also when no box can be shown.
[[noreturn]] void ShowFatalText(const char* text);

// Shows a modal box and returns the identifier of the button that closed it.
int ShowMessageText(WindowHandle owner, unsigned style, const char* caption, const char* text);
