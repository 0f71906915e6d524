// The batch controls as one line of text on a terminal: the overall bar, the file bar and
// the abort hint, redrawn in place and erased when the batch hides them.
#pragma once

#include <cstdio>  // FILE
#include <string>

enum ProgressControl { PROGRESS_OVERALL, PROGRESS_FILE, PROGRESS_ABORT, PROGRESS_CONTROLS };

class ProgressLine {
public:
    explicit ProgressLine(std::FILE* out);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(ProgressControl control, int show);      // 1 shows, 0 hides
    void Post(ProgressControl control, int position);  // 0 to 100; bars only

    // The text the line shows now: empty while every control is hidden.
    std::string Text() const;

private:
    void Redraw();

    std::FILE* out;
    int shown[PROGRESS_CONTROLS];
    int position[PROGRESS_CONTROLS];
    std::string drawn;  // what the terminal's line shows from the last drawing
};
