// The batch controls as one line of text on a terminal: the overall bar with the file in
// progress, the file bar and the abort hint, fitted to the terminal's width, redrawn in place
// and erased when the batch hides them.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int32_t
#include <cstdio>   // FILE
#include <string>

enum ProgressControl { PROGRESS_OVERALL, PROGRESS_FILE, PROGRESS_ABORT, PROGRESS_CONTROLS };

// What the batch has told the line so far.
struct ProgressState {
    int shown[PROGRESS_CONTROLS] = {0, 0, 0};
    int position[PROGRESS_CONTROLS] = {0, 0, 0};  // percent, 0 to 100
    std::string name;                             // the file in progress; empty before one
    int32_t unit = 0;                             // its place in the batch, 1-based; 0 before
    int32_t units = 0;
};

// The line for a terminal `columns` wide: at most columns - 1 characters, so that it never
// wraps. Where it is narrow the name comes first: the abort hint goes, then the file's bar,
// then the batch bar shortens, then the file's place "k/n" goes; only then is the name
// shortened, then dropped; the bars take what is left.
std::string ProgressText(const ProgressState& state, int columns);
// The most characters a line may take on a terminal `columns` wide.
std::size_t RoomOf(int columns);

class ProgressLine {
public:
    // `columns` tells the terminal's width each time the line is drawn.
    ProgressLine(std::FILE* out, int (*columns)());
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(ProgressControl control, int show);      // 1 shows, 0 hides
    void Post(ProgressControl control, int position);  // 0 to 100; bars only
    void BeginFile(const char* name, int32_t unit, int32_t units);
    // Writes whole lines on the line's stream where the line stood, then draws it again
    // below them, so that no part of the old line stays on the screen.
    void Interject(const std::string& lines);

    // The text the line shows now: empty while every control is hidden.
    std::string Text() const;

private:
    void Redraw();
    void Erase();
    std::size_t Room() const;  // for the terminal's width now

    std::FILE* out;
    int (*columns)();
    ProgressState state;
    std::string drawn;  // what the terminal's line shows from the last drawing
};
