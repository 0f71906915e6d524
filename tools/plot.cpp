#include "tools/plot.h"

#include <algorithm>  // min, max
#include <cmath>      // pow, lround
#include <cstdio>     // remove
#include <memory>     // unique_ptr, make_unique
#include <string>     // to_string
#include <utility>    // move

#include "tools/axis.h"
#include "tools/ps_lines.h"
#include "tools/truth.h"

namespace gsasplot {

struct Plot::Item {
    explicit Item(Element element) : element(element) {}

    Element element;
    Series points;                     // CROSSES, DOTS, CURVE
    Arms arms = Arms::VERTICAL_FIRST;  // CROSSES, NOTE, ROTATED_NOTE
    Role role = Role::CALCULATED;      // CURVE
    std::vector<double> positions;     // REFLECTIONS
    double y = 0;                      // REFLECTIONS, ZERO_LINE
    bool across = true;                // ZERO_LINE: across the frame, else from `from` to `to`
    double from = 0, to = 0;           // ZERO_LINE
    Point at{0, 0};                    // NOTE, ROTATED_NOTE
    std::string text;                  // note number, text, raw line, phase name
    int32_t dx = 0, dy = 0;            // TEXT
    bool rotated = false;              // TEXT
};

Series::Series(std::vector<Point> points) : points(std::move(points)), count(this->points.size()) {}

Series::Series(std::size_t count, std::function<Point(std::size_t)> at)
    : at(std::move(at)), count(count) {}

const char* CategoryName(Category c) {
    static const char* const names[kCategoryCount] = {"EXP", "THE",  "DIF",   "REF",
                                                      "AUX", "PLOT", "Z-LINE"};
    return names[static_cast<int>(c)];
}

namespace {

// The colours of the elements, one line each in either dialect: GSAS's colour output gives its
// components one decimal in fields of four, red for the observed points, green for the
// calculated curve, magenta for the difference.
enum Ink { BLACK, OBSERVED, CALCULATED, DIFFERENCE, ZERO, NOTES, ROWS };  // ROWS + row % 4
const char* const kZelkInk[] = {"0 0 0 setrgbcolor",          "0.85 0 0 setrgbcolor",
                                "0 0.6 0 setrgbcolor",        "0.7 0 0.7 setrgbcolor",
                                "0.35 0.35 0.35 setrgbcolor", "0 0 0.8 setrgbcolor",
                                "0 0 0 setrgbcolor",          "0 0 0.85 setrgbcolor",
                                "0 0.5 0.5 setrgbcolor",      "0.6 0.35 0 setrgbcolor"};
const char* const kGsasInk[] = {" 0.0 0.0 0.0 srgb", " 1.0 0.0 0.0 srgb", " 0.0 1.0 0.0 srgb",
                                " 0.8 0.0 0.8 srgb", " 0.0 0.0 0.0 srgb", " 0.0 0.0 1.0 srgb",
                                " 0.0 0.0 0.0 srgb", " 0.0 0.0 1.0 srgb", " 0.0 0.6 0.6 srgb",
                                " 0.6 0.4 0.0 srgb"};

int RowInk(int row) {
    return ROWS + row % 4;
}

// The long texts that real files carry.
const char* const kLongTitleTail =
    "  Hist 1  Lambda 1.5406 A  L-S cycle 120  Obsd. and Diff. Profiles  Bank 1  Powder data";
const char* const kLongComment =
    "% Refinement plot of histogram 1, observed points as crosses, calculated and difference "
    "profiles as lines, one row of reflection markers per phase, written by zelk-plot";

int32_t Round(double v) {
    return static_cast<int32_t>(std::lround(v));
}

// Helvetica advance widths in thousandths of an em, close enough to centre a label.
int32_t TextWidth(const std::string& text, int32_t size) {
    int64_t em = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            em += 556;
        } else if (c == '.' || c == ' ' || c == ',') {
            em += 278;
        } else if (c == '-') {
            em += 333;
        } else if (c >= 'A' && c <= 'Z') {
            em += 667;
        } else {
            em += 500;
        }
    }
    return static_cast<int32_t>(em * size / 1000);
}

// Whether "(text) s" would read as a numeric or power-of-ten label rather than an other line:
// the text splits, as a reader splits it, into one number, or into X 10 E (or GSAS's u) and a
// number.
bool ReadsAsLabel(const std::string& text) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto number = [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t j = i + 1;
        if (letter(text[i]) || number(text[i])) {
            const bool word = letter(text[i]);
            while (j < text.size() && (word ? letter(text[j]) : number(text[j]))) {
                ++j;
            }
        } else if (text[i] != '(' && text[i] != ')' && text[i] != '[' && text[i] != ']') {
            i = j;  // a separator
            continue;
        }
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    const auto digit = [](const std::string& t) {
        return t.find_first_of("0123456789") != std::string::npos;
    };
    if (tokens.size() == 1) {
        return number(tokens[0][0]) && digit(tokens[0]);
    }
    return tokens.size() == 4 && (tokens[0] == "X" || tokens[0] == "x") && tokens[1] == "10" &&
           (tokens[2] == "E" || tokens[2] == "e" || tokens[2] == "u");
}

// A number as Fortran's F5.1 writes it: one decimal, right-aligned in five characters.
std::string F51(double value) {
    const int64_t tenths = std::llround(value * 10);
    std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return std::string(text.size() < 5 ? 5 - text.size() : 0, ' ') + text;
}

// POWPLOT's line of its scale ranges, "Scaling: 40.0(  2.0X)  60.0(  4.0X)"; empty for none.
std::string ScalingTitle(const std::vector<ScaleRange>& ranges) {
    std::string text;
    for (const ScaleRange& range : ranges) {
        text +=
            (text.empty() ? "Scaling:" : " ") + F51(range.from) + "(" + F51(range.factor) + "X)";
    }
    return text;
}

// GSAS's texts are written into fixed-length fields: titles of 66 characters, axis names of 25,
// tick labels of 8.
std::string PadTo(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// A tick label as GSAS prints it: at least one decimal, right-aligned in a field one digit and
// a sign wider than the point and decimals (" 0.5", "40.0", "-2.0", "100.0"), then padded.
std::string GsasTickText(Decimal label) {
    while (label.decimals < 1) {
        label.mantissa *= 10;
        ++label.decimals;
    }
    std::string text = label.Text();
    const std::size_t least = static_cast<std::size_t>(label.decimals) + 3;
    if (text.size() < least) {
        text.insert(0, least - text.size(), ' ');
    }
    return PadTo(text, 8);
}

// The page's scale in points per device unit, as a decimal of three significant digits at
// least (and three decimals at least, "0.224"), rounded down so that the drawing fits.
Decimal PageScale(int32_t unitsPerInch) {
    Decimal scale{0, 3};
    int64_t power = 1000;
    for (;;) {
        scale.mantissa = 72 * power / unitsPerInch;
        if (scale.mantissa >= 100 || scale.decimals >= 12) {
            return scale;
        }
        power *= 10;
        ++scale.decimals;
    }
}

int64_t PowerOf10(int n) {
    int64_t p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

int64_t FloorDivide(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

// Sizes of everything drawn, derived from the frame so that any frame size looks alike.
struct Layout {
    int32_t left, bottom, right, top, width, height;
    int32_t font;        // tick labels
    int32_t titleFont;   // the title
    int32_t noteFont;    // numbered marks
    int32_t tick;        // axis tick strokes: well under a tenth of the frame
    int32_t armX, armY;  // half arms of a cross: well under a twentieth of the frame
    int32_t reflection;  // half height of a reflection tick: under 2.5 % of the frame
    int32_t unitsPerInch;
    int32_t lineWidth;

    explicit Layout(const Frame& f)
        : left(f.left),
          bottom(f.bottom),
          right(f.left + f.width),
          top(f.bottom + f.height),
          width(f.width),
          height(f.height),
          font(Round(f.height / 40.0)),
          titleFont(Round(f.height / 34.0)),
          noteFont(Round(f.height / 48.0)),
          tick(std::max(1, Round(std::min(f.width, f.height) / 80.0))),
          armX(std::max(1, Round(f.width / 400.0))),
          armY(std::max(1, Round(f.height / 280.0))),
          reflection(std::max(1, Round(f.height / 90.0))) {
        // The page is 11 by 8.5 inches, landscape, with a fifth of an inch to spare.
        const int64_t w = PageWidth();
        const int64_t h = PageHeight();
        unitsPerInch = static_cast<int32_t>(std::max((w * 10 + 105) / 106, (h * 10 + 80) / 81));
        lineWidth = std::max(1, unitsPerInch * 8 / 1000);
    }

    int32_t PageLeft() const { return left - 23 * font / 10; }
    int32_t PageBottom() const { return bottom - 34 * font / 10; }
    int32_t PageWidth() const { return (right + font / 2) - PageLeft(); }
    int32_t PageHeight() const { return (top + 2 * font) - PageBottom(); }
};

// Draws one page of a plot through a LineSink shared by the pages of the file, and builds the
// page's truth alongside.
class Drawing {
public:
    Drawing(const Options& options, Truth& truth, std::vector<Span>& spans, std::string& problem,
            LineSink& sink)
        : opt(options),
          gsas(options.dialect == Dialect::GSAS),
          truth(truth),
          spans(spans),
          problem(problem),
          lay(options.frame),
          sink(sink),
          xPlace{options.x, lay.left, lay.width},
          yPlace{options.y, lay.bottom, lay.height} {}

    bool Prepare();
    void FileHead();
    void PageHead(int page);
    bool Body(const std::vector<Plot::Item>& items);
    void PageTail();
    void FileTail();
    void Judge();
    // Files the page's polylines and level lines into its truth, once the page is drawn.
    void FileDrawn() { FileDrawnCurves(truth, polylines, levels); }

    std::vector<bool> rotatedNotes;  // per AUX curve of the truth: from a rotated note

private:
    bool Fail(const char* why) {
        problem = why;
        return false;
    }
    int64_t Begin() const { return sink.Offset(); }
    void End(Element element, int64_t begin) {
        if (opt.keep_truth) {
            spans.push_back(Span{element, begin, sink.Offset()});
        }
    }
    // The colour and line width before an element; GSAS sets its one width per page and gives
    // a colour only in colour output.
    void Style(int ink, int32_t width) {
        if (gsas) {
            Colour(ink);
        } else {
            sink.Line(kZelkInk[ink]);
            sink.Words({width}, "setlinewidth");
        }
    }
    void Colour(int ink) {
        if (!gsas) {
            sink.Line(kZelkInk[ink]);
        } else if (opt.colour) {
            const int64_t begin = Begin();
            sink.Line(kGsasInk[ink]);
            End(Element::COLOUR, begin);
        }
    }
    // GSAS's font is Courier, 0.6 em a character; trailing blanks of a padded text are not seen.
    int32_t Width(const std::string& text, int32_t size) const {
        if (!gsas) {
            return TextWidth(text, size);
        }
        const std::size_t seen = text.find_last_not_of(' ') + 1;
        return static_cast<int32_t>(int64_t{600} * static_cast<int64_t>(seen) * size / 1000);
    }
    std::string TickText(const Decimal& label) const {
        return gsas ? GsasTickText(label) : label.Text();
    }
    std::string ExponentText(int n) const {
        return gsas ? "X10\\u" + Field(n, 2) + " " : "X10E" + std::to_string(n);
    }
    // The point as drawn: in a scale range, its Y (a difference's distance from its zero line)
    // times the range's factor.
    Point AsDrawn(Point p, bool difference) const {
        double factor = 1;
        for (const ScaleRange& range : opt.scale_ranges) {
            factor = p.x >= range.from ? range.factor : factor;
        }
        const double base = difference ? zeroY : 0;
        return Point{p.x, base + (p.y - base) * factor};
    }
    bool Place(Point p, int32_t& dx, int32_t& dy) const {
        return xPlace.Device(p.x, dx) && yPlace.Device(p.y, dy);
    }
    bool InFrame(int32_t x, int32_t y) const {
        return x >= lay.left && x <= lay.right && y >= lay.bottom && y <= lay.top;
    }
    Point Value(int32_t dx, int32_t dy) const { return Point{xLine.Map(dx), yLine.Map(dy)}; }
    std::size_t Index(std::size_t i, std::size_t n) const {
        return opt.right_to_left ? n - 1 - i : i;
    }
    void Keep(Curve curve) {
        truth.curves[static_cast<int>(curve.category)].push_back(std::move(curve));
    }
    void Lines(Element element, std::initializer_list<const char*> lines) {
        const int64_t begin = Begin();
        for (const char* line : lines) {
            sink.Line(line);
        }
        End(element, begin);
    }
    // `escapes`: the text's backslashes are GSAS's escapes, kept as GSAS writes them.
    void Text(int32_t x, int32_t y, int32_t size, bool rotated, const std::string& text,
              bool escapes = false) {
        const int64_t begin = Begin();
        Label(x, y, size, rotated, text, escapes);
        End(Element::TEXT, begin);
    }

    void LongComment();
    void Legend(const std::vector<Plot::Item>& items);
    void FrameBox(Element element, int32_t l, int32_t b, int32_t r, int32_t t, bool vertical);
    void PlotFrame();
    void XTicks();
    void XExponent();
    void YTicks();
    void YExponent();
    void Names();
    void GsasTitles();
    void GsasAxisNames();
    bool Draw(const Plot::Item& item);
    void Cross(int32_t x, int32_t y, Arms arms);
    void Label(int32_t x, int32_t y, int32_t size, bool rotated, const std::string& text,
               bool escapes = false);
    void FinishRun(std::vector<Point>& run);
    bool Markers(const Plot::Item& item);
    bool Polyline(const Plot::Item& item);
    bool Reflections(const Plot::Item& item);
    bool ZeroLine(const Plot::Item& item);
    bool Note(const Plot::Item& item);

    const Options& opt;
    const bool gsas;
    Truth& truth;
    std::vector<Span>& spans;
    std::string& problem;
    Layout lay;
    LineSink& sink;
    AxisPlacement xPlace, yPlace;
    std::vector<Tick> xTicks, yTicks;
    LabelLine xLine, yLine;
    int32_t xExpX = 0, xExpY = 0, yExpX = 0, yExpY = 0;  // where the power-of-ten labels go
    int rows = 0;                                        // reflection rows drawn so far
    double zeroY = 0;  // the first zero line's data Y, which a difference is drawn about
    Extent drawn;      // what the page drew
    // The polylines a reader reads whole and the level lines strictly inside the frame's
    // height, in drawing order: what the reader keeps of them depends on the whole page.
    std::vector<Curve> polylines, levels;
};

bool Drawing::Prepare() {
    if (lay.width < 200 || lay.height < 200 || lay.left < -100000000 || lay.bottom < -100000000 ||
        lay.right > 100000000 || lay.top > 100000000) {
        return Fail("the frame must be at least 200 device units each way and on the page");
    }
    if (opt.blank_every < 0) {
        return Fail("blank_every must not be negative");
    }
    for (std::size_t i = 0; i < opt.scale_ranges.size(); ++i) {
        const ScaleRange& range = opt.scale_ranges[i];
        if (!gsas || !(range.factor > 0) || range.from < 0 || range.from >= 1000 ||
            range.factor >= 1000 || (i > 0 && !(range.from > opt.scale_ranges[i - 1].from))) {
            return Fail(
                "scale ranges are drawn in the GSAS dialect, in increasing X from 0 to "
                "1000, each factor above 0 and below 1000");
        }
    }
    if (!MakeTicks(xPlace, xTicks, problem) || !MakeTicks(yPlace, yTicks, problem)) {
        return false;
    }
    xExpX = lay.right - Width(ExponentText(opt.x.exponent), lay.font);
    xExpY = lay.bottom - 29 * lay.font / 10;
    yExpX = lay.left - 17 * lay.font / 10;
    yExpY = lay.top - Width(ExponentText(opt.y.exponent), lay.font);
    // A reader takes a power of ten only from a label placed where its axis's label goes:
    // below the diagonal x = y of device space for X, above it for Y.
    truth.scale_x = opt.x.exponent != 0 && xExpX > xExpY ? std::pow(10.0, opt.x.exponent) : 1.0;
    truth.scale_y = opt.y.exponent != 0 && yExpX < yExpY ? std::pow(10.0, opt.y.exponent) : 1.0;
    xLine = LabelLine{xTicks.front().label.Value() * truth.scale_x, double(xTicks.front().device),
                      xTicks.back().label.Value() * truth.scale_x, double(xTicks.back().device)};
    yLine = LabelLine{yTicks.front().label.Value() * truth.scale_y, double(yTicks.front().device),
                      yTicks.back().label.Value() * truth.scale_y, double(yTicks.back().device)};
    truth.unit_x = xLine.Unit();
    truth.unit_y = yLine.Unit();
    truth.left = xLine.Map(lay.left);
    truth.right = xLine.Map(lay.right);
    truth.bottom = yLine.Map(lay.bottom);
    truth.top = yLine.Map(lay.top);
    return true;
}

void Drawing::FileHead() {
    const int64_t begin = Begin();
    if (!gsas) {
        // The short operators a reader classifies, defined so that an interpreter draws the
        // plot.
        static const char* const kHead[] = {
            "%!PS-Adobe-3.0",
            "%%Creator: zelk-plot, GSAS-style plot writer",
            "%%BoundingBox: 0 0 792 612",
            "%%Pages: 1",
            "%%EndComments",
            "%%BeginProlog",
            "/n {newpath} def",
            "/m {moveto} def",
            "/l {lineto} def",
            "/st {stroke} def",
            "/Cf {/Helvetica findfont} def",
            "/sf {scalefont setfont} def",
            "/s {show} def",
            "/gct {gsave currentpoint translate} def",
            "/r {rotate} def",
            "/gr {grestore} def",
            "%%EndProlog",
            "%%BeginSetup",
            "<< /PageSize [792 612] >> setpagedevice",
            "%%EndSetup",
            "%%Page: 1 1",
        };
        for (const char* line : kHead) {
            sink.Line(line);
        }
        // 72 points per inch over the device units per inch; then centre the drawing on the
        // page.
        sink.Words({72, lay.unitsPerInch}, "div dup scale");
        sink.Words({(11 * int64_t{lay.unitsPerInch} - lay.PageWidth()) / 2 - lay.PageLeft(),
                    (17 * int64_t{lay.unitsPerInch} / 2 - lay.PageHeight()) / 2 - lay.PageBottom()},
                   "translate");
        sink.Line("1 setlinecap 1 setlinejoin");
        End(Element::PROLOG, begin);
        return;
    }
    if (opt.encapsulated) {
        // The bounding box in points, a point to spare round the drawing.
        const Decimal scale = PageScale(lay.unitsPerInch);
        const int64_t power = PowerOf10(scale.decimals);
        const auto low = [&](int64_t units) {
            return FloorDivide(units * scale.mantissa, power) - 1;
        };
        const auto high = [&](int64_t units) {
            return -FloorDivide(-units * scale.mantissa, power) + 1;
        };
        const int64_t left = lay.PageLeft(), bottom = lay.PageBottom();
        sink.Line("%!PS-Adobe-3.0 EPSF-3.0");
        sink.Line("%%Creator: GSAS");
        sink.Line("%%Title: " + opt.title.substr(0, 60));
        sink.Line("%%BoundingBox: " + std::to_string(low(left)) + " " +
                  std::to_string(low(bottom)) + " " + std::to_string(high(left + lay.PageWidth())) +
                  " " + std::to_string(high(bottom + lay.PageHeight())));
        sink.Line("%%Pages: 1");
    } else {
        sink.Line("%!PS-Adobe-3.0");
        sink.Line("%%Creator: GSAS");
        sink.Line("%%Pages: (atend)");
    }
    // GSAS's procedure set: the short operators, fonts Courier.
    static const char* const kProcedures[] = {
        "%%DocumentSuppliedResources: procset GSAS_plots",
        "%%EndComments",
        "%%BeginProlog",
        "%%BeginResource: procset GSAS_plots",
        "/n {newpath} def",
        "/m {moveto} def",
        "/l {lineto} def",
        "/st {stroke} def",
        "/Cf {/Courier findfont} def",
        "/sf {scalefont setfont} def",
        "/s {show} def",
        "/gct {gsave currentpoint translate} def",
        "/r {rotate} def",
        "/gr {grestore} def",
        "/sd {setdash} def",
        "/slw {setlinewidth} def",
        "/srgb {setrgbcolor} def",
        "/t {translate} def",
        "%%EndResource",
        "%%EndProlog",
    };
    for (const char* line : kProcedures) {
        sink.Line(line);
    }
    End(Element::PROLOG, begin);
}

void Drawing::PageHead(int page) {
    sink.RestartExtent();
    if (!gsas) {
        return;  // the prolog set the one page up
    }
    const int64_t begin = Begin();
    const Decimal scale = PageScale(lay.unitsPerInch);
    const std::string factor = scale.Text();
    if (opt.encapsulated) {
        sink.Line("%%Page: 1 1");
        sink.Line(factor + " " + factor + " scale");
    } else {
        // A portrait letter page turned to landscape, the drawing centred on it: `across`
        // device units span the page's 612 points, `up` its 792.
        const int64_t power = PowerOf10(scale.decimals);
        const int64_t across = 612 * power / scale.mantissa;
        const int64_t up = 792 * power / scale.mantissa;
        sink.Line("%%Page:" + Field(page, 4) + Field(page, 3));
        sink.Line(factor + " " + factor + " scale");
        sink.Line(std::to_string(across) + " 0 t 90 r " +
                  std::to_string((up - lay.PageWidth()) / 2 - lay.PageLeft()) + " " +
                  std::to_string((across - lay.PageHeight()) / 2 - lay.PageBottom()) + " t");
    }
    if (opt.colour) {
        sink.Line(kGsasInk[BLACK]);
    }
    if (!opt.encapsulated) {
        sink.Words({lay.lineWidth}, "slw");
        sink.Line("[] 0 sd");
    }
    End(Element::PAGE_SETUP, begin);
}

bool Drawing::Body(const std::vector<Plot::Item>& items) {
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        zeroY = item->element == Element::ZERO_LINE ? item->y : zeroY;
    }
    if (opt.long_lines) {
        LongComment();
    }
    if (opt.faults.titles_only) {
        if (gsas) {
            GsasTitles();
        } else {
            Names();
        }
        return true;
    }
    if (gsas) {
        // GSAS's order: titles, frame, axis names, X ticks, the Y power of ten, Y ticks; the
        // first element then follows the last Y tick label directly.
        GsasTitles();
        Legend(items);
        PlotFrame();
        GsasAxisNames();
        XTicks();
        XExponent();
        YExponent();
        YTicks();
    } else {
        Legend(items);
        PlotFrame();
        Style(BLACK, lay.lineWidth);
        XTicks();
        XExponent();
        YTicks();
        YExponent();
        Names();
    }
    for (const Plot::Item& item : items) {
        if (!Draw(item)) {
            return false;
        }
    }
    return true;
}

void Drawing::PageTail() {
    drawn = sink.Drawn();
    if (gsas) {
        Lines(Element::PAGE_END, {"showpage"});
    }
}

void Drawing::FileTail() {
    if (gsas) {
        Lines(Element::TRAILER, {"%%Trailer"});
    } else {
        Lines(Element::TRAILER, {"showpage", "%%Trailer", "%%EOF"});
    }
}

void Drawing::LongComment() {
    Lines(Element::COMMENT, {kLongComment});
}

void Drawing::Label(int32_t x, int32_t y, int32_t size, bool rotated, const std::string& text,
                    bool escapes) {
    sink.Move(x, y);
    sink.Font(size);
    if (rotated) {
        sink.SaveAndTranslate();
        sink.Rotate(90);
    }
    if (escapes) {
        sink.ShowWithEscapes(text);
    } else {
        sink.Show(text);
    }
    if (rotated) {
        sink.Restore();
    }
}

void Drawing::Legend(const std::vector<Plot::Item>& items) {
    std::vector<std::string> names;
    for (const Plot::Item& item : items) {
        if (item.element == Element::REFLECTIONS && !item.text.empty()) {
            names.push_back(item.text);
        }
    }
    if (!opt.legend || names.empty()) {
        return;
    }
    int32_t widest = 0;
    for (const std::string& name : names) {
        widest = std::max(widest, Width(name, lay.font));
    }
    const int32_t pitch = 15 * lay.font / 10;
    const int32_t r = lay.right - lay.width / 50;
    const int32_t t = lay.top - lay.height / 30;
    const int32_t l = r - widest - 2 * lay.font;
    const int32_t b = t - pitch * static_cast<int32_t>(names.size()) - lay.font / 2;
    if (!gsas) {
        Style(BLACK, lay.lineWidth);
    }
    FrameBox(Element::LEGEND, l, b, r, t, false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int32_t baseline = t - pitch * static_cast<int32_t>(i + 1) + lay.font / 3;
        // The sample marker uses the full operator names: an ornament, not a reflection.
        Colour(RowInk(static_cast<int>(i)));
        sink.Line(std::to_string(l + lay.font / 2) + " " + std::to_string(baseline - lay.font / 8) +
                  " moveto 0 " + std::to_string(lay.font) + " rlineto stroke");
        Colour(BLACK);
        Text(l + 13 * lay.font / 10, baseline, lay.font, false, names[i]);
    }
}

void Drawing::FrameBox(Element element, int32_t l, int32_t b, int32_t r, int32_t t, bool vertical) {
    const int64_t begin = Begin();
    sink.Move(l, b);
    if (vertical) {
        sink.LineTo(l, t);
        sink.LineTo(r, t);
        sink.LineTo(r, b);
    } else {
        sink.LineTo(r, b);
        sink.LineTo(r, t);
        sink.LineTo(l, t);
    }
    sink.LineTo(l, b);
    sink.Stroke();
    End(element, begin);
}

void Drawing::PlotFrame() {
    if (opt.faults.no_frame) {
        return;
    }
    if (!gsas) {
        Style(BLACK, lay.lineWidth * 5 / 4);
    }
    FrameBox(Element::FRAME, lay.left, lay.bottom, lay.right, lay.top, opt.frame_vertical_first);
}

void Drawing::XTicks() {
    for (std::size_t i = 0; i < xTicks.size(); ++i) {
        const Tick& tick = xTicks[i];
        const Decimal printed =
            opt.faults.repeated_x_label && i == 1 ? xTicks[0].label : tick.label;
        const std::string text = TickText(printed);
        const int64_t begin = Begin();
        sink.Move(tick.device, lay.bottom);
        sink.LineTo(tick.device, lay.bottom + lay.tick);
        sink.Stroke();
        sink.Move(tick.device, lay.top);
        sink.LineTo(tick.device, lay.top - lay.tick);
        sink.Stroke();
        Label(tick.device - Width(text, lay.font) / 2, lay.bottom - 115 * lay.font / 100, lay.font,
              false, text);
        End(Element::X_TICK, begin);
    }
}

void Drawing::XExponent() {
    if (opt.x.exponent != 0) {
        const int64_t begin = Begin();
        sink.Move(xExpX, xExpY);
        sink.Font(lay.font);
        sink.ShowExponent(opt.x.exponent);
        End(Element::X_EXPONENT, begin);
    }
}

void Drawing::YTicks() {
    for (std::size_t i = 0; i < yTicks.size(); ++i) {
        const Tick& tick = yTicks[i];
        const std::string text = TickText(tick.label);
        const bool bare = opt.faults.one_y_label && i > 0;
        const int64_t begin = Begin();
        sink.Move(lay.left, tick.device);
        sink.LineTo(lay.left + lay.tick, tick.device);
        sink.Stroke();
        sink.Move(lay.right, tick.device);
        sink.LineTo(lay.right - lay.tick, tick.device);
        sink.Stroke();
        if (!bare) {
            Label(lay.left - lay.font / 4, tick.device - Width(text, lay.font) / 2, lay.font, true,
                  text);
        }
        End(bare ? Element::BARE_TICK : Element::Y_TICK, begin);
    }
}

void Drawing::YExponent() {
    if (opt.y.exponent != 0) {
        const int64_t begin = Begin();
        sink.Move(yExpX, yExpY);
        sink.Font(lay.font);
        sink.SaveAndTranslate();
        sink.Rotate(90);
        sink.ShowExponent(opt.y.exponent);
        sink.Restore();
        End(Element::Y_EXPONENT, begin);
    }
}

void Drawing::Names() {
    std::string title = opt.title;
    if (opt.long_lines) {
        title += kLongTitleTail;
    }
    if (!title.empty()) {
        Text(lay.left, lay.top + 9 * lay.font / 10, lay.titleFont, false, title);
    }
    if (!opt.x_name.empty()) {
        Text(lay.left + lay.width / 2 - Width(opt.x_name, lay.font) / 2,
             lay.bottom - 29 * lay.font / 10, lay.font, false, opt.x_name);
    }
    if (!opt.y_name.empty()) {
        Text(lay.left - 17 * lay.font / 10,
             lay.bottom + lay.height / 2 - Width(opt.y_name, lay.font) / 2, lay.font, true,
             opt.y_name);
    }
}

void Drawing::GsasTitles() {
    // Two title lines above the frame at the page's left and a third, empty in the plots
    // GSAS draws, at its foot in a smaller font; each is written even when blank.
    std::string title = opt.title;
    if (opt.long_lines) {
        title += kLongTitleTail;
    }
    Text(lay.PageLeft(), lay.top + 13 * lay.font / 10, lay.font, false, PadTo(title, 66), true);
    Text(lay.PageLeft(), lay.top + 3 * lay.font / 10, lay.font, false, PadTo(opt.subtitle, 66),
         true);
    const int32_t small = std::max(1, lay.font * 55 / 100);
    if (opt.scale_ranges.empty()) {
        Text(lay.PageLeft(), lay.PageBottom(), small, false, PadTo("", 66));
        return;
    }
    // The ranges' own parentheses pair up, and GSAS writes them as they are.
    const int64_t begin = Begin();
    sink.Move(lay.PageLeft(), lay.PageBottom());
    sink.Font(small);
    sink.ShowAsWritten(PadTo(ScalingTitle(opt.scale_ranges), 66));
    End(Element::TEXT, begin);
}

void Drawing::GsasAxisNames() {
    // GSAS starts both names at the frame's lower left corner, and writes them even when blank.
    Text(lay.left, lay.bottom - 29 * lay.font / 10, lay.font, false, PadTo(opt.x_name, 25), true);
    Text(lay.left - 17 * lay.font / 10, lay.bottom, lay.font, true, PadTo(opt.y_name, 25), true);
}

void Drawing::Cross(int32_t x, int32_t y, Arms arms) {
    if (arms == Arms::VERTICAL_FIRST) {
        sink.Move(x, y - lay.armY);
        sink.LineTo(x, y + lay.armY);
        sink.Stroke();
        sink.Move(x - lay.armX, y);
        sink.LineTo(x + lay.armX, y);
        sink.Stroke();
    } else {
        sink.Move(x - lay.armX, y);
        sink.LineTo(x + lay.armX, y);
        sink.Stroke();
        sink.Move(x, y - lay.armY);
        sink.LineTo(x, y + lay.armY);
        sink.Stroke();
    }
    sink.Move(x, y);  // a reader takes the point from this closing move
}

void Drawing::FinishRun(std::vector<Point>& run) {
    // A reader needs two crosses (or dots) in a row to start a run; a lone one gives nothing.
    if (run.size() >= 2) {
        Curve curve = MakeCurve(Category::EXP, std::move(run));
        if (BelowZero(curve, truth)) {
            curve.category = Category::PLOT;
        }
        Keep(std::move(curve));
    }
    run.clear();
}

bool Drawing::Markers(const Plot::Item& item) {
    const bool dots = item.element == Element::DOTS;
    Style(OBSERVED, lay.lineWidth * 3 / 4);
    const int64_t begin = Begin();
    RunDirection direction;
    std::vector<Point> run;
    const std::size_t n = item.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        if (!Place(AsDrawn(item.points[Index(i, n)], false), x, y) || !InFrame(x, y)) {
            return Fail(dots ? "a dot lies outside the frame" : "a cross lies outside the frame");
        }
        if (dots) {
            // A stroke of one device unit each way; a reader takes the point from either move.
            sink.Move(x, y);
            sink.RLineTo(1, 1);
            sink.Stroke();
            sink.Move(x, y);
        } else {
            Cross(x, y, item.arms);
        }
        if (opt.keep_truth) {
            // A point that turns the run back in X starts the next run.
            if (direction.TurnsBack(x)) {
                FinishRun(run);
                direction.Restart();
            }
            direction.Take(x);
            run.push_back(Value(x, y));
        }
    }
    End(item.element, begin);
    FinishRun(run);
    return true;
}

bool Drawing::Polyline(const Plot::Item& item) {
    const std::size_t n = item.points.size();
    if (n < 6) {
        return Fail("a curve needs at least six points");
    }
    Style(item.role == Role::DIFFERENCE ? DIFFERENCE : CALCULATED, lay.lineWidth);
    const int64_t begin = Begin();
    RunDirection direction;
    bool readable = true;  // a reader drops the whole polyline otherwise
    std::vector<Point> points;
    for (std::size_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        if (!Place(AsDrawn(item.points[Index(i, n)], item.role == Role::DIFFERENCE), x, y)) {
            return Fail("a curve point lies too far from the page");
        }
        if (i == 0) {
            sink.Move(x, y);
        } else {
            sink.LineTo(x, y);
        }
        if (opt.keep_truth && readable) {
            readable = InFrame(x, y) && !direction.TurnsBack(x);
            direction.Take(x);
            points.push_back(Value(x, y));
        }
    }
    sink.Stroke();
    End(Element::CURVE, begin);
    if (opt.keep_truth && readable) {
        polylines.push_back(MakeCurve(Category::THE, std::move(points)));
    }
    return true;
}

bool Drawing::Reflections(const Plot::Item& item) {
    Style(RowInk(rows), lay.lineWidth);
    ++rows;
    const int64_t begin = Begin();
    std::vector<Point> points;
    const std::size_t n = item.positions.size();
    for (std::size_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        if (!Place(Point{item.positions[Index(i, n)], item.y}, x, y) ||
            !InFrame(x, y - lay.reflection) || !InFrame(x, y + lay.reflection) ||
            y - lay.reflection == lay.bottom) {
            return Fail("a reflection tick lies outside the frame");
        }
        sink.Move(x, y - lay.reflection);
        sink.LineTo(x, y + lay.reflection);
        sink.Stroke();
        sink.Move(x, y);  // strictly inside the stroke: a reader takes the row's height here
        if (opt.keep_truth) {
            points.push_back(Value(x, y));
        }
    }
    End(Element::REFLECTIONS, begin);
    if (!points.empty()) {
        Keep(MakeCurve(Category::REF, std::move(points)));
    }
    return true;
}

bool Drawing::ZeroLine(const Plot::Item& item) {
    int32_t y = 0;
    if (!yPlace.Device(item.y, y)) {
        y = lay.bottom;  // far off: drawn on the edge, where no reader takes it
    }
    int32_t left = lay.left, right = lay.right;
    if (!item.across && !(xPlace.Device(item.from, left) && xPlace.Device(item.to, right))) {
        return Fail("a zero line's end lies too far from the page");
    }
    const int32_t from = opt.right_to_left ? right : left;
    const int32_t to = opt.right_to_left ? left : right;
    Style(ZERO, lay.lineWidth * 3 / 4);
    if (gsas) {
        // GSAS's own pattern: a period of 56 units, a sixth of an inch at its scale of 0.224.
        Lines(Element::DASH, {"[32 8 8 8] 16 sd"});
    }
    const int64_t begin = Begin();
    sink.Move(from, y);
    sink.LineTo(to, y);
    sink.Stroke();
    End(Element::ZERO_LINE, begin);
    if (gsas) {
        Lines(Element::DASH, {"[] 0 sd"});
    }
    // Only a line strictly inside the frame's height may read as the zero line.
    if (opt.keep_truth && y > lay.bottom && y < lay.top) {
        levels.push_back(MakeCurve(Category::ZLINE, {Value(from, y), Value(to, y)}));
    }
    return true;
}

bool Drawing::Note(const Plot::Item& item) {
    Decimal number;
    int32_t x = 0, y = 0;
    if (!ParseDecimal(item.text, number)) {
        return Fail("a note's number must be a decimal such as 12.5");
    }
    if (!Place(item.at, x, y) || !InFrame(x, y)) {
        return Fail("a note lies outside the frame");
    }
    const bool rotated = item.element == Element::ROTATED_NOTE;
    Style(NOTES, lay.lineWidth * 3 / 4);
    const int64_t begin = Begin();
    const int32_t above = y + lay.armY + lay.noteFont / 3;
    if (rotated) {
        Label(x + lay.noteFont * 35 / 100, above, lay.noteFont, true, item.text);
    } else {
        Label(x - Width(item.text, lay.noteFont) / 2, above, lay.noteFont, false, item.text);
    }
    Cross(x, y, item.arms);
    End(item.element, begin);
    if (opt.keep_truth) {
        // The mark's height is its number as printed, not a position on the Y axis.
        Keep(MakeCurve(Category::AUX, {Point{xLine.Map(x), number.Value()}}));
        rotatedNotes.push_back(rotated);
    }
    return true;
}

bool Drawing::Draw(const Plot::Item& item) {
    switch (item.element) {
        case Element::CROSSES:
        case Element::DOTS:
            return Markers(item);
        case Element::CURVE:
            return Polyline(item);
        case Element::REFLECTIONS:
            return Reflections(item);
        case Element::ZERO_LINE:
            return ZeroLine(item);
        case Element::NOTE:
        case Element::ROTATED_NOTE:
            return Note(item);
        case Element::TEXT:
            Colour(BLACK);
            Text(item.dx, item.dy, lay.font, item.rotated, item.text);
            return true;
        default:
            Lines(Element::RAW, {item.text.c_str()});
            return true;
    }
}

// Whether a reader gets as far as a table, checked in the order a reader works.
void Drawing::Judge() {
    const Extent& e = drawn;
    truth.readable = false;
    if (e.points < 3 || e.left >= e.right || e.bottom >= e.top) {
        truth.problem = "too few points drawn";
    } else if (opt.faults.no_frame || opt.faults.titles_only) {
        truth.problem = "no frame";
    } else if (!(double(lay.width) / (e.right - e.left) > 0.65 &&
                 double(lay.height) / (e.top - e.bottom) > 0.65)) {
        truth.problem = "the frame covers too little of the drawing";
    } else if (opt.faults.repeated_x_label) {
        truth.problem = "two X labels print the same number";
    } else if (opt.faults.one_y_label) {
        truth.problem = "the Y axis has a single label";
    } else if (truth.orientation == Direction::MIXED) {
        truth.problem = "curves run both ways in X";
    } else {
        truth.readable = true;
    }
}

// The texts a reader would take for numbers; false, with the problem, when one does.
bool CheckTexts(const Options& options, const std::vector<Plot::Item>& items,
                std::string& problem) {
    for (const Plot::Item& item : items) {
        if ((item.element == Element::TEXT || item.element == Element::REFLECTIONS) &&
            ReadsAsLabel(item.text)) {
            problem = "a text would read as a number: " + item.text;
            return false;
        }
    }
    for (const std::string* text :
         {&options.title, &options.subtitle, &options.x_name, &options.y_name}) {
        if (ReadsAsLabel(*text)) {
            problem = "a text would read as a number: " + *text;
            return false;
        }
    }
    return true;
}

}  // namespace

Plot::Plot(const Options& options) : options(options) {}

Plot::~Plot() = default;

void Plot::add_crosses(Series points, Arms arms) {
    Item item(Element::CROSSES);
    item.points = std::move(points);
    item.arms = arms;
    items.push_back(std::move(item));
}

void Plot::add_dots(Series points) {
    Item item(Element::DOTS);
    item.points = std::move(points);
    items.push_back(std::move(item));
}

void Plot::add_curve(Series points, Role role) {
    Item item(Element::CURVE);
    item.points = std::move(points);
    item.role = role;
    items.push_back(std::move(item));
}

void Plot::add_reflections(std::vector<double> positions, double y, std::string phase) {
    Item item(Element::REFLECTIONS);
    item.positions = std::move(positions);
    item.y = y;
    item.text = std::move(phase);
    items.push_back(std::move(item));
}

void Plot::add_zero_line(double y) {
    Item item(Element::ZERO_LINE);
    item.y = y;
    items.push_back(std::move(item));
}

void Plot::add_zero_line(double y, double from, double to) {
    Item item(Element::ZERO_LINE);
    item.y = y;
    item.across = false;
    item.from = from;
    item.to = to;
    items.push_back(std::move(item));
}

void Plot::add_note(Point at, std::string number, bool rotated, Arms arms) {
    Item item(rotated ? Element::ROTATED_NOTE : Element::NOTE);
    item.at = at;
    item.text = std::move(number);
    item.arms = arms;
    items.push_back(std::move(item));
}

void Plot::add_text(int32_t x, int32_t y, std::string text, bool rotated) {
    Item item(Element::TEXT);
    item.dx = x;
    item.dy = y;
    item.text = std::move(text);
    item.rotated = rotated;
    items.push_back(std::move(item));
}

void Plot::add_raw(std::string line) {
    Item item(Element::RAW);
    item.text = std::move(line);
    items.push_back(std::move(item));
}

bool Plot::write(const std::string& path) {
    return WritePages({this}, path, problem);
}

bool Plot::WritePages(const std::vector<Plot*>& pages, const std::string& path, std::string& why) {
    why.clear();
    for (Plot* page : pages) {
        page->result = Truth();
        page->layout.clear();
    }
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (!CheckTexts(pages[k]->options, pages[k]->items, why)) {
            return false;
        }
    }
    const Options& first = pages.front()->options;
    LineSink sink(first.line_end, first.blank_every, first.dialect == Dialect::GSAS);
    std::vector<std::unique_ptr<Drawing>> drawings;
    for (Plot* page : pages) {
        drawings.push_back(
            std::make_unique<Drawing>(page->options, page->result, page->layout, why, sink));
        if (!drawings.back()->Prepare()) {
            return false;
        }
    }
    if (!sink.Open(path)) {
        why = "cannot create " + path;
        return false;
    }
    drawings.front()->FileHead();
    for (std::size_t k = 0; k < pages.size(); ++k) {
        Drawing& drawing = *drawings[k];
        drawing.PageHead(static_cast<int>(k + 1));
        if (!drawing.Body(pages[k]->items)) {
            sink.Close();
            std::remove(path.c_str());
            return false;
        }
        drawing.PageTail();
        if (pages[k]->options.keep_truth) {
            drawing.FileDrawn();
            Settle(pages[k]->result, drawing.rotatedNotes);
            drawing.Judge();
        }
    }
    drawings.back()->FileTail();
    if (!sink.Close()) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

Book::Book() = default;

Book::~Book() = default;

Plot& Book::add_page(const Options& options) {
    pages.push_back(std::make_unique<Plot>(options));
    return *pages.back();
}

bool Book::write(const std::string& path) {
    problem.clear();
    if (pages.empty()) {
        problem = "a book needs a page";
        return false;
    }
    std::vector<Plot*> all;
    for (const std::unique_ptr<Plot>& page : pages) {
        if (page->options.dialect != Dialect::GSAS || page->options.encapsulated) {
            problem = "every page of a book is in the GSAS dialect and not encapsulated";
            return false;
        }
        all.push_back(page.get());
    }
    return Plot::WritePages(all, path, problem);
}

std::vector<Truth> Book::truths() const {
    std::vector<Truth> all;
    for (const std::unique_ptr<Plot>& page : pages) {
        all.push_back(page->truth());
    }
    return all;
}

std::vector<Span> Book::spans() const {
    std::vector<Span> all;
    for (const std::unique_ptr<Plot>& page : pages) {
        all.insert(all.end(), page->spans().begin(), page->spans().end());
    }
    return all;
}

}  // namespace gsasplot
