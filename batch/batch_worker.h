// The batch: converts a FileSet on a worker thread, with progress, tones, abort and the log.
#pragma once

#include <atomic>
#include <cstdint>  // int32_t
#include <string>

#include "output/output_format.h"  // FORMAT_XYYY
#include "support/ui_seam.h"       // WindowHandle

class FileSet;

// What the last batch came to, for a front end that reports it (the terminal program's exit
// status). The worker writes it on its own thread before it shows the log.
struct BatchOutcome {
    int32_t total;      // paths in the set
    int32_t converted;  // files whose conversion succeeded
    bool aborted;       // the log ends with the abort line instead of the count
    bool logWritten;    // false when the log could not be written whole (log_failed was called)
};

// What a front end shares with the batches it starts: one of these, made by the front end and
// handed to every batch. The batch reads the controls and writes the rest.
struct BatchSession {
    // The batch controls, as the front end created them (MainWindow lives in support/ui_seam.h).
    WindowHandle overallBar = nullptr;
    WindowHandle fileBar = nullptr;
    WindowHandle abortButton = nullptr;
    int32_t layout = FORMAT_XYYY;   // the layout the next FileSet takes (window thread only)
    std::atomic<bool> busy{false};  // while a batch runs or its log is still shown
    std::string logPath;            // full path of the current batch log
    BatchOutcome outcome = {0, 0, false, true};
};

// Takes ownership of the set and starts the batch's worker thread over it; 1.
int StartBatchWorker(BatchSession& session, FileSet* fs);
// The worker's routine; destroys the set; 1.
int BatchWorker(BatchSession& session, FileSet* fs);
void MakeLogPath(FileSet* fs, std::string& directory, std::string& path);
void EnableMenus(bool enabled);

// What a front end says of a converted file whose plot GSAS drew larger in some ranges, after
// the file's name: `page` ("page k of n: " or empty), the ranges ("x2 from 40, x4 from 60"),
// and whether the table holds them divided back or as drawn (which --unscale divides back).
std::string ScaledPlotNote(const char* page, const char* ranges, bool dividedBack);

// The tones played after each file, in hertz and milliseconds: a rising tune after a
// converted file, a falling pair after a failed one. A front end tells a tune by its first tone.
struct Tone {
    unsigned frequency_hz;
    unsigned duration_ms;
};
inline constexpr Tone SuccessTune[] = {{1000, 50}, {1500, 50}, {2000, 50}, {2500, 50},
                                       {3000, 50}, {3500, 50}, {4000, 50}};
inline constexpr Tone FailureTune[] = {{500, 300}, {100, 100}};
