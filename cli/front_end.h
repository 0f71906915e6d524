// The terminal program's side of the batch: the user-interface table through which the
// batch draws its progress, names the files that fail, prints the log and ends the program.
#pragma once

#include <cstdio>  // FILE

#include "batch/batch_worker.h"  // BatchSession
#include "cli/options.h"
#include "cli/progress.h"
#include "support/message_text.h"  // kConsoleFatalStatus

enum CliExit {
    CLI_EXIT_CONVERTED = 0,                // every file converted and the log written
    CLI_EXIT_FAILED = 1,                   // a file failed, or the log could not be written
    CLI_EXIT_USAGE = 2,                    // a bad command line
    CLI_EXIT_FATAL = kConsoleFatalStatus,  // a fatal error (no memory), said on standard error
    CLI_EXIT_INTERRUPTED = 130             // aborted, where no ending said otherwise (128 + SIGINT)
};

// The terminal program's batch session, handed to the batch it starts; InstallTerminalUi gives
// it the controls.
BatchSession& TerminalBatch();

// Installs the table and the batch controls for one batch run with `options`. `progress`
// draws the controls on a terminal, or is null; failure and diagnostic lines go to `err`
// (through `progress` when there is one), the log to `out`.
void InstallTerminalUi(const CliOptions& options, ProgressLine* progress, std::FILE* out,
                       std::FILE* err);

// Asks the batch to abort; the first ending's status becomes the program's. Safe in a
// signal handler: it touches lock-free atomics only.
void RequestEnding(int status);
bool EndingRequested();  // once an ending has been asked for

// The program's exit status, once the batch's last call has been made.
int BatchExitStatus();

// Writes the text to standard output at once, and notes a failure with the system's reason for
// CloseStandardOutput (the help and the version go this way).
void PrintToStandardOutput(const char* text);

// Ends the program's writing to standard output, as GNU tools do: flushes and closes it, and
// when a write to it failed (the log printed to a full disk, say) names the error on standard
// error ("zelk: write error: REASON"). Returns the exit status: `status`, or CLI_EXIT_FAILED
// where a write error ends a run that would have ended with CLI_EXIT_CONVERTED.
int CloseStandardOutput(int status);
