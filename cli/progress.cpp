// Drawing of the batch controls with carriage returns only, so any terminal shows them.
#include "cli/progress.h"

namespace {

constexpr int kBarCells = 20;  // each cell stands for 5 %

std::string Bar(const char* label, int percent) {
    const int filled = percent * kBarCells / 100;
    std::string text = label;
    text += " [";
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(kBarCells - filled), '.');
    text += "] ";
    const std::string number = std::to_string(percent);
    text.append(3 - number.size(), ' ');
    return text + number + "%";
}

int Clamp(int percent) {
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* out) : out(out), shown{0, 0, 0}, position{0, 0, 0} {}

void ProgressLine::Show(ProgressControl control, int show) {
    shown[control] = show != 0;
    Redraw();
}

void ProgressLine::Post(ProgressControl control, int percent) {
    position[control] = Clamp(percent);
    if (shown[control]) {
        Redraw();
    }
}

std::string ProgressLine::Text() const {
    std::string text;
    if (shown[PROGRESS_OVERALL]) {
        text = Bar("batch", position[PROGRESS_OVERALL]);
    }
    if (shown[PROGRESS_FILE]) {
        text += (text.empty() ? "" : "  ") + Bar("file", position[PROGRESS_FILE]);
    }
    if (shown[PROGRESS_ABORT] && !text.empty()) {
        text += "  Ctrl-C aborts";
    }
    return text;
}

void ProgressLine::Redraw() {
    const std::string text = Text();
    if (text == drawn) {
        return;  // a repeated position: nothing to change on the terminal
    }
    // Blanks over what a longer earlier drawing left; an empty text erases the line and
    // leaves the cursor at its start for whatever is printed next.
    std::string line = "\r" + text;
    if (drawn.size() > text.size()) {
        line.append(drawn.size() - text.size(), ' ');
        line += "\r" + text;
    }
    std::fputs(line.c_str(), out);
    std::fflush(out);
    drawn = text;
}
