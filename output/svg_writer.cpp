// The SVG picture of an output table, drawn from the table's own text and its plot's words.
#include "output/svg_writer.h"

#include <algorithm>  // max, min
#include <cerrno>
#include <cfloat>   // DBL_MAX, DBL_MIN
#include <cmath>    // floor, ceil, log10, pow, llround, isfinite
#include <cstdint>  // int64_t
#include <cstring>  // strerror
#include <vector>

#include "curves/curve_store.h"  // the CAT_ ids
#include "output/table_reader.h"
#include "support/files.h"  // my_ReplaceFailureText
#include "support/paths.h"  // GetFileNamePart
#include "support/text_stream.h"

namespace {

// How a category is drawn: GSAS's crosses, lines and tick rows, and the numbered marks.
enum Form { FORM_CROSSES, FORM_LINE, FORM_TICKS, FORM_MARKS };

struct Style {
    Form form;
    const char* colour;
    const char* dash;  // a stroke-dasharray, or null
};

Style StyleOf(int32_t category, int32_t index) {
    switch (category) {
        case CAT_EXP:
            return {FORM_CROSSES, "#d62728", nullptr};
        case CAT_THE:
            return {FORM_LINE, "#2ca02c", nullptr};
        case CAT_DIF:
            return {FORM_LINE, "#1f77b4", nullptr};
        case CAT_REF:
            return {FORM_TICKS, PhaseColour(index), nullptr};
        case CAT_AUX:
            return {FORM_MARKS, "#ff7f0e", nullptr};
        case CAT_PLOT:
            return {FORM_CROSSES, "#7f7f7f", nullptr};
        case CAT_ZLINE:
            return {FORM_LINE, "#17becf", "8 4"};  // dashed, as GSAS draws it
        default:
            return {FORM_LINE, "#000000", nullptr};  // a column of no category of this program
    }
}

// Sizes in pixels, as tenths: a cross's arm from its centre, half a reflection tick, a numbered
// mark down from the top of the frame.
constexpr int64_t kCrossArm = 30;
constexpr int64_t kTickHalf = 60;
constexpr int64_t kMarkLength = 80;
constexpr double kStrokeWidth = 1.2;
// A Y axis number's baseline lies this far (tenths) below its tick, which centres it there.
constexpr int64_t kLabelDrop = 40;
constexpr int64_t kPhaseNameDrop = 35;  // the same for a phase's name, in its smaller font
// The title lines: the first line's baseline, when there are as many as fit, and the step
// between them; the Y axis's name, upwards, centred on this x.
constexpr double kTitleStep = 18.0;
constexpr double kTitleFirstBaseline = kSvgPlotTop - 10.0 - kTitleStep * (kSvgTitleLines - 1);
constexpr double kYNameX = 24.0;

// Curves of at most this many points are kept in memory from the first reading; each longer
// one is read from the table again when it is drawn.
constexpr int32_t kHeldPoints = 64;
// A category of more columns than this is one entry of the legend.
constexpr std::size_t kLegendColumns = 4;
constexpr double kLegendLeft = kSvgPlotRight + 20.0;
constexpr double kLegendStep = 20.0;  // between entries

// One curve of the table: where its X and Y stand in a row, and what it holds.
struct Column {
    HeaderColumn header;
    int32_t points = 0;
    double firstY = 0;           // the Y of its first point: a tick row's height
    std::vector<RowPoint> held;  // its points, when it has no more than kHeldPoints
};

// The extent of the values that set an axis; low > high while there is none.
struct Extent {
    double low = 1.0;
    double high = 0.0;
    void Take(double v) {
        if (low > high) {
            low = high = v;
        } else if (v < low) {
            low = v;
        } else if (v > high) {
            high = v;
        }
    }
};

// What the first reading of the table finds.
struct Survey {
    char separator = '\t';
    std::vector<Column> columns;
    Extent x, y;
};

// Opens the table and reads its header: 0 when it cannot be opened.
int OpenTable(TableRows& rows, Survey& s) {
    std::vector<HeaderColumn> header;
    if (!rows.ReadHeader(s.separator, header)) {
        return 0;
    }
    s.columns.clear();
    for (HeaderColumn& c : header) {
        s.columns.push_back({std::move(c), 0, 0, {}});
    }
    return 1;
}

int SurveyTable(const char* tablePath, Survey& s) {
    TableRows rows(tablePath);
    if (!OpenTable(rows, s)) {
        return 0;
    }
    while (rows.Next()) {
        for (Column& c : s.columns) {
            RowPoint p;
            if (!rows.PointOf(c.header, p)) {
                continue;
            }
            ++c.points;
            if (c.points == 1) {
                c.firstY = p.y;
            }
            if (c.points <= kHeldPoints) {
                c.held.push_back(p);
            } else {
                c.held.clear();
            }
            s.x.Take(p.x);
            if (c.header.category != CAT_AUX) {
                s.y.Take(p.y);  // a numbered mark's Y is its number
            }
        }
    }
    return 1;
}

// Text for XML: markup characters as references, controls as "?", and a byte that is no part
// of a UTF-8 character read as Latin-1, the code page most GSAS file names come from.
std::string EscapeXml(const std::string& text) {
    std::string out;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            if (c == '&') {
                out += "&amp;";
            } else if (c == '<') {
                out += "&lt;";
            } else if (c == '>') {
                out += "&gt;";
            } else if (c == '"') {
                out += "&quot;";
            } else {
                out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The continuation bytes a lead byte needs, and the range of the first of them (which
        // keeps out overlong forms, surrogates and values past U+10FFFF).
        std::size_t more = 0;
        unsigned char lowest = 0x80, highest = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            lowest = c == 0xe0 ? 0xa0 : 0x80;
            highest = c == 0xed ? 0x9f : 0xbf;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            lowest = c == 0xf0 ? 0x90 : 0x80;
            highest = c == 0xf4 ? 0x8f : 0xbf;
        }
        bool whole = more > 0 && i + more < n && b[i + 1] >= lowest && b[i + 1] <= highest;
        for (std::size_t k = 2; whole && k <= more; ++k) {
            whole = b[i + k] >= 0x80 && b[i + k] <= 0xbf;
        }
        if (whole) {
            out.append(text, i, more + 1);
            i += more + 1;
        } else {
            out += "&#" + std::to_string(c) + ";";
            ++i;
        }
    }
    return out;
}

// Data to pixels, in tenths of a pixel: the precision every coordinate is written with.
struct Scale {
    SvgAxis x, y;
    int64_t X(double v) const {
        return std::llround((kSvgPlotLeft + Share(x, v) * (kSvgPlotRight - kSvgPlotLeft)) * 10.0);
    }
    int64_t Y(double v) const {
        return std::llround((kSvgPlotBottom - Share(y, v) * (kSvgPlotBottom - kSvgPlotTop)) * 10.0);
    }
    // Where v lies from the axis's low end to its high end, from the halves of the values, so
    // that an axis spanning more than the largest double still gives a finite share.
    static double Share(const SvgAxis& axis, double v) {
        return (v / 2.0 - axis.Low() / 2.0) / (axis.High() / 2.0 - axis.Low() / 2.0);
    }
};

// A coordinate in tenths of a pixel, as its pixels.
void Put(TextStream& out, int64_t tenths) {
    out << static_cast<double>(tenths) / 10.0;
}

void PutPair(TextStream& out, int64_t x, int64_t y) {
    Put(out, x);
    out << " ";
    Put(out, y);
}

void OpenPath(TextStream& out, const Style& style) {
    out << "<path fill=\"none\" stroke=\"" << style.colour << "\" stroke-width=\"" << kStrokeWidth
        << "\"";
    if (style.dash != nullptr) {
        out << " stroke-dasharray=\"" << style.dash << "\"";
    }
    out << " d=\"";
}

// The strokes of one mark of a form at (x, y), tenths of a pixel: a cross of two arms, a
// vertical tick through the point, or a numbered mark hanging from the frame at x (its Y is
// its number).
void PutMark(TextStream& out, Form form, int64_t x, int64_t y) {
    out << "M";
    switch (form) {
        case FORM_CROSSES:
            PutPair(out, x - kCrossArm, y);
            out << "h";
            Put(out, 2 * kCrossArm);
            out << "m";
            PutPair(out, -kCrossArm, -kCrossArm);
            out << "v";
            Put(out, 2 * kCrossArm);
            break;
        case FORM_TICKS:
            PutPair(out, x, y - kTickHalf);
            out << "v";
            Put(out, 2 * kTickHalf);
            break;
        default:
            PutPair(out, x, static_cast<int64_t>(10 * kSvgPlotTop));
            out << "v";
            Put(out, kMarkLength);
            break;
    }
}

// The path of one curve, written as its points come. A line keeps, within each column of a
// tenth of a pixel, its first and last points and the lowest and highest between them, which
// draw that column as all its points would; a mark is drawn only where no mark of the curve
// already covers the pixel.
class CurvePath {
public:
    CurvePath(TextStream& out, const Scale& scale, const Style& style)
        : out(out),
          scale(scale),
          style(style),
          covered(static_cast<std::size_t>(kSvgWidth) * kSvgHeight, false) {}

    void Add(const RowPoint& p) {
        const int64_t x = scale.X(p.x);
        const int64_t y = scale.Y(p.y);
        if (style.form == FORM_LINE) {
            AddToLine(x, y);
        } else if (Uncovered(x, style.form == FORM_MARKS ? 0 : y)) {  // marks: one per column
            Mark(x, y);
        }
    }

    void Finish() {
        FlushColumn();
        if (written) {
            out << "\"/>\n";
        }
    }

private:
    void AddToLine(int64_t x, int64_t y) {
        if (!inColumn || x != column) {
            FlushColumn();
            inColumn = true;
            column = x;
            first = last = low = high = y;
            lowAt = highAt = seen = 0;
            return;
        }
        ++seen;
        last = y;
        if (y < low) {
            low = y;
            lowAt = seen;
        }
        if (y > high) {
            high = y;
            highAt = seen;
        }
    }

    void FlushColumn() {
        if (!inColumn) {
            return;
        }
        inColumn = false;
        Vertex(column, first);
        Vertex(column, lowAt < highAt ? low : high);
        Vertex(column, lowAt < highAt ? high : low);
        Vertex(column, last);
    }

    void Vertex(int64_t x, int64_t y) {
        if (written && x == lastX && y == lastY) {
            return;
        }
        Begin();
        out << (vertices == 0 ? "M" : " ");
        PutPair(out, x, y);
        ++vertices;
        lastX = x;
        lastY = y;
    }

    int Uncovered(int64_t x, int64_t y) {
        const int64_t px = x / 10, py = y / 10;
        if (px < 0 || py < 0 || px >= kSvgWidth || py >= kSvgHeight) {
            return 1;
        }
        const std::size_t cell = static_cast<std::size_t>(py * kSvgWidth + px);
        if (covered[cell]) {
            return 0;
        }
        covered[cell] = true;
        return 1;
    }

    void Mark(int64_t x, int64_t y) {
        Begin();
        PutMark(out, style.form, x, y);
    }

    void Begin() {
        if (!written) {
            OpenPath(out, style);
            written = true;
        }
    }

    TextStream& out;
    const Scale& scale;
    Style style;
    std::vector<bool> covered;  // a bit per pixel of the picture
    bool written = false;
    int64_t vertices = 0;
    int64_t lastX = 0, lastY = 0;
    bool inColumn = false;
    int64_t column = 0, first = 0, last = 0, low = 0, high = 0;
    int64_t lowAt = 0, highAt = 0, seen = 0;
};

// Calls visit(point) for every point of a column: from memory when it is held, else from the
// table read again. 0 when the table cannot be read again.
template <typename Visit>
int ForEachPoint(const char* tablePath, const Survey& s, const Column& c, Visit visit) {
    if (c.points <= kHeldPoints) {
        for (const RowPoint& p : c.held) {
            visit(p);
        }
        return 1;
    }
    TableRows rows(tablePath);
    Survey again;
    if (!OpenTable(rows, again) || again.separator != s.separator) {
        return 0;
    }
    RowPoint p;
    while (rows.Next()) {
        if (rows.PointOf(c.header, p)) {
            visit(p);
        }
    }
    return 1;
}

// The values an axis is numbered at: the plot's own numbered ticks where two or more of them lie
// within the axis, else the axis's whole steps.
std::vector<double> TickValues(const SvgAxis& axis, const AxisDescription* plotAxis) {
    std::vector<double> ticks;
    if (plotAxis != nullptr) {
        for (const double v : plotAxis->ticks) {
            if (v >= axis.Low() && v <= axis.High()) {
                ticks.push_back(v);
            }
        }
    }
    if (ticks.size() < 2) {
        ticks.clear();
        for (int64_t k = axis.first; k <= axis.last; ++k) {
            ticks.push_back(static_cast<double>(k) * axis.step);
        }
    }
    return ticks;
}

// The frame and the numbered ticks of both axes.
void DrawAxes(TextStream& out, const Scale& scale, const std::vector<double>& xTicks,
              const std::vector<double>& yTicks) {
    out << "<path fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" d=\"M" << kSvgPlotLeft << " "
        << kSvgPlotTop << "H" << kSvgPlotRight << "V" << kSvgPlotBottom << "H" << kSvgPlotLeft
        << "Z";
    for (const double v : xTicks) {
        out << "M";
        PutPair(out, scale.X(v), static_cast<int64_t>(10 * kSvgPlotBottom));
        out << "v5";
    }
    for (const double v : yTicks) {
        out << "M";
        PutPair(out, static_cast<int64_t>(10 * kSvgPlotLeft), scale.Y(v));
        out << "h-5";
    }
    out << "\"/>\n<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n";
    for (const double v : xTicks) {
        out << "<text text-anchor=\"middle\" x=\"";
        Put(out, scale.X(v));
        out << "\" y=\"" << kSvgPlotBottom + 19.0 << "\">" << v << "</text>\n";
    }
    for (const double v : yTicks) {
        out << "<text text-anchor=\"end\" x=\"" << kSvgPlotLeft - 8.0 << "\" y=\"";
        Put(out, scale.Y(v) + kLabelDrop);
        out << "\">" << v << "</text>\n";
    }
    out << "</g>\n";
}

// The source's name (and page) above the frame, when the plot gives no title lines of its own;
// beside them, in the corner, when it does.
void DrawTitle(TextStream& out, const std::string& title, bool besideTitleLines) {
    if (besideTitleLines) {
        out << "<text font-family=\"sans-serif\" font-size=\"12\" fill=\"#555555\" "
               "text-anchor=\"end\" x=\""
            << kSvgWidth - 12.0 << "\" y=\"" << kTitleFirstBaseline << "\">";
    } else {
        out << "<text font-family=\"sans-serif\" font-size=\"16\" fill=\"#000000\" "
               "text-anchor=\"middle\" x=\""
            << (kSvgPlotLeft + kSvgPlotRight) / 2.0 << "\" y=\"" << kSvgPlotTop - 16.0 << "\">";
    }
    out << title.c_str() << "</text>\n";
}

// The plot's title lines above the frame, the last just over it, with their blanks, as GSAS
// lays them out in a font of one width; the X axis's name under the frame's numbers and the Y
// axis's upwards beside them.
void DrawPlotWords(TextStream& out, const PlotDescription& d) {
    const std::size_t lines = std::min(d.titles.size(), static_cast<std::size_t>(kSvgTitleLines));
    out << "<g font-family=\"monospace\" font-size=\"14\" fill=\"#000000\">\n";
    for (std::size_t i = 0; i < lines; ++i) {
        const double y = kSvgPlotTop - 10.0 - kTitleStep * static_cast<double>(lines - 1 - i);
        out << "<text xml:space=\"preserve\" x=\"" << kSvgPlotLeft << "\" y=\"" << y << "\">"
            << EscapeXml(d.titles[i].text).c_str() << "</text>\n";
    }
    out << "</g>\n<g font-family=\"sans-serif\" font-size=\"14\" fill=\"#000000\" "
           "text-anchor=\"middle\">\n";
    if (d.x.named) {
        out << "<text x=\"" << (kSvgPlotLeft + kSvgPlotRight) / 2.0 << "\" y=\""
            << kSvgPlotBottom + 40.0 << "\">" << EscapeXml(d.x.title.text).c_str() << "</text>\n";
    }
    if (d.y.named) {
        const double middle = (kSvgPlotTop + kSvgPlotBottom) / 2.0;
        out << "<text transform=\"rotate(-90 " << kYNameX << " " << middle << ")\" x=\"" << kYNameX
            << "\" y=\"" << middle << "\">" << EscapeXml(d.y.title.text).c_str() << "</text>\n";
    }
    out << "</g>\n";
}

// Where an X lies across the frame, in tenths of a pixel; the frame's edge for an X beyond it.
int64_t XWithinFrame(const Scale& scale, double v) {
    if (!(v > scale.x.Low())) {
        return static_cast<int64_t>(10 * kSvgPlotLeft);
    }
    if (!(v < scale.x.High())) {
        return static_cast<int64_t>(10 * kSvgPlotRight);
    }
    return scale.X(v);
}

// Each range GSAS drew larger, as a band behind the curves from its start to the next range's
// (or the frame's end) with its factor at its foot: "×2", "×2 divided back" where the table
// holds the values divided back.
void DrawScaleRanges(TextStream& out, const Scale& scale, const PlotDescription& d) {
    const std::vector<StatedRange>& ranges = d.scaleRanges;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const int64_t left = XWithinFrame(scale, ranges[k].from);
        const int64_t right = k + 1 < ranges.size() ? XWithinFrame(scale, ranges[k + 1].from)
                                                    : static_cast<int64_t>(10 * kSvgPlotRight);
        if (std::isnan(ranges[k].from) || right <= left) {
            continue;
        }
        out << "<rect fill=\"" << (k % 2 == 0 ? "#f2f2f2" : "#e6e6e6") << "\" x=\"";
        Put(out, left);
        out << "\" y=\"" << kSvgPlotTop << "\" width=\"";
        Put(out, right - left);
        out << "\" height=\"" << kSvgPlotBottom - kSvgPlotTop << "\"/>\n"
            << "<text font-family=\"sans-serif\" font-size=\"12\" fill=\"#444444\" x=\"";
        Put(out, left + 40);
        out << "\" y=\"" << kSvgPlotBottom - 6.0 << "\">\xc3\x97" << ranges[k].factor
            << (d.dividedBack ? " divided back" : "") << "</text>\n";
    }
}

// Each phase's name beside its row of ticks, right of the frame, in the row's colour.
void DrawPhaseNames(TextStream& out, const std::vector<Column>& columns, const Scale& scale) {
    for (const Column& c : columns) {
        if (c.header.category != CAT_REF || c.points == 0) {
            continue;
        }
        // Small enough that the names of rows a tick apart stay apart.
        out << "<text font-family=\"sans-serif\" font-size=\"10\" fill=\""
            << StyleOf(c.header.category, c.header.index).colour << "\" x=\"" << kSvgPlotRight + 6.0
            << "\" y=\"";
        Put(out, scale.Y(c.firstY) + kPhaseNameDrop);
        out << "\">Phase " << std::to_string(static_cast<int64_t>(c.header.index) + 1).c_str()
            << "</text>\n";
    }
}

// The numbers of a curve of numbered marks, under the marks.
int DrawMarkNumbers(TextStream& out, const char* tablePath, const Survey& s, const Column& c,
                    const Scale& scale) {
    out << "<g font-family=\"sans-serif\" font-size=\"10\" text-anchor=\"middle\" fill=\""
        << StyleOf(c.header.category, c.header.index).colour << "\">\n";
    const int read = ForEachPoint(tablePath, s, c, [&](const RowPoint& p) {
        out << "<text x=\"";
        Put(out, scale.X(p.x));
        out << "\" y=\"" << kSvgPlotTop + 19.0 << "\">" << EscapeXml(p.yText).c_str()
            << "</text>\n";
    });
    out << "</g>\n";
    return read;
}

// One entry of the legend: a sample of the curve's drawing and its name.
void DrawLegendEntry(TextStream& out, const Style& style, const std::string& name, double y) {
    const int64_t x = static_cast<int64_t>(10 * kLegendLeft), yTenths = std::llround(10 * y);
    OpenPath(out, style);
    if (style.form == FORM_LINE) {
        out << "M";
        PutPair(out, x, yTenths);
        out << "h20";
    } else {
        PutMark(out, style.form == FORM_MARKS ? FORM_TICKS : style.form, x + 100, yTenths);
    }
    out << "\"/>\n<text font-family=\"sans-serif\" font-size=\"12\" x=\"" << kLegendLeft + 28.0
        << "\" y=\"" << y + 4.0 << "\">" << EscapeXml(name).c_str() << "</text>\n";
}

// The legend: every column by its name, a category of many columns as one entry.
void DrawLegend(TextStream& out, const std::vector<Column>& columns) {
    double y = kSvgPlotTop + 10.0;
    for (std::size_t k = 0; k < columns.size();) {
        std::size_t end = k + 1;
        while (end < columns.size() && columns[end].header.category == columns[k].header.category &&
               columns[k].header.category != CAT_END) {
            ++end;
        }
        const Column& c = columns[k];
        const Style style = StyleOf(c.header.category, c.header.index);
        if (end - k > kLegendColumns) {
            DrawLegendEntry(out, style, c.header.name + " - " + columns[end - 1].header.name, y);
            y += kLegendStep;
        } else {
            for (std::size_t i = k; i < end; ++i) {
                DrawLegendEntry(out, StyleOf(columns[i].header.category, columns[i].header.index),
                                columns[i].header.name, y);
                y += kLegendStep;
            }
        }
        k = end;
    }
}

// The whole picture into an open stream; 0 when the table could not be read again.
int WritePicture(TextStream& out, const char* tablePath, const Survey& s, const std::string& title,
                 const PlotDescription* d) {
    const Scale scale{ChooseSvgAxis(s.x.low, s.x.high), ChooseSvgAxis(s.y.low, s.y.high)};
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSvgWidth << "\" height=\""
        << kSvgHeight << "\" viewBox=\"0 0 " << kSvgWidth << " " << kSvgHeight << "\">\n"
        << "<title>" << title.c_str() << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    if (d != nullptr) {
        DrawScaleRanges(out, scale, *d);
    }
    DrawAxes(out, scale, TickValues(scale.x, d != nullptr ? &d->x : nullptr),
             TickValues(scale.y, d != nullptr ? &d->y : nullptr));
    DrawTitle(out, title, d != nullptr && !d->titles.empty());
    if (d != nullptr) {
        DrawPlotWords(out, *d);
    }
    int read = 1;
    for (const Column& c : s.columns) {
        const Style style = StyleOf(c.header.category, c.header.index);
        CurvePath path(out, scale, style);
        read &= ForEachPoint(tablePath, s, c, [&](const RowPoint& p) { path.Add(p); });
        path.Finish();
        if (style.form == FORM_MARKS) {
            read &= DrawMarkNumbers(out, tablePath, s, c, scale);
        }
    }
    DrawPhaseNames(out, s.columns, scale);
    DrawLegend(out, s.columns);
    out << "</svg>\n";
    return read;
}

}  // namespace

SvgAxis ChooseSvgAxis(double low, double high) {
    if (low > high) {
        low = 0.0;
        high = 1.0;
    } else if (low == high) {
        const double around = low == 0.0 ? 1.0 : std::fabs(low) * 0.05;
        low = std::max(low - around, -DBL_MAX);
        high = std::min(high + around, DBL_MAX);
    }
    // An eighth of the span, from the eighths of the bounds so that it stays finite for any
    // two doubles; at least the least normal double, so that a span too small for a double
    // (two denormals, or one that leaves no room around it) still has a step.
    const double raw = std::max(high / 8.0 - low / 8.0, DBL_MIN);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / power;
    const double step = (ratio <= 1.0   ? 1.0
                         : ratio <= 2.0 ? 2.0
                         : ratio <= 5.0 ? 5.0
                                        : 10.0) *
                        power;
    SvgAxis axis{step, static_cast<int64_t>(std::floor(low / step)),
                 static_cast<int64_t>(std::ceil(high / step))};
    if (axis.last == axis.first) {
        ++axis.last;
    }
    // A bound rounded outwards past the largest double comes in by a step: the data beyond it
    // are drawn outside the frame rather than nowhere. A step is at most a third of the span,
    // so the axis keeps a step at least.
    if (!std::isfinite(axis.Low())) {
        ++axis.first;
    }
    if (!std::isfinite(axis.High())) {
        --axis.last;
    }
    return axis;
}

const char* PhaseColour(int32_t index) {
    // Purple, brown, magenta and black: apart from each other and from every curve's colour.
    static const char* const kPalette[kPhaseColours] = {"#6a3d9a", "#8c510a", "#e7298a", "#000000"};
    return kPalette[(index < 0 ? 0 : index) % kPhaseColours];
}

int WriteSvg(const char* tablePath, const char* svgPath, const char* title,
             const PlotDescription* description, std::string& problem) {
    const char* name = GetFileNamePart(svgPath);
    const std::string picture = name != nullptr ? name : svgPath;
    Survey survey;
    if (!SurveyTable(tablePath, survey)) {
        problem = "the picture " + picture + " was not drawn: its table could not be read";
        return 0;
    }
    TextStream out;
    if (!out.OpenReplacing(svgPath, TextStream::BINARY)) {
        problem = "the picture " + picture + " could not be created: " + my_ReplaceFailureText();
        return 0;
    }
    if (!WritePicture(out, tablePath, survey, EscapeXml(title), description)) {
        problem = "the picture " + picture + " was not drawn: its table could not be read again";
        return 0;  // the stream goes, and what it wrote with it
    }
    if (out.Commit() != 1) {
        const int error = out.FailureErrno();
        // No write failed: the finished picture could not take its name.
        problem = "the picture " + picture + " could not be written: " +
                  (error != 0 ? std::string(std::strerror(error)) : my_ReplaceFailureText());
        return 0;
    }
    return 1;
}
