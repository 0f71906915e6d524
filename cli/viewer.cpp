// Printing of the batch log, with the text viewer's messages.
#include "cli/viewer.h"

#include <cstdlib>  // _Exit
#include <cstring>  // strlen
#include <vector>

#include "support/messages.h"  // my_MessageBox, MB_WARNING_STYLE
#include "support/ui_seam.h"   // MainWindow

const char* const ViewerOpenErrorText =
    "\nError occured opening a file.\n\n Please, close this dialog by pressing OK button.";

namespace {

// The length of an open binary stream; its position is left at the start.
long StreamLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long length = std::ftell(file);
    std::rewind(file);
    return length;
}

}  // namespace

void PrintTextFile(const char* path, std::FILE* out) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fputs(ViewerOpenErrorText, out);
        std::fputs("\n", out);  // a window needs no last line end; a terminal does
        std::fflush(out);
        return;
    }
    const long length = StreamLength(file);
    std::vector<char> text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, '\0');
    if (length < 0 || std::fread(text.data(), 1, static_cast<std::size_t>(length), file) !=
                          static_cast<std::size_t>(length)) {
        my_MessageBox(MainWindow, MB_WARNING_STYLE, "Program Termination",
                      "Error in file handling.");
        std::fflush(nullptr);
        std::_Exit(1);  // on the worker thread: no static destructors under the main thread
    }
    std::fclose(file);
    // The viewer shows the text up to its first zero byte.
    std::fwrite(text.data(), 1, std::strlen(text.data()), out);
    std::fflush(out);
}
