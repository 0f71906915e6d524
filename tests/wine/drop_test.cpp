// zelk_drop_test.exe: the real main window, handed drops the way the shell hands them.
//
//   zelk_drop_test [--labels LABELS_COPY] LOG_COPY FILE... -- REFUSED_FILE
//
// Drops FILE... on the window (a DROPFILES block in global memory, sent as WM_DROPFILES to
// the window's own thread), then at once a second drop of REFUSED_FILE while that batch
// runs, which must start nothing. When the batch shows its log, the viewer's text is written
// to LOG_COPY and the viewer closed; once the batch is over the window is closed. The script
// that runs this compares the tables and the log. Exit status 0 when every step happened.
//
// With --labels, the batch is held as each file begins until the label of the file in
// progress has been read, so that what is read is that file's however fast the files go.
// LABELS_COPY gets one line per file, "shown TEXT" or "hidden TEXT", and a last line with
// the label's state while the log is shown: "log shown, label shown" or "log shown, label
// hidden".
#include <windows.h>

#include <commctrl.h>  // InitCommonControls
#include <shlobj.h>    // DROPFILES

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/ui_seam.h"  // GetUiOps, SetUiOps: the hold of --labels
#include "ui/dialogs.h"       // ViewerWindow
#include "ui/main_window.h"   // WindowBatch
#include "ui/resource.h"
#include "ui/win32_ui_ops.h"

namespace {

struct Plan {
    std::string labelsCopy;  // empty: the batch is not held
    std::string logCopy;
    std::vector<std::string> dropped;
    std::string refused;
    HWND window;
};

int Result = 1;

// The hold of --labels: the worker, as a file begins, sets FileHeld and waits for
// FileReleased, which the driver sets once it has read the label.
HANDLE FileHeld = nullptr;
HANDLE FileReleased = nullptr;
UiOps WindowOps;  // the window's own operations, which the hold wraps

void HoldAtFileBegins(int32_t source, const char* name, int32_t unit, int32_t units) {
    WindowOps.file_begins(source, name, unit, units);
    SignalObjectAndWait(FileHeld, FileReleased, INFINITE, FALSE);
}

void HoldEveryFile() {
    FileHeld = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    FileReleased = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WindowOps = GetUiOps();
    UiOps held = WindowOps;
    held.file_begins = HoldAtFileBegins;
    SetUiOps(held);
}

std::string TextOf(HWND control) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, &text[0], (int)text.size())));
    return text;
}

const char* StateOf(HWND control) {
    return IsWindowVisible(control) ? "shown" : "hidden";
}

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
    return !WindowBatch.busy.load();
}

int Fail(const char* what) {
    std::fprintf(stderr, "zelk_drop_test: %s\n", what);
    return 1;
}

constexpr char kUsage[] =
    "usage: zelk_drop_test [--labels LABELS_COPY] LOG_COPY FILE... -- REFUSED_FILE";

bool WriteCopy(const std::string& path, const std::string& bytes) {
    std::FILE* copy = std::fopen(path.c_str(), "wb");
    if (copy == nullptr) {
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), copy);
    return std::fclose(copy) == 0;
}

int Drive(const Plan& plan) {
    SendMessageA(plan.window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(plan.dropped)), 0);
    if (!WindowBatch.busy.load()) {
        return Fail("the drop started no batch");
    }
    // While the batch runs, a drop is refused: the window releases it and starts nothing.
    SendMessageA(plan.window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({plan.refused})), 0);

    HWND label = GetDlgItem(plan.window, IDC_FILE_IN_PROGRESS);
    std::string labels;
    for (size_t i = 0; !plan.labelsCopy.empty() && i < plan.dropped.size(); ++i) {
        if (WaitForSingleObject(FileHeld, 120000) != WAIT_OBJECT_0) {
            return Fail("a file of the batch did not begin");
        }
        labels += std::string(StateOf(label)) + " " + TextOf(label) + "\n";
        SetEvent(FileReleased);
    }

    if (!WaitFor(ViewerShown, 120000)) {
        return Fail("the batch showed no log");
    }
    HWND viewer = ViewerWindow.load();
    if (!WriteCopy(plan.logCopy, TextOf(GetDlgItem(viewer, IDC_FILE_TEXT)))) {
        return Fail("cannot write the log copy");
    }
    labels += std::string("log shown, label ") + StateOf(label) + "\n";
    if (!plan.labelsCopy.empty() && !WriteCopy(plan.labelsCopy, labels)) {
        return Fail("cannot write the labels copy");
    }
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
    if (argc > 3 && std::strcmp(argv[1], "--labels") == 0) {
        plan.labelsCopy = argv[2];
        i = 3;
    }
    if (argc < i + 4) {
        return Fail(kUsage);
    }
    plan.logCopy = argv[i++];
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        plan.dropped.push_back(argv[i]);
    }
    if (i + 2 != argc || plan.dropped.empty()) {
        return Fail(kUsage);
    }
    plan.refused = argv[i + 1];

    InitCommonControls();
    InstallWin32UiOps();
    if (!plan.labelsCopy.empty()) {
        HoldEveryFile();
    }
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
