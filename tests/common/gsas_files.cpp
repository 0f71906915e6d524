/*
 * Turns the text of GSAS plots, point dumps and finished tables into plain values that a test can
 * compare. SplitPages cuts a source into pages; ReadPageAxes and ReadPageMarks each go through one
 * page line by line, the first for the frame and the scales of its axes, the second for the marks
 * and curves drawn. Page lines they do not recognise are passed over silently, whereas a malformed
 * line in a dump or table adds a test failure and reading goes on where it can. The last functions
 * find the directories and files of real plots, which environment variables can move.
 */
#include "common/gsas_files.h"

#include <gtest/gtest.h>

#include <algorithm>  // min, max
#include <cmath>      // pow
#include <cstdlib>    // strtod, atoi, getenv
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <utility>  // pair

namespace {

// The cells of a table row, empty ones kept.
std::vector<std::string> Cells(const std::string& row) {
    // Starting with one cell makes the count one more than the tabs: "a", tab, tab, "b" gives
    // three cells, the middle one empty, and an empty row gives one empty cell.
    std::vector<std::string> cells(1);
    for (char c : row) {
        if (c == '\t') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// The whole text as a number, blanks around it allowed.
bool ReadNumber(const std::string& text, double& value) {
    // A text of blanks alone is refused with `value` untouched; a text refused further down has
    // already overwritten it.
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) {
        return false;
    }
    const std::string core = text.substr(first, last - first + 1);
    char* end = nullptr;
    value = std::strtod(core.c_str(), &end);
    // strtod stops at the first character it cannot use, so "12.5x" ends early and is refused.
    return end == core.c_str() + core.size();
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The least-squares line through the ticks' (device, value) pairs.
AxisScale Fit(const std::vector<std::pair<double, double>>& ticks, double factor) {
    // With fewer than two ticks no line is defined: the scale keeps its defaults and only its tick
    // count is set.
    AxisScale scale;
    scale.ticks = static_cast<int>(ticks.size());
    if (ticks.size() < 2) {
        return scale;
    }
    // Ticks (100, 0) and (200, 5) with factor 1 give sd 300, sv 5, sdd 50000 and sdv 1000, so the
    // slope is 500 / 10000 = 0.05 and the offset (5 - 15) / 2 = -5. The ticks must lie at two or
    // more device positions, or the divisor is zero.
    double sd = 0, sv = 0, sdd = 0, sdv = 0;
    for (const auto& [d, v] : ticks) {
        sd += d;
        sv += v;
        sdd += d * d;
        sdv += d * v;
    }
    const double n = static_cast<double>(ticks.size());
    scale.slope = (n * sdv - sd * sv) / (n * sdd - sd * sd) * factor;
    // The slope already holds the factor, so only sv is multiplied here; the offset then comes out
    // in the same scaled unit.
    scale.offset = (sv * factor - scale.slope * sd) / n;
    return scale;
}

}  // namespace

// Splits at any white space, so runs of blanks and a carriage return at the end leave no empty
// words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

std::vector<GsasDumpPoint> ReadGsasDump(const std::string& bytes, const std::string& name) {
    std::vector<GsasDumpPoint> points;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        GsasDumpPoint p{};
        std::string rest;
        // A point line is exactly six fields: the attempt to read a seventh has to fail.
        if (!(fields >> p.index >> p.x >> p.obs >> p.calc >> p.diff >> p.code) ||
            (fields >> rest)) {
            ADD_FAILURE() << name << ": not a point line: '" << line << "'";
            continue;
        }
        points.push_back(p);
    }
    return points;
}

std::vector<std::string> SplitPages(const std::string& source) {
    std::vector<std::string> pages;
    // The colon keeps a "%%Pages:" line from matching. This first marker may stand anywhere, the
    // later ones only at the start of a line.
    std::size_t at = source.find("%%Page:");
    if (at == std::string::npos) {
        return {source};
    }
    while (at != std::string::npos) {
        const std::size_t from = source.find('\n', at);
        const std::size_t next = source.find("\n%%Page:", at);
        // The end takes in the newline before the next marker. In "%%Page: 1 1\nA\n%%Page: 2
        // 2\nB\n" the first page has from 11, next 13 and end 14, which gives "A\n". The last page
        // runs to the end of the source, with whatever follows its drawing.
        const std::size_t end = next == std::string::npos ? source.size() : next + 1;
        // A marker whose line never ends still gives a page, an empty one, so the pages keep
        // matching the markers.
        pages.push_back(from == std::string::npos || from >= end
                            ? ""
                            : source.substr(from + 1, end - from - 1));
        at = next == std::string::npos ? next : next + 1;
    }
    return pages;
}

// Follows the drawing as a small state machine: moves and lines build a path, a stroke decides
// whether it was the frame or a tick, and a number printed later is paired with the last tick. The
// frame has to be stroked before its ticks, since they are known by touching its edges.
PageAxes ReadPageAxes(const std::string& page) {
    PageAxes axes;
    std::vector<std::pair<double, double>> xTicks, yTicks;
    // A numbered label belongs to the tick stroke drawn just before it: GSAS draws each tick at
    // the bottom and the top (or left and right) edge of the frame, then its number.
    enum class Tick { NONE, X, Y } pending = Tick::NONE;
    double pendingAt = 0;
    std::vector<std::pair<double, double>> path;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        double a = 0, b = 0;
        if (w.size() == 4 && w[0] == "n" && w[3] == "m" && ReadNumber(w[1], a) &&
            ReadNumber(w[2], b)) {
            path = {{a, b}};
        } else if (w.size() == 3 && w[2] == "l" && !path.empty() && ReadNumber(w[0], a) &&
                   ReadNumber(w[1], b)) {
            path.push_back({a, b});
        } else if (line == "st") {
            // The first closed path of five points, four corners and the first again, is the
            // frame; later ones are not considered.
            if (!axes.framed && path.size() == 5 && path.front() == path.back()) {
                axes.framed = true;
                axes.left = axes.right = path[0].first;
                axes.bottom = axes.top = path[0].second;
                // The corners may come in any order and direction, so the edges are taken as
                // extremes.
                for (const auto& [x, y] : path) {
                    axes.left = std::min(axes.left, x);
                    axes.right = std::max(axes.right, x);
                    axes.bottom = std::min(axes.bottom, y);
                    axes.top = std::max(axes.top, y);
                }
            } else if (axes.framed && path.size() == 2) {
                const auto [x0, y0] = path[0];
                const auto [x1, y1] = path[1];
                // Exact comparison works because the same number in the text always parses to the
                // same double. Only the stroke's first point is tested, so a tick has to start on
                // the frame's edge. The tick at the opposite edge sets the same position again,
                // which changes nothing.
                if (x0 == x1 && (y0 == axes.bottom || y0 == axes.top)) {
                    pending = Tick::X;
                    pendingAt = x0;
                } else if (y0 == y1 && (x0 == axes.left || x0 == axes.right)) {
                    pending = Tick::Y;
                    pendingAt = y0;
                }
            }
            // Emptied after every stroke, so a line without a move before it cannot extend a
            // finished path.
            path.clear();
        } else if (line.size() > 4 && line[0] == '(' &&
                   line.compare(line.size() - 3, 3, ") s") == 0) {
            // Drops the opening bracket and the closing ") s": "(12.5) s" has 8 characters, and
            // the 4 from index 1 are "12.5".
            const std::string text = line.substr(1, line.size() - 4);
            double value = 0;
            // GSAS writes the power of ten only for the counts, beside the Y axis.
            if (text.compare(0, 5, "X10\\u") == 0) {
                axes.yPower = std::atoi(text.c_str() + 5);
            } else if (pending != Tick::NONE && ReadNumber(text, value)) {
                (pending == Tick::X ? xTicks : yTicks).push_back({pendingAt, value});
                // One tick takes one number; a text that is no number leaves the tick waiting for
                // the next.
                pending = Tick::NONE;
            }
        }
    }
    axes.x = Fit(xTicks, 1.0);
    // Scaled only after the whole page is read, since the power may be printed after the tick
    // numbers. With a power of 3, a tick labelled 5 stands for 5000.
    axes.y = Fit(yTicks, std::pow(10.0, axes.yPower));
    return axes;
}

// Works in two passes: every line is first classed by kind, then the kinds are matched as
// patterns. A line of any other kind keeps its place in the list, so it breaks a pattern it falls
// into.
PageMarks ReadPageMarks(const std::string& page) {
    struct Line {
        enum Kind { MOVE, LINE, STEP, STROKE, OTHER } kind;
        double x, y;
    };
    std::vector<Line> lines;
    std::istringstream in(page);
    for (std::string text; std::getline(in, text);) {
        const std::vector<std::string> w = Words(text);
        Line line{Line::OTHER, 0, 0};
        if (w.size() == 4 && w[0] == "n" && w[3] == "m" && ReadNumber(w[1], line.x) &&
            ReadNumber(w[2], line.y)) {
            line.kind = Line::MOVE;
        } else if (w.size() == 3 && (w[2] == "l" || w[2] == "rlineto") &&
                   ReadNumber(w[0], line.x) && ReadNumber(w[1], line.y)) {
            line.kind = w[2] == "l" ? Line::LINE : Line::STEP;
        } else if (text == "st") {
            line.kind = Line::STROKE;
        }
        lines.push_back(line);
    }
    // Whether the lines from i on have these kinds in this order; false when the list ends first.
    // The conditions below call it before they index lines[i + n], which keeps those reads in
    // range.
    const auto is = [&lines](std::size_t i, std::initializer_list<Line::Kind> kinds) {
        for (Line::Kind k : kinds) {
            if (i >= lines.size() || lines[i].kind != k) {
                return false;
            }
            ++i;
        }
        return true;
    };
    using K = Line::Kind;
    PageMarks marks;
    // Below any plausible position, so the first marker does not count as sharing its X.
    double lastX = -1e300;
    for (std::size_t i = 0; i < lines.size();) {
        const Line& a = lines[i];
        // A cross: a stroke, a second stroke across it, and the move to where they cross.
        if (is(i, {K::MOVE, K::LINE, K::STROKE, K::MOVE, K::LINE, K::STROKE, K::MOVE}) &&
            ((a.x == lines[i + 1].x && lines[i + 3].y == lines[i + 4].y) ||
             (a.y == lines[i + 1].y && lines[i + 3].x == lines[i + 4].x)) &&
            lines[i + 6].x == (a.x == lines[i + 1].x ? a.x : lines[i + 3].x)) {
            // Compared only with the marker just before, so equal positions with another marker
            // between them go unnoticed. Ticks leave lastX alone.
            marks.sharedX = marks.sharedX || lines[i + 6].x == lastX;
            lastX = lines[i + 6].x;
            ++marks.markers;
            // The move to the centre is stepped over with the cross, so it is not taken as the
            // start of a curve.
            i += 7;
        } else if (is(i, {K::MOVE, K::STEP, K::STROKE, K::MOVE})) {  // a dot
            marks.sharedX = marks.sharedX || a.x == lastX;
            lastX = a.x;
            ++marks.markers;
            i += 4;
        } else if (is(i, {K::MOVE, K::LINE, K::STROKE, K::MOVE}) && a.x == lines[i + 1].x &&
                   lines[i + 3].x == a.x && std::min(a.y, lines[i + 1].y) < lines[i + 3].y &&
                   lines[i + 3].y < std::max(a.y, lines[i + 1].y)) {  // a reflection tick
            // A vertical stroke followed by a move to a point strictly between its ends: from y 10
            // to y 20, a move to y 15 at the same X counts, one to y 20 does not.
            ++marks.ticks;
            i += 4;
        } else if (a.kind == K::MOVE) {
            std::size_t end = i + 1;
            bool shared = false;
            while (end < lines.size() && lines[end].kind == K::LINE) {
                shared = shared || lines[end].x == lines[end - 1].x;
                ++end;
            }
            // end - i counts the points, the move included. Six or more are needed, which leaves
            // out the frame with its five, and the run must end in a stroke. A vertical step sets
            // sharedX only for a run that is kept.
            if (end - i >= 6 && end < lines.size() && lines[end].kind == K::STROKE) {
                marks.polylines.push_back(static_cast<int>(end - i));
                marks.sharedX = marks.sharedX || shared;
            }
            // Goes on at the line that ended the run, kept or not; it is always past i, so the
            // loop advances.
            i = end;
        } else {
            ++i;
        }
    }
    return marks;
}

// Each header cell after the first becomes a column, and each row adds its X once and a point to
// every column whose cell holds a number. A column may therefore have fewer points than there are
// rows.
Table ReadXyyyTable(const std::string& bytes, const std::string& name) {
    Table table;
    const std::size_t end = bytes.size();
    // Needed by the loop below too: with CR LF at the very end, its find always succeeds.
    if (end < 2 || bytes.compare(end - 2, 2, "\r\n") != 0) {
        ADD_FAILURE() << name << ": empty, or its last line does not end with CR LF";
        return table;
    }
    std::vector<std::string> lines;
    for (std::size_t from = 0, at; from < end; from = at + 2) {
        at = bytes.find("\r\n", from);
        lines.push_back(bytes.substr(from, at - from));
    }
    const std::vector<std::string> header = Cells(lines[0]);
    if (TrimRight(header[0]) != "(X)") {
        ADD_FAILURE() << name << ": the header starts '" << header[0] << "', not '(X)'";
    }
    for (std::size_t i = 1; i < header.size(); ++i) {
        table.columns.push_back({TrimRight(header[i]), {}});
    }
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const std::vector<std::string> cells = Cells(lines[r]);
        double x = 0;
        // Rows were cut at CR LF, so a CR or LF still inside one is a stray line end. The cell
        // count has to equal the header's, which keeps columns[k - 1] below in range.
        if (lines[r].find_first_of("\r\n") != std::string::npos || cells.size() != header.size() ||
            !ReadNumber(cells[0], x)) {
            ADD_FAILURE() << name << " line " << r + 1 << ": '" << lines[r] << "' is not a row of "
                          << header.size() << " cells with its X";
            continue;
        }
        table.rowX.push_back(x);
        for (std::size_t k = 1; k < cells.size(); ++k) {
            double y = 0;
            // An empty cell means that this curve has no point at this X, and is no failure.
            if (cells[k].empty()) {
                continue;
            }
            if (!ReadNumber(cells[k], y)) {
                ADD_FAILURE() << name << " line " << r + 1 << ": cell '" << cells[k]
                              << "' is not a number";
                continue;
            }
            table.columns[k - 1].points.push_back({x, y});
        }
    }
    return table;
}

// A variable set to an empty text counts as not set.
std::string GsasRealDirectory() {
    const char* set = std::getenv("ZELK_GSAS_REAL");
    return set != nullptr && *set != 0 ? std::string(set)
                                       : std::string(ZELK_SOURCE_DIR) + "/../shared/gsas-real";
}

std::string GsasRealSecondDirectory() {
    const char* set = std::getenv("ZELK_GSAS_REAL_2");
    if (set != nullptr && *set != 0) {
        return set;
    }
    // The default is a sibling of the first directory, wherever that was moved to. "/data/real/"
    // has no file name, so its parent "/data/real" is taken first; the parent of that, "/data",
    // then gives "/data/gsas-real-2".
    std::filesystem::path first(GsasRealDirectory());
    if (!first.has_filename()) {
        first = first.parent_path();  // the name given with a separator at its end
    }
    return (first.parent_path() / "gsas-real-2").string();
}

std::vector<std::string> GsasRealPlots() {
    std::vector<std::string> plots;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(GsasRealDirectory(), error)) {
        const std::string ext = entry.path().extension().string();
        // Matches upper case only, so a ".ps" file beside the plots is left out.
        if (ext == ".PS" || ext == ".EPS") {
            plots.push_back(entry.path().string());
        }
    }
    // The directory is listed in no specified order; sorting makes it the same on every run.
    std::sort(plots.begin(), plots.end());
    return plots;
}
