// The batch: converts a FileSet on a worker thread, with progress, tones, abort and the log.
#pragma once

#include <atomic>
#include <cstdint>  // int32_t
#include <string>

#include "support/ui_seam.h"  // WindowHandle

class FileSet;

extern std::atomic<int> BusyFlag;    // 1 while a batch runs or its log is still shown
extern int32_t CurrentOutputFormat;  // the layout the next FileSet takes (window thread only)
extern std::string LogPath;          // full path of the current batch log

// The batch controls, as the front end created them (MainWindow lives in support/ui_seam.h).
extern WindowHandle OverallBar;
extern WindowHandle FileBar;
extern WindowHandle AbortButton;

int MainControl(FileSet* fs);  // takes ownership; starts the worker; returns 1
int BatchWorker(FileSet* fs);  // the worker's routine; destroys the set; returns 1
void MakeLogPath(FileSet* fs, std::string& directory, std::string& path);
void EnableMenus(int flag);

// The tones played after each file, in hertz and milliseconds: a rising tune after a
// converted file, a falling pair after a failed one. A front end tells a tune by its first tone.
struct Tone {
    unsigned frequency_hz;
    unsigned duration_ms;
};
inline constexpr Tone SuccessTune[] = {{1000, 50}, {1500, 50}, {2000, 50}, {2500, 50},
                                       {3000, 50}, {3500, 50}, {4000, 50}};
inline constexpr Tone FailureTune[] = {{500, 300}, {100, 100}};

// What the last batch came to, for a front end that reports it (the terminal program's exit
// status). The worker writes it on its own thread before it shows the log.
struct BatchOutcome {
    int32_t total;       // paths in the set
    int32_t converted;   // files whose conversion succeeded
    int32_t aborted;     // 1 when the log ends with the abort line instead of the count
    int32_t logWritten;  // 0 when the log could not be written whole (log_failed was called)
};
extern BatchOutcome LastBatchOutcome;
