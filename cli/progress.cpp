// Drawing of the batch controls with carriage returns and blanks only, so any terminal
// shows them.
#include "cli/progress.h"

#include <algorithm>  // min, max

namespace {

constexpr int kBarCells = 20;       // each cell stands for 5 %
constexpr int kFewestCells = 10;    // below this a bar gives way to nothing but the name
constexpr int kNarrowestCells = 4;  // the batch bar's cells before the name is cut
constexpr std::size_t kShortestName = 8;
const char kSeparator[] = "  ";
const char kAbortHint[] = "Ctrl-C aborts";
const char kElision[] = "...";

std::string Bar(const std::string& label, int percent, int cells) {
    const int filled = percent * cells / 100;
    std::string text = label;
    text += " [";
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(cells - filled), '.');
    text += "] ";
    const std::string number = std::to_string(percent);
    text.append(3 - number.size(), ' ');
    return text + number + "%";
}

int Clamp(int percent) {
    return percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

// The name cut to `room` characters, its start and its end kept around an elision.
std::string Shortened(const std::string& name, std::size_t room) {
    if (name.size() <= room) {
        return name;
    }
    const std::size_t kept = room - (sizeof kElision - 1);
    const std::size_t head = kept / 2;
    return name.substr(0, head) + kElision + name.substr(name.size() - (kept - head));
}

// Which of the parts that may give way a drawing keeps.
struct Parts {
    bool count;
    bool hint;
    bool fileBar;
    std::string name;  // empty: none
};

std::string Compose(const ProgressState& state, const Parts& parts, int cells) {
    std::string text;
    if (state.shown[PROGRESS_OVERALL]) {
        std::string label = "batch";
        if (parts.count && state.units > 0) {
            label += " " + std::to_string(state.unit) + "/" + std::to_string(state.units);
        }
        if (!parts.name.empty()) {
            label += " " + parts.name;
        }
        text = Bar(label, state.position[PROGRESS_OVERALL], cells);
    }
    if (state.shown[PROGRESS_FILE] && parts.fileBar) {
        text +=
            (text.empty() ? "" : kSeparator) + Bar("file", state.position[PROGRESS_FILE], cells);
    }
    if (parts.hint && state.shown[PROGRESS_ABORT] && !text.empty()) {
        text += kSeparator;
        text += kAbortHint;
    }
    return text;
}

}  // namespace

std::size_t RoomOf(int columns) {
    return static_cast<std::size_t>(std::max(columns - 1, 0));
}

// The number of bars a drawing of these parts shows.
std::size_t BarsOf(const ProgressState& state, const Parts& parts) {
    return (state.shown[PROGRESS_OVERALL] ? 1u : 0u) +
           (state.shown[PROGRESS_FILE] && parts.fileBar ? 1u : 0u);
}

std::string ProgressText(const ProgressState& state, int columns) {
    const std::size_t room = RoomOf(columns);
    const std::string& name = state.shown[PROGRESS_OVERALL] ? state.name : std::string();
    // The file's bar may give way only to the batch bar, which then stays to carry the name.
    const bool fileBarMayGo = state.shown[PROGRESS_OVERALL] != 0;

    // The name comes first: the hint gives way, then the file's bar, then the batch bar's
    // cells, then the file's place, and only then is the name cut, its start and its end kept.
    struct Step {
        Parts parts;
        int fewestCells;
    };
    const Step steps[] = {
        {{true, true, true, name}, kFewestCells},
        {{true, false, true, name}, kFewestCells},
        {{true, false, !fileBarMayGo, name}, kFewestCells},
        {{true, false, !fileBarMayGo, name}, kNarrowestCells},
        {{false, false, !fileBarMayGo, name}, kNarrowestCells},
    };
    const Step* chosen = nullptr;
    for (const Step& step : steps) {
        const std::size_t least = BarsOf(state, step.parts) * step.fewestCells;
        if (Compose(state, step.parts, 0).size() + least <= room) {
            chosen = &step;
            break;
        }
    }
    Parts parts = chosen != nullptr ? chosen->parts : steps[4].parts;
    if (chosen == nullptr) {
        const std::size_t least = BarsOf(state, parts) * kNarrowestCells;
        Parts unnamed = parts;
        unnamed.name.clear();
        const std::size_t fixed = Compose(state, unnamed, 0).size() + least;
        const std::size_t left = room > fixed + 1 ? room - fixed - 1 : 0;
        parts.name = !name.empty() && left >= kShortestName ? Shortened(name, left) : "";
    }

    // The bars share what is left, up to their full length; a line too narrow for bars of
    // even one cell is cut at the edge.
    const std::size_t bars = BarsOf(state, parts);
    const std::size_t fixed = Compose(state, parts, 0).size();
    const std::size_t spare = room > fixed ? room - fixed : 0;
    const int cells = bars == 0 ? 0 : std::min<int>(kBarCells, static_cast<int>(spare / bars));
    std::string text = Compose(state, parts, cells);
    if (text.size() > room) {
        text.resize(room);
    }
    return text;
}

ProgressLine::ProgressLine(std::FILE* out, int (*columns)()) : out(out), columns(columns) {}

void ProgressLine::Show(ProgressControl control, int show) {
    state.shown[control] = show != 0;
    Redraw();
}

void ProgressLine::Post(ProgressControl control, int percent) {
    state.position[control] = Clamp(percent);
    if (state.shown[control]) {
        Redraw();
    }
}

void ProgressLine::BeginFile(const char* name, int32_t unit, int32_t units) {
    state.name = name != nullptr ? name : "";
    state.unit = unit;
    state.units = units;
    Redraw();
}

void ProgressLine::Interject(const std::string& lines) {
    Erase();
    std::fputs(lines.c_str(), out);
    Redraw();
    std::fflush(out);
}

std::size_t ProgressLine::Room() const {
    return RoomOf(columns());
}

std::string ProgressLine::Text() const {
    return ProgressText(state, columns());
}

void ProgressLine::Redraw() {
    const std::string text = Text();
    if (text == drawn) {
        return;  // a repeated position: nothing to change on the terminal
    }
    // Blanks over what a longer earlier drawing left, no further than the edge of a terminal
    // that has narrowed since; an empty text erases the line and leaves the cursor at its
    // start for whatever is printed next.
    const std::size_t reach = std::min(drawn.size(), Room());
    std::string line = "\r" + text;
    if (reach > text.size()) {
        line.append(reach - text.size(), ' ');
        line += "\r" + text;
    }
    std::fputs(line.c_str(), out);
    std::fflush(out);
    drawn = text;
}

void ProgressLine::Erase() {
    if (drawn.empty()) {
        return;
    }
    const std::size_t reach = std::min(drawn.size(), Room());
    std::fputs(("\r" + std::string(reach, ' ') + "\r").c_str(), out);
    drawn.clear();
}
