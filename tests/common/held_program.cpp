/*
 * Talks with the held program through two pipes, whose far ends it names in environment variables:
 * single bytes come in on one, and one byte goes out on the other to let the conversion go on. The
 * environment has to be taken and the program started before the first wait, because waiting
 * closes this process's copy of the notify write end and leaves -1 in its place.
 */
#include "common/held_program.h"

#include <poll.h>    // poll
#include <unistd.h>  // pipe, close, read, write

const std::string kZelkHeld = std::string(ZELK_BINARY_DIR) + "/zelk_held";

HeldConversion::HeldConversion(const std::string& point, const std::string& source)
    : point(point), source(source) {
    if (pipe(notify) != 0 || pipe(release) != 0) {
        notify[0] = notify[1] = release[0] = release[1] = -1;
    }
}

HeldConversion::~HeldConversion() {
    // An end that was closed earlier holds -1 and is passed over, so no descriptor is closed
    // twice.
    for (const int fd : {notify[0], notify[1], release[0], release[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

std::vector<std::string> HeldConversion::Environment() const {
    std::vector<std::string> variables = {"ZELK_HOLD_AT=" + point, "ZELK_HOLD_SOURCE=" + source,
                                          "ZELK_HOLD_NOTIFY_FD=" + std::to_string(notify[1]),
                                          "ZELK_HOLD_RELEASE_FD=" + std::to_string(release[0])};
    if (!noted.empty()) {
        variables.push_back("ZELK_NOTE_AT=" + noted);
    }
    return variables;
}

bool HeldConversion::ReadSign(char& sign) {
    // The test's own copy of the write end would keep the pipe open past the program's end.
    if (notify[1] >= 0) {
        close(notify[1]);
        notify[1] = -1;
    }
    // The limit of 120000 ms runs for each byte anew. When the last write end closes, poll returns
    // 1 as well, but read then gives 0 bytes, so that case comes back as false without waiting out
    // the time.
    pollfd told = {notify[0], POLLIN, 0};
    return poll(&told, 1, 120000) == 1 && read(notify[0], &sign, 1) == 1;
}

bool HeldConversion::WaitUntilHeld() {
    for (char sign = 0; ReadSign(sign);) {
        if (sign != 'n') {
            return true;
        }
        ++notes;
    }
    return false;
}

bool HeldConversion::WaitForNotes(int count) {
    // Goes on from the notes already counted: with `count` 3 and one note read earlier it reads
    // two more bytes, and with three read it returns true without touching the pipe.
    for (char sign = 0; notes < count; ++notes) {
        if (!ReadSign(sign) || sign != 'n') {
            return false;
        }
    }
    return true;
}

void HeldConversion::Release() {
    if (release[1] >= 0 && write(release[1], "g", 1) != 1) {
        close(release[1]);  // the end of the pipe lets it go all the same
        release[1] = -1;
    }
}
