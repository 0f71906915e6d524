// The installed user-interface table, and the silent one used until a front end installs its own.
#include "support/ui_seam.h"

#include <cstdio>  // fputs, stderr

namespace {

void NoPost(WindowHandle, int) {}
void NoShow(WindowHandle, int) {}
void NoBeep(unsigned, unsigned) {}
MenuHandle NoMenu(WindowHandle) {
    return nullptr;
}
MenuHandle NoSubMenu(MenuHandle, int) {
    return nullptr;
}
// The answer is -1, as for a position past the last item, so a caller finds no such item instead
// of a state to restore.
int NoItem(MenuHandle, int, int) {
    return -1;
}
int NoText(WindowHandle, const char*) {
    return 0;
}
// Lines come without a line end, so the newline is added here; the source's index is dropped.
void DiagnosticToStderr(int32_t, const char* line) {
    std::fprintf(stderr, "%s\n", line);
}
void NoBegin(int32_t, const char*, int32_t, int32_t) {}
void NoFailure(int32_t, const char*) {}
void NoLogFailure(const char*, const char*) {}
void NoEnd() {}
void NoScaleNote(int32_t, const char*, const char*, int) {}
void NoNote(int32_t, const char*) {}

// Filled by position, so the order must follow the members of UiOps: several share a signature,
// and two of those swapped would still compile. No slot may be null here, since Keep falls back on
// these.
const UiOps kSilent = {
    NoPost,  NoShow,    NoBeep,       NoMenu, NoSubMenu,   NoItem, NoText, DiagnosticToStderr,
    NoBegin, NoFailure, NoLogFailure, NoEnd,  NoScaleNote, NoNote};
UiOps installed = kSilent;

// Every operation a table leaves out keeps its default.
template <typename F>
void Keep(F& slot, F fallback) {
    if (slot == nullptr) {
        slot = fallback;
    }
}

}  // namespace

WindowHandle MainWindow = nullptr;

// The new table replaces the old one whole, then its null slots get the defaults; nothing of the
// table before survives. A member added to UiOps needs its own Keep line, or a table without it
// leaves a null to be called.
void SetUiOps(const UiOps& ops) {
    installed = ops;
    Keep(installed.post_position, kSilent.post_position);
    Keep(installed.show_control, kSilent.show_control);
    Keep(installed.beep, kSilent.beep);
    Keep(installed.get_menu, kSilent.get_menu);
    Keep(installed.get_sub_menu, kSilent.get_sub_menu);
    Keep(installed.enable_menu_item, kSilent.enable_menu_item);
    Keep(installed.show_text_file, kSilent.show_text_file);
    Keep(installed.diagnostic, kSilent.diagnostic);
    Keep(installed.file_begins, kSilent.file_begins);
    Keep(installed.file_failed, kSilent.file_failed);
    Keep(installed.log_failed, kSilent.log_failed);
    Keep(installed.batch_ended, kSilent.batch_ended);
    Keep(installed.file_scaled, kSilent.file_scaled);
    Keep(installed.file_noted, kSilent.file_noted);
}

// A reference to the installed table itself, so one that is held shows a later SetUiOps too.
const UiOps& GetUiOps() {
    return installed;
}
