// The two modal dialogs: the table layout chooser and the read-only text viewer.
#pragma once

#include <windows.h>

#include <atomic>

void ShowOutputFormatDialog();
INT_PTR CALLBACK OutputFormatProc(HWND dialog, UINT message, WPARAM first, LPARAM second);

// Where the viewer opens a file: at its first line (the help text), or scrolled to its end (a
// batch log, whose count line and last file's result are there).
enum ViewerOpening { OPEN_AT_TOP, OPEN_AT_END };

// Shows the whole file read-only; returns 0 once the user has closed the viewer.
int ShowTextFile(HWND owner, const char* path, ViewerOpening opening);
INT_PTR CALLBACK TextViewerProc(HWND dialog, UINT message, WPARAM first, LPARAM second);

// The viewer being shown (on whichever thread called ShowTextFile), or null.
extern std::atomic<HWND> ViewerWindow;
