// The main window: program start, the window procedure, painting, commands and batch controls.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>  // int32_t

#include "batch/batch_worker.h"  // BatchSession

extern HINSTANCE Instance;  // the program's module: resources, dialogs, child windows
extern HFONT TitleFont;     // "ZELK", 40 points
extern HFONT SubtitleFont;  // the subtitle, 8 points
// The batch control that names the file in progress ("2 of 5: run2.ps"); hidden until a batch
// shows the file's bar, and shown and hidden with it.
extern HWND FileInProgressLabel;

// The window's batch session: its batch controls, the layout the format dialog edits, and
// whether a batch runs; handed to every batch the window starts.
extern BatchSession WindowBatch;

// The outputs the next batch adds to its tables (FORMAT_CSV, FORMAT_SVG, FORMAT_JSON,
// FORMAT_CIF), as the Options menu's check items show them; window thread only. With the
// window's layout they are kept between starts in the settings file.
extern int32_t WindowOutputs;

// What the program converts, as the window and the About box say it.
extern const char kSubtitle[];

// Set once the user closed the window during a batch: the batch is aborted and the window
// goes as soon as the worker has finished (no half-written table, no temporary file left).
extern std::atomic<bool> ClosePending;

// Registers the class "ZELK", creates the main window and shows it; the window or null.
HWND CreateMainWindow(HINSTANCE instance, int show);
int RunMessageLoop();  // until WM_QUIT; returns its first parameter

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM first, LPARAM second);
int OnCommand(WPARAM command);  // 1 when handled
void CreateBatchControls();
// size and width in tenths of a point (width 0: the face's own); style bits 1 bold, 2 italic,
// 4 underline, 8 strike-out; logical nonzero: the device's logical resolution.
HFONT MakeFont(HDC context, const char* face, int size, int width, int style, int logical);
void ShowHelp();
void ShowAbout();
