// The user-interface operations the core and the batch reach the front end through.
//
// A plain table of functions, installed once by the front end (the terminal program, the
// Windows program, or a test that records the calls). Until one is installed, every
// operation does nothing and reports nothing.
#pragma once

#include <cstdint>  // int32_t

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

    // What the batch tells a front end that reports more than the log. A table given without
    // these (null) gets the defaults: the diagnostic line goes to standard error, as the
    // Windows program keeps it; the rest is dropped.
    // A line of what a file's conversion found (Converter::Diagnostics), without a line end
    // ("page k of n: " first for a page): told for each file when its log block is written, so
    // in the batch's order.
    void (*diagnostic)(int32_t source, const char* line);
    // File `unit` of `units` (1-based; each page of a source of several pages is one) begins:
    // source `source` (0-based, in the set's order), named `name` as its log block names it.
    void (*file_begins)(int32_t source, const char* name, int32_t unit, int32_t units);
    // A file failed: why, as its log block says or the system said, without a line end ("page
    // k of n: " first for a page). Also a converted file whose picture could not be drawn.
    void (*file_failed)(int32_t source, const char* reason);
    // The batch log could not be written; the tables are written all the same.
    void (*log_failed)(const char* path, const char* reason);
    // The worker's very last call: after it, the batch touches nothing of the program's, so a
    // front end may end the program once this has been called.
    void (*batch_ended)();
    // A converted file whose plot GSAS drew larger in some ranges, as its title says: `page`
    // ("page k of n: " or empty), the ranges ("x2 from 40, x4 from 60"), and 1 when its table
    // holds them divided back, 0 when as drawn. Told before the file's picture problem, if any.
    // A table that leaves it out (as the earlier ones do) drops it.
    void (*file_scaled)(int32_t source, const char* page, const char* ranges,
                        int divided) = nullptr;
    // A converted file that gives no file asked for beside its table, for a reason that is no
    // failure (a plot that is no profile gives no CIF): what to say, without a line end ("page
    // k of n: " first for a page). Told after the file's picture and record problems. Also a
    // file given that is left out of the batch, told before the batch's first file begins.
    void (*file_noted)(int32_t source, const char* note) = nullptr;
};

// The main window: owner of the program's message boxes and dialogs; null without a window.
extern WindowHandle MainWindow;

void SetUiOps(const UiOps& ops);
const UiOps& GetUiOps();
