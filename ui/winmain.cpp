// zelk.exe: the program entry. The command line is ignored.
#include <windows.h>

#include <commctrl.h>  // InitCommonControls

#include "ui/main_window.h"
#include "ui/win32_ui_ops.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    InitCommonControls();  // registers "msctls_progress32" before the window needs it
    InstallWin32UiOps();
    CreateMainWindow(instance, show);
    return RunMessageLoop();
}
