// zelk: the terminal program. Converts the files named on the command line in one batch, with
// progress bars on a terminal, Ctrl-C as the Abort button and the log printed at the end.
#include <atomic>
#include <cstdio>   // fputs, fprintf, stderr, stdout
#include <cstdlib>  // _Exit

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "cli/viewer.h"
#include "support/abort_flag.h"
#include "support/messages.h"  // my_FatalError
#include "support/ui_seam.h"

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAborted = 130;  // the shells' status for an end by Ctrl-C (128 + SIGINT)

CliOptions options;
ProgressLine* progress = nullptr;  // null when standard error is no terminal
std::atomic<int> interrupts{0};
std::atomic<int> exitStatus{kExitFailed};

// The batch's control handles are the addresses of these: one per ProgressControl.
char controls[PROGRESS_CONTROLS];

ProgressControl ControlOf(WindowHandle handle) {
    return static_cast<ProgressControl>(static_cast<char*>(handle) - controls);
}

void TerminalPost(WindowHandle bar, int position) {
    if (progress != nullptr && bar != nullptr) {
        progress->Post(ControlOf(bar), position);
    }
}

void TerminalShow(WindowHandle control, int show) {
    if (progress != nullptr && control != nullptr) {
        progress->Show(ControlOf(control), show);
    }
}

// Silent unless asked, and then one bell per tune, at its first tone; tones take no time.
void TerminalBeep(unsigned frequency_hz, unsigned duration_ms) {
    if (!options.beep) {
        return;
    }
    const bool tuneStarts =
        (frequency_hz == SuccessTune[0].frequency_hz &&
         duration_ms == SuccessTune[0].duration_ms) ||
        (frequency_hz == FailureTune[0].frequency_hz && duration_ms == FailureTune[0].duration_ms);
    if (tuneStarts) {
        std::fputs("\a", stderr);
        std::fflush(stderr);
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

// The worker's last call with the batch: the log is written and the controls are gone.
int TerminalShowTextFile(WindowHandle, const char* path) {
    if (!options.quiet) {
        PrintTextFile(path, stdout);
    }
    const BatchOutcome& outcome = LastBatchOutcome;  // written by this thread, before the log
    exitStatus.store(outcome.aborted                      ? kExitAborted
                     : outcome.converted == outcome.total ? kExitConverted
                                                          : kExitFailed);
    RaiseBatchEnd();
    return 0;
}

// The first Ctrl-C presses Abort; the second ends the program where it stands.
void OnInterrupt() {
    if (interrupts.fetch_add(1) == 0) {
        AbortFlag.store(1, std::memory_order_relaxed);
    } else {
        std::_Exit(kExitAborted);
    }
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "zelk: %s\n%s", message.c_str(), CliUsage);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    switch (ParseCommandLine(argc, argv, options, error)) {
        case CLI_USAGE_ERROR:
            return UsageError(error);
        case CLI_HELP:
            std::fputs(CliHelp, stdout);
            return kExitConverted;
        case CLI_VERSION:
            std::fputs("zelk " ZELK_VERSION "\n", stdout);
            return kExitConverted;
        case CLI_RUN:
            break;
    }

    CurrentOutputFormat = options.format;
    FileSet* set = new FileSet(CurrentOutputFormat);
    for (const std::string& file : options.files) {
        set->AddCopy(AbsoluteNormalPath(file).c_str());
    }

    SetBinaryStdout();
    ProgressLine line(stderr);
    if (StderrIsTerminal()) {
        progress = &line;
    }
    OverallBar = &controls[PROGRESS_OVERALL];
    FileBar = &controls[PROGRESS_FILE];
    AbortButton = &controls[PROGRESS_ABORT];
    SetUiOps({TerminalPost, TerminalShow, TerminalBeep, NoMenuBar, NoSubMenu, NoMenuItem,
              TerminalShowTextFile, nullptr, nullptr, nullptr, nullptr, nullptr});
    if (InitBatchEnd() == 0) {
        my_FatalError("Error while preparing the batch.");
    }
    InstallInterruptHandler(OnInterrupt);

    MainControl(set);
    if (interrupts.load() > 0) {
        AbortFlag.store(1, std::memory_order_relaxed);  // pressed before the batch began
    }
    WaitForBatchEnd();
    return exitStatus.load();
}
