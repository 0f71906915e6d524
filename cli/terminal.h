// What the terminal program takes from the platform: its arguments, the terminal and its width,
// binary output, the endings that abort the batch, and the one-shot event by which the worker
// tells the main thread it is done.
#pragma once

#include <string>
#include <vector>

// The terminal program's name, which begins each of its messages ("zelk: run3.ps: ..."): zelk,
// and zelkc on Windows, where zelk.exe is the desktop program.
extern const char kProgramName[];

// The command line, the program's name first, with the wildcards of its file arguments
// expanded: by the program on Windows, whose console hands "*.ps" over as it was typed
// (ExpandWildcards over the directories' listings); as given on POSIX, where the shell has
// expanded them already.
std::vector<std::string> ExpandArguments(int argc, char** argv);

bool StderrIsTerminal();  // standard error is a terminal (a console on Windows)
// The width of standard error's terminal as the terminal tells it, else COLUMNS, else 80.
int TerminalColumns();
int FallbackColumns();   // COLUMNS when it holds a width, else 80
void SetBinaryStdout();  // the log's own CR LF line ends reach standard output unchanged

// Calls `onEnding` with the exit status each ending asks for: on POSIX 128 + the signal for
// SIGINT (every Ctrl-C), SIGTERM and SIGHUP; on Windows 130 for Ctrl-C and Ctrl-Break and 129
// for the console's close, log-off and shut-down. It runs on a thread of its own (POSIX: a
// signal handler where no thread can be made; Windows: a thread of the system's), so it may
// only touch lock-free atomics. On POSIX it must be installed before any other thread starts.
void InstallEndingHandler(void (*onEnding)(int status));

// A one-shot event: made once before the worker starts, raised by the worker, waited for by
// the main thread. On Windows a close of the console waits for it too, so that the batch can
// write its log before the system ends the process.
int InitBatchEnd();  // 1 when the event exists
void RaiseBatchEnd();
void WaitForBatchEnd();
