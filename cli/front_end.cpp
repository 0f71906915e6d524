// The terminal's user-interface table: bars on standard error, one line per failed file,
// the log on standard output, and the exit status the batch came to.
#include "cli/front_end.h"

#include <atomic>
#include <cerrno>
#include <cstring>  // strerror
#include <string>
#include <vector>

#include "batch/batch_worker.h"  // SuccessTune, FailureTune, BatchSession, ScaledPlotNote
#include "cli/terminal.h"        // RaiseBatchEnd, kProgramName
#include "cli/viewer.h"          // PrintTextFile
#include "support/abort_flag.h"
#include "support/ui_seam.h"

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the ending is set in a signal handler");

// Touched by the worker thread only, once installed.
struct Terminal {
    CliOptions options;
    ProgressLine* progress = nullptr;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool fileFailed = false;
    bool logFailed = false;
};
Terminal terminal;

std::atomic<int> ending{0};  // the first ending's exit status; 0 while none
// The system's error number of the first failed write of the log to standard output; 0 while
// none, -1 for a failure the system gave no number for. Written on the worker thread.
std::atomic<int> outputError{0};

void NoteOutputError(std::FILE* out) {
    if (std::ferror(out)) {
        int none = 0;
        outputError.compare_exchange_strong(none, errno != 0 ? errno : -1);
    }
}
std::atomic<int> exitStatus{CLI_EXIT_FAILED};

// The batch's control handles are the addresses of these: one per ProgressControl.
char controls[PROGRESS_CONTROLS];

BatchSession session;

ProgressControl ControlOf(WindowHandle handle) {
    return static_cast<ProgressControl>(static_cast<char*>(handle) - controls);
}

// The beginning of each of the program's messages: "zelk: ".
std::string Prefix() {
    return std::string(kProgramName) + ": ";
}

// Whole lines on standard error, clear of the progress line.
void Say(const std::string& lines) {
    if (terminal.progress != nullptr) {
        terminal.progress->Interject(lines);
    } else {
        std::fputs(lines.c_str(), terminal.err);
        std::fflush(terminal.err);
    }
}

void TerminalPost(WindowHandle bar, int position) {
    if (terminal.progress != nullptr && bar != nullptr) {
        terminal.progress->Post(ControlOf(bar), position);
    }
}

void TerminalShow(WindowHandle control, int show) {
    if (terminal.progress != nullptr && control != nullptr) {
        terminal.progress->Show(ControlOf(control), show);
    }
}

// Silent unless asked, and then one bell per tune, at its first tone; tones take no time.
void TerminalBeep(unsigned frequency_hz, unsigned duration_ms) {
    if (!terminal.options.beep) {
        return;
    }
    const bool tuneStarts =
        (frequency_hz == SuccessTune[0].frequency_hz &&
         duration_ms == SuccessTune[0].duration_ms) ||
        (frequency_hz == FailureTune[0].frequency_hz && duration_ms == FailureTune[0].duration_ms);
    if (tuneStarts) {
        std::fputs("\a", terminal.err);  // moves no cursor: the progress line stays as it is
        std::fflush(terminal.err);
    }
}

MenuHandle NoMenuBar(WindowHandle) {
    return nullptr;
}  // a terminal has no menus to grey
MenuHandle NoSubMenu(MenuHandle, int) {
    return nullptr;
}
int NoMenuItem(MenuHandle, int, int) {
    return -1;
}

// The log is printed unless it could not be written: its failure has been named instead.
int TerminalShowTextFile(WindowHandle, const char* path) {
    if (!terminal.options.quiet && !terminal.logFailed) {
        errno = 0;
        PrintTextFile(path, terminal.out);
        NoteOutputError(terminal.out);
    }
    return 0;
}

// A source as the user gave it, and the ": " after it; empty for a source not given.
std::string SourceName(int32_t source) {
    const std::vector<std::string>& files = terminal.options.files;
    const bool known = source >= 0 && static_cast<std::size_t>(source) < files.size();
    return known ? files[static_cast<std::size_t>(source)] + ": " : std::string();
}

// Named as a failure is, when asked for.
void TerminalDiagnostic(int32_t source, const char* line) {
    if (terminal.options.verbose) {
        Say("zelk: " + SourceName(source) + line + "\n");
    }
}

void TerminalFileBegins(int32_t, const char* name, int32_t unit, int32_t units) {
    if (terminal.progress != nullptr) {
        terminal.progress->BeginFile(name, unit, units);
    }
}

// Named as the user gave it, even with -q: quiet silences the log, not the errors.
void TerminalFileFailed(int32_t source, const char* reason) {
    terminal.fileFailed = true;
    Say(Prefix() + SourceName(source) + reason + "\n");
}

// Named even with -q, as a failure is: a table that holds values drawn larger than counted is
// one to know about.
void TerminalFileScaled(int32_t source, const char* page, const char* ranges, int divided) {
    Say(Prefix() + SourceName(source) + ScaledPlotNote(page, ranges, divided != 0) + "\n");
}

// Named even with -q, as a failure is, but no failure: the table stands, and so does the status.
void TerminalFileNoted(int32_t source, const char* note) {
    Say(Prefix() + SourceName(source) + note + "\n");
}

void TerminalLogFailed(const char* path, const char* reason) {
    terminal.logFailed = true;
    Say(Prefix() + "cannot write the batch log " + path + ": " + reason + "\n");
}

// The worker's last call: the status is settled and the main thread may end the program.
void TerminalBatchEnded() {
    const BatchOutcome& outcome = session.outcome;  // written by this thread, before the log
    const int asked = ending.load();
    const bool failed =
        outcome.converted != outcome.total || terminal.fileFailed || terminal.logFailed;
    exitStatus.store(outcome.aborted ? (asked != 0 ? asked : CLI_EXIT_INTERRUPTED)
                     : failed        ? CLI_EXIT_FAILED
                                     : CLI_EXIT_CONVERTED,
                     std::memory_order_release);
    RaiseBatchEnd();
}

}  // namespace

BatchSession& TerminalBatch() {
    return session;
}

void InstallTerminalUi(const CliOptions& options, ProgressLine* progress, std::FILE* out,
                       std::FILE* err) {
    terminal = Terminal{options, progress, out, err, false, false};
    session.overallBar = &controls[PROGRESS_OVERALL];
    session.fileBar = &controls[PROGRESS_FILE];
    session.abortButton = &controls[PROGRESS_ABORT];
    SetUiOps({TerminalPost, TerminalShow, TerminalBeep, NoMenuBar, NoSubMenu, NoMenuItem,
              TerminalShowTextFile, TerminalDiagnostic, TerminalFileBegins, TerminalFileFailed,
              TerminalLogFailed, TerminalBatchEnded, TerminalFileScaled, TerminalFileNoted});
}

void RequestEnding(int status) {
    int none = 0;
    ending.compare_exchange_strong(none, status);
    AbortFlag.store(true, std::memory_order_relaxed);
}

bool EndingRequested() {
    return ending.load() != 0;
}

int BatchExitStatus() {
    return exitStatus.load(std::memory_order_acquire);
}

void PrintToStandardOutput(const char* text) {
    errno = 0;
    std::fputs(text, stdout);
    std::fflush(stdout);
    NoteOutputError(stdout);
}

int CloseStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0) {
        NoteOutputError(stdout);
    }
    errno = 0;
    // A closed standard output that nothing was written to is no error: the flush above met
    // anything that was.
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        int none = 0;
        outputError.compare_exchange_strong(none, errno != 0 ? errno : -1);
    }
    const int error = outputError.load();
    if (error == 0) {
        return status;
    }
    std::fprintf(stderr, "%s: write error%s%s\n", kProgramName, error > 0 ? ": " : "",
                 error > 0 ? std::strerror(error) : "");
    return status == CLI_EXIT_CONVERTED ? CLI_EXIT_FAILED : status;
}
