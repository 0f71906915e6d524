// The installed user-interface table, and the silent one used until a front end installs its own.
#include "support/ui_seam.h"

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
int NoItem(MenuHandle, int, int) {
    return -1;
}
int NoText(WindowHandle, const char*) {
    return 0;
}

UiOps installed = {NoPost, NoShow, NoBeep, NoMenu, NoSubMenu, NoItem, NoText};

}  // namespace

WindowHandle MainWindow = nullptr;

void SetUiOps(const UiOps& ops) {
    installed = ops;
}

const UiOps& GetUiOps() {
    return installed;
}
