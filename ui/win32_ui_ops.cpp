// The batch's user-interface operations as Win32 calls on the main window's controls.
#include "ui/win32_ui_ops.h"

#include <windows.h>

#include <commctrl.h>  // PBM_SETPOS

#include <cstdint>  // int32_t
#include <string>
#include <vector>

#include "batch/batch_worker.h"      // SuccessTune, FailureTune, ScaledPlotNote
#include "batch/file_in_progress.h"  // FileInProgressText
#include "batch/file_set.h"
#include "support/paths.h"     // GetFileNamePart
#include "support/messages.h"  // my_MessageBox
#include "support/ui_seam.h"
#include "ui/dialogs.h"      // ShowTextFile
#include "ui/main_window.h"  // FileInProgressLabel, WindowBatch, ClosePending

namespace {

HWND AsWindow(WindowHandle handle) {
    return static_cast<HWND>(handle);
}
HMENU AsMenu(MenuHandle handle) {
    return static_cast<HMENU>(handle);
}

// Posted, never sent: the worker does not wait for the window thread.
void PostPosition(WindowHandle bar, int position) {
    PostMessageA(AsWindow(bar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// The label of the file in progress goes with the file's bar: both show one file, and neither
// is shown when several files are converted at once. It starts empty, so that no name of an
// earlier batch shows before the first file begins.
void ShowControl(WindowHandle control, int show) {
    if (control == WindowBatch.fileBar) {
        if (show != 0) {
            SetWindowTextA(FileInProgressLabel, "");
        }
        ShowWindow(FileInProgressLabel, show != 0 ? SW_SHOW : SW_HIDE);
    }
    ShowWindow(AsWindow(control), show != 0 ? SW_SHOW : SW_HIDE);
}

// What the batch says of its converted files beyond their log blocks: a plot drawn scaled (its
// table's values are magnified in those ranges), a picture, JSON record or CIF that could not
// be written, a plot that gives no CIF. The terminal program says it on standard error; the
// window shows it in a box before the log, in the files' order. A file's lines are told before
// its tune, and a failed file's reason the same way, so they are taken only once the tune says
// the file was converted. Every call comes from the worker thread, one at a time.
struct OutputNotes {
    std::vector<std::string> names;  // of each source, as its log block names it
    std::string pending;             // of the file whose tune has not begun
    bool pendingScaled = false;      // whether `pending` says a plot was drawn scaled
    bool pendingUnwritten = false;   // whether it says of a file asked for and not written
    bool begun = false;              // whether a file of the batch has begun
    std::vector<std::string> files;  // the lines of each converted file that has some
    bool someScaled = false;         // of the lines in `files`
    bool someUnwritten = false;
    bool someSkipped = false;  // files left out of the batch, told before its first file begins
};
OutputNotes notes;

// The box names at most this many files, so that it stays within a screen's height.
constexpr std::size_t kMostFilesShown = 20;

void NoteName(int32_t source, const char* name) {
    if (source < 0) {
        return;
    }
    if (notes.names.size() <= static_cast<std::size_t>(source)) {
        notes.names.resize(static_cast<std::size_t>(source) + 1);
    }
    notes.names[static_cast<std::size_t>(source)] = name;
}

// "NAME: " for a source whose name is known, else nothing.
std::string NamePrefix(int32_t source) {
    const bool known = source >= 0 && static_cast<std::size_t>(source) < notes.names.size();
    return known ? notes.names[static_cast<std::size_t>(source)] + ": " : "";
}

// `scaled`: the line says a plot was drawn scaled; otherwise that a file was not written.
void NoteLine(int32_t source, const std::string& text, bool scaled) {
    notes.pending += NamePrefix(source) + text + "\n";
    (scaled ? notes.pendingScaled : notes.pendingUnwritten) = true;
}

// The lines of the file just finished count when its tune is the success tune; a failed
// file's reason is in its log block already.
void TakeNotesAtTune(unsigned frequency_hz, unsigned duration_ms) {
    const bool success =
        frequency_hz == SuccessTune[0].frequency_hz && duration_ms == SuccessTune[0].duration_ms;
    const bool failure =
        frequency_hz == FailureTune[0].frequency_hz && duration_ms == FailureTune[0].duration_ms;
    if (success && !notes.pending.empty()) {
        notes.files.push_back(notes.pending);
        notes.someScaled = notes.someScaled || notes.pendingScaled;
        notes.someUnwritten = notes.someUnwritten || notes.pendingUnwritten;
    }
    if (success || failure) {
        notes.pending.clear();
        notes.pendingScaled = false;
        notes.pendingUnwritten = false;
    }
}

// The box's first line, for what its lines say.
std::string NotesHeading() {
    std::vector<const char*> parts;
    if (notes.someSkipped) {
        parts.push_back("some files were left out of the batch");
    }
    if (notes.someUnwritten) {
        parts.push_back("not every file asked for was written");
    }
    if (notes.someScaled) {
        parts.push_back("some plots were drawn scaled");
    }
    std::string heading;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        heading += (i == 0 ? "" : i + 1 == parts.size() ? ", and " : ", ") + std::string(parts[i]);
    }
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
    return heading + ":";
}

void ShowNotes(WindowHandle owner) {
    if (notes.files.empty()) {
        return;
    }
    std::string text;
    for (std::size_t i = 0; i < notes.files.size() && i < kMostFilesShown; ++i) {
        text += notes.files[i];
    }
    if (notes.files.size() > kMostFilesShown) {
        text += "and " + std::to_string(notes.files.size() - kMostFilesShown) + " more files\n";
    }
    my_MessageBox(owner, MB_OK_STYLE, "ZELK", "%s\n\n%s", NotesHeading().c_str(), text.c_str());
}

// Sent, not posted, as the controls are shown and hidden: the text cannot arrive after the
// batch has hidden the label.
void ShowFileBegins(int32_t source, const char* name, int32_t unit, int32_t units) {
    notes.begun = true;
    NoteName(source, name);
    SetWindowTextA(FileInProgressLabel, FileInProgressText(unit, units, name).c_str());
}

void FileFailed(int32_t source, const char* reason) {
    NoteLine(source, reason, false);
}

// The window cannot divide the ranges back; the note names the terminal program's option that
// does, as that program's standard error does.
void FileScaled(int32_t source, const char* page, const char* ranges, int divided) {
    NoteLine(source, ScaledPlotNote(page, ranges, divided != 0), true);
}

// A note before the batch's first file is of a file left out of it, which has no tune to wait
// for.
void FileNoted(int32_t source, const char* note) {
    if (notes.begun) {
        NoteLine(source, note, false);
        return;
    }
    notes.files.push_back(NamePrefix(source) + note + "\n");
    notes.someSkipped = true;
}

void PlayTone(unsigned frequency_hz, unsigned duration_ms) {
    TakeNotesAtTune(frequency_hz, duration_ms);
    Beep(frequency_hz, duration_ms);
}

MenuHandle MenuOf(WindowHandle window) {
    return GetMenu(AsWindow(window));
}

MenuHandle SubMenuAt(MenuHandle menu, int position) {
    return GetSubMenu(AsMenu(menu), position);
}

int EnableItemAt(MenuHandle menu, int position, int enable) {
    const UINT state = MF_BYPOSITION | (enable != 0 ? MF_ENABLED : MF_GRAYED);
    return EnableMenuItem(AsMenu(menu), static_cast<UINT>(position), state);  // -1: no such item
}

// Why the last batch's log could not be written; empty when it was. Both calls come from the
// worker thread, the failure before the log would be shown.
std::string logFailure;

void LogFailed(const char* path, const char* reason) {
    logFailure = std::string(path) + ": " + reason;
}

// A log that could not be written is not shown: whatever the file holds is not this batch's.
// A log opens at its end, where the count line and the last file's result are. The notes come
// first, unless the window is being closed, which waits for nobody.
int ShowFile(WindowHandle owner, const char* path) {
    if (!ClosePending.load(std::memory_order_relaxed)) {
        ShowNotes(owner);
    }
    notes = OutputNotes();
    if (!logFailure.empty()) {
        my_MessageBox(owner, MB_WARNING_STYLE, "ZELK", "The batch log could not be written:\n%s",
                      logFailure.c_str());
        logFailure.clear();
        return 0;
    }
    return ShowTextFile(AsWindow(owner), path, OPEN_AT_END);
}

}  // namespace

void NoteBatchFiles(FileSet& set) {
    set.ResetCursor();
    int32_t source = 0;
    for (const char* path = set.NextPath(); path != nullptr; path = set.NextPath(), ++source) {
        const char* name = GetFileNamePart(path);
        NoteName(source, name != nullptr ? name : path);
    }
}

void InstallWin32UiOps() {
    // The diagnostic line keeps its default, standard error; the log shows each file's failure.
    SetUiOps(UiOps{PostPosition, ShowControl, PlayTone, MenuOf, SubMenuAt, EnableItemAt, ShowFile,
                   nullptr, ShowFileBegins, FileFailed, LogFailed, nullptr, FileScaled, FileNoted});
}
