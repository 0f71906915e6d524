// The batch's user-interface operations as Win32 calls on the main window's controls.
#include "ui/win32_ui_ops.h"

#include <windows.h>

#include <commctrl.h>  // PBM_SETPOS

#include <cstdint>  // int32_t
#include <string>

#include "batch/file_in_progress.h"  // FileInProgressText
#include "support/messages.h"        // my_MessageBox
#include "support/ui_seam.h"
#include "ui/dialogs.h"      // ShowTextFile
#include "ui/main_window.h"  // FileInProgressLabel, WindowBatch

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

// Sent, not posted, as the controls are shown and hidden: the text cannot arrive after the
// batch has hidden the label.
void ShowFileBegins(int32_t, const char* name, int32_t unit, int32_t units) {
    SetWindowTextA(FileInProgressLabel, FileInProgressText(unit, units, name).c_str());
}

void PlayTone(unsigned frequency_hz, unsigned duration_ms) {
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
// A log opens at its end, where the count line and the last file's result are.
int ShowFile(WindowHandle owner, const char* path) {
    if (!logFailure.empty()) {
        my_MessageBox(owner, MB_WARNING_STYLE, "ZELK", "The batch log could not be written:\n%s",
                      logFailure.c_str());
        logFailure.clear();
        return 0;
    }
    return ShowTextFile(AsWindow(owner), path, OPEN_AT_END);
}

}  // namespace

void InstallWin32UiOps() {
    // The diagnostic line keeps its default, standard error; the log shows each file's failure.
    SetUiOps(UiOps{PostPosition, ShowControl, PlayTone, MenuOf, SubMenuAt, EnableItemAt, ShowFile,
                   nullptr, ShowFileBegins, nullptr, LogFailed, nullptr});
}
