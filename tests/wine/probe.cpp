// zelk_probe.exe: reads the windows of another Wine (or Windows) program for the end-to-end
// tests, which drive that program with real key and mouse events.
//
// A window is named by its class, its caption and a control it holds (0: any window);
// "*" stands for any class or caption.
//   zelk_probe wait CLASS CAPTION CONTROL TIMEOUT_MS [shown|hidden|gone]
//       until the window (shown: with the control visible; hidden: with the control
//       hidden; gone: until no such window is left); exit 1 on timeout
//   zelk_probe waittext CLASS CAPTION CONTROL TIMEOUT_MS TEXT
//       until the control's text is TEXT; exit 1 on timeout
//   zelk_probe text CLASS CAPTION CONTROL   the control's text (CONTROL 0: the caption)
//   zelk_probe rect CLASS CAPTION CONTROL   "left top width height", screen pixels
//   zelk_probe checked CLASS CAPTION CONTROL   1 when the button is checked, else 0
//   zelk_probe keyboard CLASS CAPTION CONTROL   where the keys go: "foreground" or
//       "background" (whether the window, the one that holds CONTROL, receives the keyboard),
//       then the control number of the focus in its thread (0: none, -1: outside the window)
//   zelk_probe items CLASS CAPTION CONTROL   the items of a combo box's list, one a line
//   zelk_probe view CLASS CAPTION CONTROL   "FIRST LAST COUNT": the first and the last line
//       that a multi-line edit or rich edit control shows whole (0-based), and its line count
//   zelk_probe menumarks TIMEOUT_MS MARKS   until the open menu shows MARKS ("0101": for its
//       last items, one digit each, 1 where a check mark is drawn); prints the marks of all its
//       items as read last; exit 1 on timeout
//   zelk_probe dump                        every visible top-level window and its controls
#include <windows.h>

#include <fcntl.h>  // _O_BINARY
#include <io.h>     // _setmode

#include <cstdio>
#include <cstdlib>  // strtol
#include <cstring>
#include <string>

namespace {

struct Query {
    const char* className;
    const char* caption;
    int control;
    HWND found;
};

bool Matches(const char* pattern, const char* text) {
    return std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, text) == 0;
}

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM data) {
    Query& q = *reinterpret_cast<Query*>(data);
    char className[256] = "";
    char caption[256] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (!IsWindowVisible(window) || !Matches(q.className, className) ||
        !Matches(q.caption, caption)) {
        return TRUE;
    }
    if (q.control != 0 && GetDlgItem(window, q.control) == nullptr) {
        return TRUE;
    }
    q.found = window;
    return FALSE;
}

// The window, or the control inside it when one is named; null when there is none.
HWND Find(const char* className, const char* caption, int control) {
    Query q = {className, caption, control, nullptr};
    EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&q));
    if (q.found == nullptr || control == 0) {
        return q.found;
    }
    return GetDlgItem(q.found, control);
}

std::string TextOf(HWND window) {
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), (LPARAM)&text[0]);
    text.resize(static_cast<size_t>(got));
    return text;
}

int Wait(const char* className, const char* caption, int control, long timeoutMs,
         const char* state) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = Find(className, caption, control);
        bool done = window != nullptr;
        if (std::strcmp(state, "shown") == 0) {
            done = done && IsWindowVisible(window);
        } else if (std::strcmp(state, "hidden") == 0) {
            done = done && !IsWindowVisible(window);
        } else if (std::strcmp(state, "gone") == 0) {
            done = window == nullptr;
        }
        if (done) {
            return 0;
        }
        if (static_cast<long>(GetTickCount() - start) > timeoutMs) {
            std::fprintf(stderr, "zelk_probe: timed out waiting for %s '%s' %d %s\n", className,
                         caption, control, state);
            return 1;
        }
        Sleep(20);
    }
}

int WaitText(const char* className, const char* caption, int control, long timeoutMs,
             const char* text) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = Find(className, caption, control);
        if (window != nullptr && TextOf(window) == text) {
            return 0;
        }
        if (static_cast<long>(GetTickCount() - start) > timeoutMs) {
            std::fprintf(stderr, "zelk_probe: timed out waiting for the text '%s'\n", text);
            return 1;
        }
        Sleep(20);
    }
}

BOOL CALLBACK DumpChild(HWND window, LPARAM) {
    char className[256] = "";
    GetClassNameA(window, className, sizeof className);
    std::string text = TextOf(window);
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\t') {
            c = ' ';
        }
    }
    RECT r;
    GetWindowRect(window, &r);
    std::printf("  control %d %s \"%s\" %s at %ld,%ld size %ldx%ld\n", GetDlgCtrlID(window),
                className, text.c_str(), IsWindowVisible(window) ? "shown" : "hidden", r.left,
                r.top, r.right - r.left, r.bottom - r.top);
    return TRUE;
}

BOOL CALLBACK DumpTopLevel(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    char className[256] = "";
    GetClassNameA(window, className, sizeof className);
    RECT r;
    GetWindowRect(window, &r);
    std::printf("window %s \"%s\" at %ld,%ld size %ldx%ld\n", className, TextOf(window).c_str(),
                r.left, r.top, r.right - r.left, r.bottom - r.top);
    EnumChildWindows(window, DumpChild, 0);
    return TRUE;
}

// The focus as the window's own thread holds it, which another process can read only
// through the thread's input state.
int Keyboard(HWND control) {
    HWND window = GetAncestor(control, GA_ROOT);
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        std::fprintf(stderr, "zelk_probe: GetGUIThreadInfo failed (%lu)\n", GetLastError());
        return 1;
    }
    int focus = 0;
    if (info.hwndFocus != nullptr) {
        focus = IsChild(window, info.hwndFocus) ? GetDlgCtrlID(info.hwndFocus) : -1;
    }
    std::printf("%s %d\n", GetForegroundWindow() == window ? "foreground" : "background", focus);
    return 0;
}

// A combo box's list, one item a line. The texts are asked for in UTF-16: a window of another
// process does not always answer the ANSI form with its own code page's bytes.
int Items(HWND combo) {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        if (length < 0) {
            return 1;
        }
        std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&wide[0]));
        char item[1024] = "";
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, item, sizeof item, nullptr, nullptr);
        std::printf("%s\n", item);
    }
    return 0;
}

// The top of a line of a multi-line edit or rich edit control, in its client pixels. Only
// messages without pointers cross to another process: EM_POSFROMCHAR with a character index
// (an edit control's form, which rich edit answers too) gives the position as its result.
int LineTop(HWND edit, LRESULT line) {
    const LRESULT start = SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    return static_cast<short>(HIWORD(SendMessageA(edit, EM_POSFROMCHAR, start, 0)));
}

// Which lines the control shows: "FIRST LAST COUNT", the first and the last line wholly in
// view (0-based) and the number of lines. A line's height is the distance to the next one.
int View(HWND edit) {
    const LRESULT count = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    const LRESULT first = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    RECT text = {};
    SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));  // the formatting area
    if (count < 2) {
        std::printf("%ld %ld %ld\n", static_cast<long>(first), static_cast<long>(first),
                    static_cast<long>(count));
        return 0;
    }
    const int height = LineTop(edit, 1) - LineTop(edit, 0);
    LRESULT last = first;
    while (last + 1 < count && LineTop(edit, last + 1) + height <= text.bottom) {
        ++last;
    }
    std::printf("%ld %ld %ld\n", static_cast<long>(first), static_cast<long>(last),
                static_cast<long>(count));
    return 0;
}

// The check marks of the open popup menu as it is drawn on the screen: one digit per item, 1
// where a mark stands left of its text. Wine keeps a menu's state in the process that owns it,
// so another process cannot ask for it; what the user sees is read instead. An item is a band
// of rows with dark text; the band of the highlighted item (light text) is not seen, nor the
// separator (grey). Empty while the menu is not drawn yet.
std::string DrawnMenuMarks(HWND popup) {
    RECT r;
    GetWindowRect(popup, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const unsigned char*>(bits);  // blue, green, red, unused
    auto dark = [&](int x, int y) {
        const unsigned char* p = pixels + 4 * (static_cast<size_t>(y) * width + x);
        return p[0] < 80 && p[1] < 80 && p[2] < 80;
    };
    auto darkIn = [&](int y, int from, int to) {
        for (int x = from; x < to; ++x) {
            if (dark(x, y)) {
                return true;
            }
        }
        return false;
    };
    // Marks stand in the first columns, as wide as the system's check mark; the text follows.
    const int textFrom = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    const int border = 3;  // the frame's dark edge is no item
    std::string marks;
    bool inItem = false;
    bool marked = false;
    int gap = 0;
    for (int y = border; y <= height - border; ++y) {
        const bool text = y < height - border && darkIn(y, textFrom, width - border);
        if (text) {
            inItem = true;
            gap = 0;
            marked = marked || darkIn(y, border, textFrom);
        } else if (inItem && ++gap > 2) {  // a letter's dot is no item of its own
            marks += marked ? '1' : '0';
            inItem = false;
            marked = false;
        }
    }
    if (inItem) {
        marks += marked ? '1' : '0';
    }
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return marks;
}

// Two reads in a row must agree, so that a menu caught while it is being drawn does not count.
int MenuMarks(long timeoutMs, const std::string& wanted) {
    const DWORD start = GetTickCount();
    std::string before;
    for (;;) {
        HWND popup = Find("#32768", "*", 0);
        const std::string marks = popup != nullptr ? DrawnMenuMarks(popup) : std::string();
        const bool ends = marks.size() >= wanted.size() &&
                          marks.compare(marks.size() - wanted.size(), wanted.size(), wanted) == 0;
        if (ends && marks == before) {
            std::printf("%s\n", marks.c_str());
            return 0;
        }
        if (static_cast<long>(GetTickCount() - start) > timeoutMs) {
            std::printf("%s\n", marks.c_str());
            std::fprintf(stderr, "zelk_probe: timed out waiting for the menu's marks %s\n",
                         wanted.c_str());
            return 1;
        }
        before = marks;
        Sleep(20);
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: zelk_probe "
                 "wait|waittext|text|rect|checked|keyboard|items|view|menumarks|dump ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // texts as the controls hold them, CR LF included
    if (argc == 2 && std::strcmp(argv[1], "dump") == 0) {
        EnumWindows(DumpTopLevel, 0);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "menumarks") == 0) {
        return MenuMarks(std::strtol(argv[2], nullptr, 10), argv[3]);
    }
    if (argc < 5) {
        return Usage();
    }
    const std::string command = argv[1];
    const int control = static_cast<int>(std::strtol(argv[4], nullptr, 10));
    if (command == "wait" && (argc == 6 || argc == 7)) {
        return Wait(argv[2], argv[3], control, std::strtol(argv[5], nullptr, 10),
                    argc == 7 ? argv[6] : "");
    }
    if (command == "waittext" && argc == 7) {
        return WaitText(argv[2], argv[3], control, std::strtol(argv[5], nullptr, 10), argv[6]);
    }
    if (argc != 5) {
        return Usage();
    }
    HWND window = Find(argv[2], argv[3], control);
    if (window == nullptr) {
        std::fprintf(stderr, "zelk_probe: no window %s '%s' %d\n", argv[2], argv[3], control);
        return 1;
    }
    if (command == "text") {
        const std::string text = TextOf(window);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (command == "rect") {
        RECT r;
        GetWindowRect(window, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (command == "checked") {
        std::printf("%d\n", SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    if (command == "keyboard") {
        return Keyboard(window);
    }
    if (command == "items") {
        return Items(window);
    }
    if (command == "view") {
        return View(window);
    }
    return Usage();
}
