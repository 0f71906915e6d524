// The two modal dialogs: the table layout chooser and the read-only text viewer.
#pragma once

#include <windows.h>

#include <atomic>

void ShowOutputFormatDialog();
INT_PTR CALLBACK OutputFormatProc(HWND dialog, UINT message, WPARAM first, LPARAM second);

// Shows the whole file read-only; returns 0 once the user has closed the viewer.
int ShowTextFile(HWND owner, const char* path);
INT_PTR CALLBACK TextViewerProc(HWND dialog, UINT message, WPARAM first, LPARAM second);

// The viewer being shown (on whichever thread called ShowTextFile), or null.
extern std::atomic<HWND> ViewerWindow;
