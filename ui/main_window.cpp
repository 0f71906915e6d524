// The main window: a fixed 300 x 200 frame with the menu, the painted name and subtitle, and
// the hidden batch controls.
#include "ui/main_window.h"

#include <commctrl.h>  // PBM_SETRANGE, PBM_SETPOS

#include <cmath>    // fabs
#include <cstdio>   // snprintf
#include <cstdlib>  // abs
#include <cstring>  // strncpy
#include <string>

#include "batch/batch_worker.h"    // StartBatchWorker
#include "batch/last_directory.h"  // ExeDirectory, LoadLastDirectory, SaveLastDirectory
#include "batch/settings.h"        // KeptSettings, LoadSettings, SaveSettings
#include "support/abort_flag.h"
#include "support/messages.h"  // my_MessageBox, my_FatalError
#include "support/paths.h"     // GetExeDirectory
#include "ui/dialogs.h"
#include "ui/file_selection.h"
#include "ui/win32_ui_ops.h"  // NoteBatchFiles
#include "ui/resource.h"

HINSTANCE Instance = nullptr;
HFONT TitleFont = nullptr;
HFONT SubtitleFont = nullptr;
HWND FileInProgressLabel = nullptr;
const char kSubtitle[] = "GSAS plots into X-Y data tables";
std::atomic<bool> ClosePending{false};
BatchSession WindowBatch;
int32_t WindowOutputs = 0;

namespace {

constexpr char kBuildDate[] = "2002-06-05";
constexpr char kClassName[] = "ZELK";
constexpr int kWidth = 300;  // outer size of the window in pixels, never changed
constexpr int kHeight = 200;
constexpr char kLastDirectoryFile[] = "LAD.DAT";
constexpr char kSettingsFile[] = "ZELK.INI";  // beside LAD.DAT

// The check items of Options and the output each one adds to the next batch.
struct OutputItem {
    UINT command;
    int32_t output;
};
constexpr OutputItem kOutputItems[] = {{IDM_OUTPUT_CSV, FORMAT_CSV},
                                       {IDM_OUTPUT_SVG, FORMAT_SVG},
                                       {IDM_OUTPUT_JSON, FORMAT_JSON},
                                       {IDM_OUTPUT_CIF, FORMAT_CIF}};
#if defined(__i386__)
static_assert(sizeof(WNDCLASSEXA) == 48, "the class structure of 32-bit Windows");
#endif

// While a close waits for the batch to stop, the window looks whether it runs this often (ms).
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kClosePollMs = 50;

// Lines 1 to 20 of the About box; the subtitle and the build date are put in by the format.
constexpr char kAboutFormat[] =
    "\n"
    "                                                  ZELK \n"
    "\n"
    "                                                ver. " ZELK_VERSION
    "\n"
    "\n"
    "              ( %s )\n"
    "\n"
    "                                                   By\n"
    "\n"
    "                         the ZELK developers\n"
    "\n"
    "                          Download: the ZELK project page\n"
    "\n"
    "                       Questions: through the project page\n"
    "\n"
    "\n"
    "   \n"
    "   \n"
    "   \n"
    "                                                                            %s";

void ShowOutputChecks() {
    HMENU menu = GetMenu(static_cast<HWND>(MainWindow));
    for (const OutputItem& item : kOutputItems) {
        const bool chosen = (WindowOutputs & item.output) != 0;
        CheckMenuItem(menu, item.command, MF_BYCOMMAND | (chosen ? MF_CHECKED : MF_UNCHECKED));
    }
}

// Written at each change, so that a program that does not end normally keeps them too.
void KeepSettings() {
    KeptSettings kept;
    kept.layout = WindowBatch.layout;
    kept.outputs = WindowOutputs;
    SaveSettings(kSettingsFile, kept);
}

void RestoreSettings() {
    const KeptSettings kept = LoadSettings(kSettingsFile);
    WindowBatch.layout = kept.layout;
    WindowOutputs = kept.outputs;
    ShowOutputChecks();
}

void ToggleOutput(UINT command) {
    for (const OutputItem& item : kOutputItems) {
        if (item.command == command) {
            WindowOutputs ^= item.output;
        }
    }
    ShowOutputChecks();
    KeepSettings();
}

void ChooseLayout() {
    const int32_t before = WindowBatch.layout;
    ShowOutputFormatDialog();
    if (WindowBatch.layout != before) {
        KeepSettings();
    }
}

// Startup (WM_CREATE). An executable without a directory cannot find its files: end at once.
void OnCreate(HWND window) {
    MainWindow = window;
    char directory[MAX_PATH];
    if (GetExeDirectory(directory) == 0) {
        ExitProcess(1);
    }
    ExeDirectory = directory;
    LoadLastDirectory(kLastDirectoryFile);
    RestoreSettings();
    LoadLibraryA("RICHED32.DLL");  // the "RICHEDIT" class of the text viewer; never freed

    RECT outer;
    GetWindowRect(window, &outer);
    const int w = outer.right - outer.left;
    const int h = outer.bottom - outer.top;
    MoveWindow(window, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, TRUE);

    HDC context = GetDC(window);
    TitleFont = MakeFont(context, "Times New Roman", 400, 0, 0, 1);
    SubtitleFont = MakeFont(context, "MS Sans Serif", 80, 0, 0, 1);
    ReleaseDC(window, context);

    InitOpenDialog(window, kSelectionBytes);
    CreateBatchControls();
}

// Each text line is drawn on a button-face cell (opaque background); every setting changed
// is put back.
void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    const COLORREF oldBackground = SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    const COLORREF oldText = SetTextColor(context, RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(context, TitleFont);
    TextOutA(context, 75, 20, "ZELK", 4);
    SetTextColor(context, oldText);
    const COLORREF keptText = SetTextColor(context, RGB(0, 0, 0));
    SelectObject(context, SubtitleFont);
    const std::string subtitle = std::string("(") + kSubtitle + ")";
    TextOutA(context, 20, 90, subtitle.c_str(), static_cast<int>(subtitle.size()));
    SelectObject(context, oldFont);
    SetTextColor(context, keptText);
    SetBkColor(context, oldBackground);
    EndPaint(window, &paint);
}

// The label of the file in progress looks like the painted subtitle: its text on button-face
// cells, the rest of it the window's own background (the class brush's colour).
LRESULT OnCtlColorStatic(HDC context) {
    SetBkColor(context, GetSysColor(COLOR_BTNFACE));
    SetTextColor(context, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
}

// Sizing and maximising (any sub-code: border drags, the caption's double click) are refused,
// so the window keeps its created size. True when the command was refused.
bool OnSysCommand(WPARAM command) {
    const WPARAM kind = command & 0xFFF0;
    return kind == SC_SIZE || kind == SC_MAXIMIZE;
}

// A close while a batch runs would end the process in the middle of a table. Instead the batch
// is aborted and the window waits (polling, so it keeps serving the worker's requests) until
// the worker has finished: its table closed, its temporary files deleted, its log written.
// True when the close waits; false lets the default handling destroy the window.
bool OnClose(HWND window) {
    if (!WindowBatch.busy.load(std::memory_order_relaxed)) {
        return false;
    }
    AbortFlag.store(true, std::memory_order_relaxed);
    ClosePending.store(true, std::memory_order_relaxed);
    SetTimer(window, kCloseTimer, kClosePollMs, nullptr);
    return true;
}

// True for the close timer, false for any other, which is the default handling's.
bool OnTimer(HWND window, WPARAM timer) {
    if (timer != kCloseTimer) {
        return false;
    }
    if (!WindowBatch.busy.load(std::memory_order_relaxed)) {
        KillTimer(window, kCloseTimer);
        DestroyWindow(window);
        return true;
    }
    // The worker's last step shows the log; a pending close does not wait for the user.
    HWND viewer = ViewerWindow.load();
    if (viewer != nullptr) {
        PostMessageA(viewer, WM_COMMAND, IDCANCEL, 0);
    }
    return true;
}

bool OnDestroy() {
    SaveLastDirectory(kLastDirectoryFile);
    DeleteObject(TitleFont);
    DeleteObject(SubtitleFont);
    PostQuitMessage(0);
    return true;
}

HWND CreateProgressBar(int x, int y) {
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, nullptr, WS_CHILD | WS_BORDER, x, y, 200, 11,
                               static_cast<HWND>(MainWindow), nullptr, Instance, nullptr);
    SendMessageA(bar, PBM_SETRANGE, 0, 0x640000);  // 0 to 100
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    return bar;
}

// The format a new FileSet of the window takes: the layout and the outputs chosen.
int32_t NextBatchFormat() {
    return WindowBatch.layout | WindowOutputs;
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance, int show) {
    Instance = instance;
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, kClassName);
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
    windowClass.lpszMenuName = kClassName;
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass);

    HWND window = CreateWindowExA(WS_EX_ACCEPTFILES, kClassName, "ZELK  - ver. " ZELK_VERSION,
                                  WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, kWidth,
                                  kHeight, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    return window;
}

int RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM first, LPARAM second) {
    // Nothing may unwind through the system's frames; only memory exhaustion can throw here.
    // A handler answers true when it has dealt with the message in full; everything else
    // gets the default handling after it. A colour request is answered with its brush.
    try {
        bool handled = false;
        switch (message) {
            case WM_CREATE:
                OnCreate(window);
                break;
            case WM_PAINT:
                OnPaint(window);
                break;
            case WM_CTLCOLORSTATIC:
                return OnCtlColorStatic(reinterpret_cast<HDC>(first));
            case WM_COMMAND:
                OnCommand(first);
                break;
            case WM_SYSCOMMAND:
                handled = OnSysCommand(first);
                break;
            case WM_DROPFILES:
                OnDropFiles(reinterpret_cast<HDROP>(first), NextBatchFormat());
                break;
            case WM_CLOSE:
                handled = OnClose(window);
                break;
            case WM_TIMER:
                handled = OnTimer(window, first);
                break;
            case WM_DESTROY:
                handled = OnDestroy();
                break;
            default:
                break;
        }
        return handled ? 0 : DefWindowProcA(window, message, first, second);
    } catch (...) {
        my_FatalError("Exception in MainWndProc.");
    }
}

int OnCommand(WPARAM command) {
    switch (LOWORD(command)) {
        case IDM_OPEN:
            if (FileSet* set = ChooseFiles(NextBatchFormat())) {
                NoteBatchFiles(*set);
                StartBatchWorker(WindowBatch, set);
            }
            return 1;
        case IDM_EXIT:
            SendMessageA(static_cast<HWND>(MainWindow), WM_CLOSE, 0, 0);
            return 1;
        case IDM_FORMAT:
            ChooseLayout();
            return 1;
        case IDM_OUTPUT_CSV:
        case IDM_OUTPUT_SVG:
        case IDM_OUTPUT_JSON:
        case IDM_OUTPUT_CIF:
            ToggleOutput(LOWORD(command));
            return 1;
        case IDM_HELP:
            ShowHelp();
            return 1;
        case IDM_ABOUT:
            ShowAbout();
            return 1;
        case IDC_ABORT:
            if (HIWORD(command) != BN_CLICKED) {
                return 0;
            }
            AbortFlag.store(true, std::memory_order_relaxed);
            Beep(9000, 100);
            return 1;
        default:
            return 0;
    }
}

void CreateBatchControls() {
    WindowBatch.fileBar = CreateProgressBar(43, 130);
    WindowBatch.overallBar = CreateProgressBar(43, 5);
    // A plain push button; it keeps the system font.
    WindowBatch.abortButton = CreateWindowExA(
        0, "button", "Abort", WS_CHILD | WS_BORDER, 65, 25, 150, 50, static_cast<HWND>(MainWindow),
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_ABORT)), Instance, nullptr);
    // In the free band between the subtitle and the file's bar, centred over the bar. A long
    // name is cut at its end, so that the file's place always shows; no '&' of a name is taken
    // for a mnemonic.
    FileInProgressLabel = CreateWindowExA(
        0, "static", "", WS_CHILD | SS_CENTER | SS_ENDELLIPSIS | SS_NOPREFIX, 13, 112, 260, 15,
        static_cast<HWND>(MainWindow),
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_FILE_IN_PROGRESS)), Instance, nullptr);
    SendMessageA(FileInProgressLabel, WM_SETFONT, reinterpret_cast<WPARAM>(SubtitleFont), FALSE);
}

HFONT MakeFont(HDC context, const char* face, int size, int width, int style, int logical) {
    SaveDC(context);
    SetGraphicsMode(context, GM_ADVANCED);
    ModifyWorldTransform(context, nullptr, MWT_IDENTITY);
    SetViewportOrgEx(context, 0, 0, nullptr);
    SetWindowOrgEx(context, 0, 0, nullptr);

    // Pixels per inch; the physical form from the screen's size in millimetres.
    float dpiX;
    double dpiY;
    if (logical != 0) {
        dpiX = static_cast<float>(GetDeviceCaps(context, LOGPIXELSX));
        dpiY = GetDeviceCaps(context, LOGPIXELSY);
    } else {
        dpiX = static_cast<float>(GetDeviceCaps(context, HORZRES) * 25.4 /
                                  GetDeviceCaps(context, HORZSIZE));
        dpiY = GetDeviceCaps(context, VERTRES) * 25.4 / GetDeviceCaps(context, VERTSIZE);
    }
    // Ten times the pixel sizes, as the sizes are in tenths of a point (72 points an inch).
    constexpr float kPerPoint = 0.013888889f;
    POINT p;
    p.x = static_cast<LONG>(width * dpiX * kPerPoint);
    p.y = static_cast<LONG>(size * dpiY * kPerPoint);
    DPtoLP(context, &p, 1);

    LOGFONTA description = {};
    // Negative: the character height, rounded to the nearest whole unit.
    description.lfHeight = static_cast<LONG>(-0.5 - std::fabs(static_cast<double>(p.y)) * 0.1);
    description.lfWeight = (style & 1) != 0 ? FW_BOLD : 0;
    description.lfItalic = (style & 2) != 0 ? 1 : 0;
    description.lfUnderline = (style & 4) != 0 ? 1 : 0;
    description.lfStrikeOut = (style & 8) != 0 ? 1 : 0;
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&description);

    if (width != 0) {
        HGDIOBJ previous = SelectObject(context, font);
        TEXTMETRICA metrics;
        GetTextMetricsA(context, &metrics);
        SelectObject(context, previous);
        DeleteObject(font);
        description.lfWidth = static_cast<LONG>(
            std::abs(p.x) * metrics.tmAveCharWidth / static_cast<double>(std::abs(p.y)) + 0.5);
        font = CreateFontIndirectA(&description);
    }
    RestoreDC(context, -1);
    return font;
}

void ShowHelp() {
    // The selection buffer is free whenever the menu can be used.
    std::snprintf(SelectionBuffer, sizeof SelectionBuffer, "%shelp.txt", ExeDirectory.c_str());
    ShowTextFile(static_cast<HWND>(MainWindow), SelectionBuffer, OPEN_AT_TOP);
}

void ShowAbout() {
    my_MessageBox(MainWindow, MB_OK_STYLE, "ZELK", kAboutFormat, kSubtitle, kBuildDate);
}
