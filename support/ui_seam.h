// The user-interface operations the core and the batch reach the front end through.
//
// A plain table of functions, installed once by the front end (the terminal program, the
// Windows program, or a test that records the calls). Until one is installed, every
// operation does nothing and reports nothing.
#pragma once

using WindowHandle = void*;  // an opaque window or control of the front end
using MenuHandle = void*;

struct UiOps {
    void (*post_position)(WindowHandle bar, int position);               // queued; never waits
    void (*show_control)(WindowHandle control, int show);                // 1 shows, 0 hides
    void (*beep)(unsigned frequency_hz, unsigned duration_ms);           // returns once played
    MenuHandle (*get_menu)(WindowHandle window);                         // the menu bar, or null
    MenuHandle (*get_sub_menu)(MenuHandle menu, int position);           // null past the last
    int (*enable_menu_item)(MenuHandle menu, int position, int enable);  // -1 past the last
    int (*show_text_file)(WindowHandle owner, const char* path);         // returns once closed
};

// The main window: owner of the program's message boxes and dialogs; null without a window.
extern WindowHandle MainWindow;

void SetUiOps(const UiOps& ops);
const UiOps& GetUiOps();
