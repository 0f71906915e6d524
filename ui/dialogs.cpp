// The output format dialog and the text viewer, both modal to the main window.
#include "ui/dialogs.h"

#include <richedit.h>  // EM_EXLIMITTEXT

#include <string>

#include "batch/viewer_text.h"     // ReadViewerText
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY
#include "support/messages.h"      // my_MessageBox, my_FatalError
#include "ui/main_window.h"        // Instance, ClosePending, WindowBatch
#include "ui/resource.h"

std::atomic<HWND> ViewerWindow{nullptr};

namespace {

// --- the output format dialog: edits the window's layout -----------------------------------

void SetCheck(HWND dialog, int control, bool checked) {
    SendMessageA(GetDlgItem(dialog, control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED,
                 0);
}

INT_PTR OnFormatInit(HWND dialog) {
    SetCheck(dialog, IDC_FORMAT_XYYY, WindowBatch.layout == FORMAT_XYYY);
    SetCheck(dialog, IDC_FORMAT_XYXY, WindowBatch.layout == FORMAT_XYXY);
    return 1;  // the system sets the focus
}

INT_PTR OnFormatCommand(HWND dialog, WORD command) {
    if (command == IDOK) {
        const bool shared =
            SendMessageA(GetDlgItem(dialog, IDC_FORMAT_XYYY), BM_GETCHECK, 0, 0) == BST_CHECKED;
        WindowBatch.layout = shared ? FORMAT_XYYY : FORMAT_XYXY;
        EndDialog(dialog, 0);
        return 1;
    }
    if (command == IDCANCEL) {
        EndDialog(dialog, 0);
        return 1;
    }
    return 0;  // a radio button checks itself and clears its partner
}

// --- the text viewer: the whole file as it is stored, line ends included --------------------

// What ShowTextFile hands the viewer's dialog procedure.
struct ViewerRequest {
    const char* path;
    ViewerOpening opening;
};

void ShowFileText(HWND dialog, const char* path) {
    HWND text = GetDlgItem(dialog, IDC_FILE_TEXT);
    std::string bytes;
    switch (ReadViewerText(path, bytes)) {
        case VIEWER_NOT_OPENED:
            SetWindowTextA(text, ViewerOpenErrorText);
            return;
        case VIEWER_SHORT_READ:
            my_MessageBox(dialog, MB_WARNING_STYLE, "Program Termination",
                          "Error in file handling.");
            ExitProcess(1);
        case VIEWER_READ:
            break;
    }
    // Rich edit 1.0 keeps only 32767 characters unless told otherwise: a long batch log
    // would be cut short.
    SendMessageA(text, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(bytes.size() + 1));
    SetWindowTextA(text, bytes.c_str());
}

// The viewer of a batch's log is made by the worker thread, whose input state is not the one
// the user types into: shown the ordinary way, the dialog would come up behind that state's
// active window, and Enter and Esc would reach it only after a click. The system lets any
// thread of the foreground process bring a window to the front, and this process is the
// foreground one while the user waits for the batch.
void TakeKeyboard(HWND dialog) {
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
}

INT_PTR OnViewerInit(HWND dialog, const ViewerRequest& request) {
    ViewerWindow.store(dialog);
    SetWindowTextA(dialog, "ZELK");
    ShowFileText(dialog, request.path);
    if (request.opening == OPEN_AT_END) {
        SendMessageA(GetDlgItem(dialog, IDC_FILE_TEXT), WM_VSCROLL, SB_BOTTOM, 0);
    }
    TakeKeyboard(dialog);
    return 0;  // the focus is set: the Close button
}

INT_PTR OnViewerCommand(HWND dialog, WORD command) {
    if (command == IDOK || command == IDCANCEL) {
        EndDialog(dialog, 0);
    }
    return 0;
}

INT_PTR OnViewerDestroy() {
    ViewerWindow.store(nullptr);
    return 0;
}

}  // namespace

void ShowOutputFormatDialog() {
    DialogBoxParamA(Instance, "OUTPUTFORMAT", static_cast<HWND>(MainWindow), OutputFormatProc, 0);
}

INT_PTR CALLBACK OutputFormatProc(HWND dialog, UINT message, WPARAM first, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return OnFormatInit(dialog);
        case WM_COMMAND:
            return OnFormatCommand(dialog, LOWORD(first));
        default:
            return 0;
    }
}

int ShowTextFile(HWND owner, const char* path, ViewerOpening opening) {
    // The window is being closed: the batch's log is not shown, so that the close need not
    // wait for the user.
    if (ClosePending.load(std::memory_order_relaxed)) {
        return 0;
    }
    const ViewerRequest request = {path, opening};
    DialogBoxParamA(Instance, "SHOWFILECONTENT", owner, TextViewerProc,
                    reinterpret_cast<LPARAM>(&request));
    return 0;
}

INT_PTR CALLBACK TextViewerProc(HWND dialog, UINT message, WPARAM first, LPARAM second) {
    // Nothing may unwind through the system's frames; only memory exhaustion can throw here.
    try {
        switch (message) {
            case WM_INITDIALOG:
                return OnViewerInit(dialog, *reinterpret_cast<const ViewerRequest*>(second));
            case WM_COMMAND:
                return OnViewerCommand(dialog, LOWORD(first));
            case WM_DESTROY:
                return OnViewerDestroy();
            default:
                return 0;
        }
    } catch (...) {
        my_FatalError("Exception in TextViewerProc.");
    }
}
