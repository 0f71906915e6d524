// Printing of the batch log, with the text viewer's messages.
#include "cli/viewer.h"

#include <cstdlib>  // _Exit
#include <cstring>  // strlen
#include <string>

#include "support/messages.h"  // my_MessageBox, MB_WARNING_STYLE, my_FatalExitStatus
#include "support/ui_seam.h"   // MainWindow

void PrintTextFile(const char* path, std::FILE* out) {
    std::string text;
    switch (ReadViewerText(path, text)) {
        case VIEWER_NOT_OPENED:
            std::fputs(ViewerOpenErrorText, out);
            std::fputs("\n", out);  // a window needs no last line end; a terminal does
            std::fflush(out);
            return;
        case VIEWER_SHORT_READ:
            my_MessageBox(MainWindow, MB_WARNING_STYLE, "Program Termination",
                          "Error in file handling.");
            std::fflush(nullptr);
            // On the worker thread: no static destructors under the main thread.
            std::_Exit(my_FatalExitStatus());
        case VIEWER_READ:
            break;
    }
    // The viewer shows the text up to its first zero byte.
    std::fwrite(text.data(), 1, std::strlen(text.c_str()), out);
    std::fflush(out);
}
