// The batch: converts a FileSet on a worker thread, with progress, tones, abort and the log.
#pragma once

#include <atomic>
#include <cstdint>  // int32_t
#include <string>

#include "support/ui_seam.h"  // WindowHandle

class FileSet;

extern std::atomic<int> BusyFlag;   // 1 while a batch runs or its log is still shown
extern int32_t CurrentOutputFormat;  // the layout the next FileSet takes (window thread only)
extern std::string LastDirectory;    // the remembered directory
extern std::string LogPath;          // full path of the current batch log

// The batch controls, as the front end created them (MainWindow lives in support/ui_seam.h).
extern WindowHandle OverallBar;
extern WindowHandle FileBar;
extern WindowHandle AbortButton;

int MainControl(FileSet* fs);  // takes ownership; starts the worker; returns 1
int BatchWorker(FileSet* fs);  // the worker's routine; destroys the set; returns 1
void MakeLogPath(FileSet* fs, std::string& directory, std::string& path);
void EnableMenus(int flag);
