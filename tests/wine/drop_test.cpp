// zelk_drop_test.exe: the real main window, handed drops the way the shell hands them.
//
//   zelk_drop_test LOG_COPY FILE... -- REFUSED_FILE
//
// Drops FILE... on the window (a DROPFILES block in global memory, sent as WM_DROPFILES to
// the window's own thread), then at once a second drop of REFUSED_FILE while that batch
// runs, which must start nothing. When the batch shows its log, the viewer's text is written
// to LOG_COPY and the viewer closed; once the batch is over the window is closed. The script
// that runs this compares the tables and the log. Exit status 0 when every step happened.
#include <windows.h>

#include <commctrl.h>  // InitCommonControls
#include <shlobj.h>    // DROPFILES

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_worker.h"  // BusyFlag
#include "ui/dialogs.h"          // ViewerWindow
#include "ui/main_window.h"
#include "ui/resource.h"
#include "ui/win32_ui_ops.h"

namespace {

struct Plan {
    std::string logCopy;
    std::vector<std::string> dropped;
    std::string refused;
    HWND window;
};

int Result = 1;

// A drop as the shell makes it: DROPFILES, then each path and its zero, then one more zero.
HDROP MakeDrop(const std::vector<std::string>& paths) {
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths) {
        bytes += p.size() + 1;
    }
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = FALSE;
    char* names = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(names, p.c_str(), p.size() + 1);
        names += p.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

bool WaitFor(bool (*done)(), DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

bool ViewerShown() {
    return ViewerWindow.load() != nullptr;
}
bool Idle() {
    return BusyFlag.load() == 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "zelk_drop_test: %s\n", what);
    return 1;
}

int Drive(const Plan& plan) {
    SendMessageA(plan.window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(plan.dropped)), 0);
    if (BusyFlag.load() != 1) {
        return Fail("the drop started no batch");
    }
    // While the batch runs, a drop is refused: the window releases it and starts nothing.
    SendMessageA(plan.window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({plan.refused})), 0);

    if (!WaitFor(ViewerShown, 120000)) {
        return Fail("the batch showed no log");
    }
    HWND viewer = ViewerWindow.load();
    HWND text = GetDlgItem(viewer, IDC_FILE_TEXT);
    std::string shown(static_cast<size_t>(GetWindowTextLengthA(text)) + 1, '\0');
    shown.resize(static_cast<size_t>(GetWindowTextA(text, &shown[0], (int)shown.size())));
    std::FILE* copy = std::fopen(plan.logCopy.c_str(), "wb");
    if (copy == nullptr) {
        return Fail("cannot write the log copy");
    }
    std::fwrite(shown.data(), 1, shown.size(), copy);
    std::fclose(copy);
    PostMessageA(viewer, WM_COMMAND, IDOK, 0);

    if (!WaitFor(Idle, 30000)) {
        return Fail("the batch did not end after its log was closed");
    }
    return 0;
}

DWORD WINAPI Driver(void* data) {
    const Plan& plan = *static_cast<Plan*>(data);
    Result = Drive(plan);
    PostMessageA(plan.window, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Plan plan;
    int i = 1;
    if (argc < 5) {
        return Fail("usage: zelk_drop_test LOG_COPY FILE... -- REFUSED_FILE");
    }
    plan.logCopy = argv[i++];
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        plan.dropped.push_back(argv[i]);
    }
    if (i + 2 != argc || plan.dropped.empty()) {
        return Fail("usage: zelk_drop_test LOG_COPY FILE... -- REFUSED_FILE");
    }
    plan.refused = argv[i + 1];

    InitCommonControls();
    InstallWin32UiOps();
    plan.window = CreateMainWindow(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    if (plan.window == nullptr) {
        return Fail("no main window");
    }
    HANDLE driver = CreateThread(nullptr, 0, Driver, &plan, 0, nullptr);
    if (driver == nullptr) {
        return Fail("no driver thread");
    }
    RunMessageLoop();
    WaitForSingleObject(driver, INFINITE);
    CloseHandle(driver);
    return Result;
}
