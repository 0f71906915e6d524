// my_FatalError and my_MessageBox: bounded formatting, then the platform shows the text.
#include "support/messages.h"

#include <atomic>
#include <cstdarg>  // va_list
#include <cstdio>   // vsnprintf
#include <cstring>  // memcpy

#include "support/message_text.h"

namespace {

constexpr int kFatalBytes = 1000;     // the formatted text, the ending and the zero
constexpr int kMessageBytes = 10000;  // the formatted text and the zero
constexpr char kFatalEnding[] = "\nProgram Terminates.";

// Formats into `size` bytes at most; a longer text is cut, an encoding error leaves it empty.
void FormatInto(char* text, int size, const char* format, va_list args) {
    if (std::vsnprintf(text, static_cast<std::size_t>(size), format, args) < 0) {
        text[0] = '\0';
    }
}

}  // namespace

namespace {
std::atomic<void (*)()> fatalCleanup{nullptr};
}

void SetFatalCleanup(void (*cleanup)()) {
    fatalCleanup.store(cleanup);
}

void RunFatalCleanup() {
    if (void (*cleanup)() = fatalCleanup.exchange(nullptr)) {
        cleanup();
    }
}

void my_FatalError(const char* format, ...) {
    char text[kFatalBytes];
    // The ending always fits behind the formatted part.
    const int room = kFatalBytes - static_cast<int>(sizeof kFatalEnding) + 1;
    va_list args;
    va_start(args, format);
    FormatInto(text, room, format, args);
    va_end(args);
    const std::size_t used = std::strlen(text);
    std::memcpy(text + used, kFatalEnding, sizeof kFatalEnding);
    RunFatalCleanup();
    ShowFatalText(text);
}

int my_MessageBox(WindowHandle owner, unsigned style, const char* caption, const char* format,
                  ...) {
    char text[kMessageBytes];
    va_list args;
    va_start(args, format);
    FormatInto(text, kMessageBytes, format, args);
    va_end(args);
    return ShowMessageText(owner, style, caption, text);
}
