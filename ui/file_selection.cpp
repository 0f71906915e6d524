// The open-file dialog (File, Open) and the drop handler: both end in a FileSet for the batch.
#include "ui/file_selection.h"

#include <commdlg.h>  // GetOpenFileNameA, CommDlgExtendedError

#include <cstddef>  // offsetof
#include <cstring>  // memset, strlen

#include "batch/batch_worker.h"    // StartBatchWorker
#include "batch/last_directory.h"  // LastDirectory
#include "batch/file_set.h"
#include "support/messages.h"  // my_MessageBox
#include "ui/main_window.h"    // WindowBatch
#include "ui/win32_ui_ops.h"   // NoteBatchFiles

char SelectionBuffer[kSelectionBytes + 2];
char FileTitleBuffer[512];

namespace {

OPENFILENAMEA OpenDialog;  // the fixed settings; InitOpenDialog fills them once

// The plots first, so that the dialog opens on them: GSAS writes .ps, and encapsulated plots
// come as .eps (the patterns match without case, so .EPS as well); then every file, for a plot
// named otherwise. The list ends with an empty pair.
constexpr char kFilter[] =
    "PostScript and EPS (*.ps;*.eps)\0*.ps;*.eps\0"
    "All files (*.*)\0*.*\0";

// Explorer style, whose multiple choice comes as zero-separated names; a missing name is
// offered for creation; several files; no read-only box. No OFN_NOCHANGEDIR: a choice makes
// its directory current, and that is what LAD.DAT keeps at exit.
constexpr DWORD kFlags = OFN_EXPLORER | OFN_CREATEPROMPT | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
static_assert(kFlags == 0x82204, "the dialog's flags");
#if defined(__i386__)
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == 76,
              "the dialog structure of 32-bit Windows without its extension");
#endif

// The bytes a result list takes, its closing empty string included.
size_t ListLength(const char* list) {
    const char* p = list;
    while (*p != '\0') {
        p += std::strlen(p) + 1;
    }
    return static_cast<size_t>(p + 1 - list);
}

}  // namespace

void InitOpenDialog(HWND owner, DWORD fileBufferSize) {
    OpenDialog = OPENFILENAMEA{};
    // The structure without the later extension fields: 76 bytes on 32-bit Windows.
    OpenDialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    OpenDialog.hwndOwner = owner;
    OpenDialog.lpstrFilter = kFilter;
    OpenDialog.nMaxFile = fileBufferSize;
    OpenDialog.nMaxFileTitle = sizeof FileTitleBuffer;
    OpenDialog.lpstrDefExt = "txt";
}

FileSet* ChooseFiles(int32_t format) {
    for (;;) {
        OpenDialog.hwndOwner = static_cast<HWND>(MainWindow);
        OpenDialog.lpstrInitialDir = LastDirectory.c_str();  // empty: the dialog's own default
        OpenDialog.lpstrFile = SelectionBuffer;
        OpenDialog.lpstrFileTitle = FileTitleBuffer;
        OpenDialog.Flags = kFlags;
        // The name box starts empty, and nothing of an earlier list is left behind the new one.
        std::memset(SelectionBuffer, 0, sizeof SelectionBuffer);
        if (GetOpenFileNameA(&OpenDialog) != 0) {
            // Some dialogs (Wine's) cut a choice that does not fit instead of reporting it;
            // a list that runs into the last bytes is taken as one that did not fit.
            if (ListLength(SelectionBuffer) <= kSelectionBytes) {
                return FileSetFromSelection(SelectionBuffer, format);
            }
        } else if (CommDlgExtendedError() != FNERR_BUFFERTOOSMALL) {
            return nullptr;  // cancelled, or the dialog failed
        }
        my_MessageBox(MainWindow, MB_WARNING_STYLE, "Sorry",
                      "You have chosen too many files!\nPlease, reduce the size of selection.");
    }
}

int OnDropFiles(HDROP drop, int32_t format) {
    if (WindowBatch.busy.load(std::memory_order_relaxed)) {
        DragFinish(drop);  // one batch at a time: the drop is ignored, silently
        return 0;
    }
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    FileSet* set = new FileSet(format);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        char* path = new char[length + 10];
        path[0] = '\0';
        DragQueryFileA(drop, i, path, length + 1);
        set->AddOwned(path);
    }
    DragFinish(drop);
    NoteBatchFiles(*set);
    StartBatchWorker(WindowBatch, set);
    return static_cast<int>(count);
}
