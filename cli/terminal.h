// What the terminal program takes from the platform: the terminal test, binary output, the
// Ctrl-C hook, and the one-shot event by which the worker tells the main thread it is done.
#pragma once

int StderrIsTerminal();  // 1 when standard error is a terminal (a console on Windows)
void SetBinaryStdout();  // the log's own CR LF line ends reach standard output unchanged

// Calls `onInterrupt` for every Ctrl-C. On POSIX it runs inside a signal handler, so it may
// only touch lock-free atomics and end the process with _Exit.
void InstallInterruptHandler(void (*onInterrupt)());

// A one-shot event: made once before the worker starts, raised by the worker, waited for by
// the main thread.
int InitBatchEnd();  // 1 when the event exists
void RaiseBatchEnd();
void WaitForBatchEnd();
