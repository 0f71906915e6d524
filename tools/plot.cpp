#include "tools/plot.h"

#include <algorithm>  // min, max
#include <cmath>      // pow, lround
#include <cstdio>     // remove
#include <utility>    // move

#include "tools/axis.h"
#include "tools/ps_lines.h"
#include "tools/truth.h"

namespace gsasplot {

struct Plot::Item {
    explicit Item(Element element) : element(element) {}

    Element element;
    Series points;                     // CROSSES, CURVE
    Arms arms = Arms::VERTICAL_FIRST;  // CROSSES, NOTE, ROTATED_NOTE
    Role role = Role::CALCULATED;      // CURVE
    std::vector<double> positions;     // REFLECTIONS
    double y = 0;                      // REFLECTIONS, ZERO_LINE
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

// Colours and the long texts that real files carry.
const char* const kBlack = "0 0 0 setrgbcolor";
const char* const kObserved = "0.85 0 0 setrgbcolor";
const char* const kCalculated = "0 0.6 0 setrgbcolor";
const char* const kDifference = "0.7 0 0.7 setrgbcolor";
const char* const kZeroLine = "0.35 0.35 0.35 setrgbcolor";
const char* const kNotes = "0 0 0.8 setrgbcolor";
const char* const kRows[] = {"0 0 0 setrgbcolor", "0 0 0.85 setrgbcolor", "0 0.5 0.5 setrgbcolor",
                             "0.6 0.35 0 setrgbcolor"};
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
// the text splits, as a reader splits it, into one number, or into X 10 E and a number.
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
           (tokens[2] == "E" || tokens[2] == "e");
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

// Draws the plot through a LineSink and builds its truth alongside.
class Drawing {
public:
    Drawing(const Options& options, Truth& truth, std::vector<Span>& spans, std::string& problem)
        : opt(options),
          truth(truth),
          spans(spans),
          problem(problem),
          lay(options.frame),
          sink(options.line_end, options.blank_every),
          xPlace{options.x, lay.left, lay.width},
          yPlace{options.y, lay.bottom, lay.height} {}

    bool Prepare();
    bool Open(const std::string& path) { return sink.Open(path); }
    bool Close() { return sink.Close(); }

    void Prolog();
    void LongComment();
    void Legend(const std::vector<Plot::Item>& items);
    void FrameBox(Element element, int32_t l, int32_t b, int32_t r, int32_t t, bool vertical);
    void PlotFrame() {
        Style(kBlack, lay.lineWidth * 5 / 4);
        FrameBox(Element::FRAME, lay.left, lay.bottom, lay.right, lay.top,
                 opt.frame_vertical_first);
    }
    void XAxis();
    void YAxis();
    void Names();
    bool Draw(const Plot::Item& item);
    void Trailer();
    void Judge();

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
    void Style(const char* colour, int32_t width) {
        sink.Line(colour);
        sink.Words({width}, "setlinewidth");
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
    void Cross(int32_t x, int32_t y, Arms arms);
    void Label(int32_t x, int32_t y, int32_t size, bool rotated, const std::string& text);
    void FinishRun(std::vector<Point>& run);
    bool Crosses(const Plot::Item& item);
    bool Polyline(const Plot::Item& item);
    bool Reflections(const Plot::Item& item);
    void ZeroLine(const Plot::Item& item);
    bool Note(const Plot::Item& item);

    const Options& opt;
    Truth& truth;
    std::vector<Span>& spans;
    std::string& problem;
    Layout lay;
    LineSink sink;
    AxisPlacement xPlace, yPlace;
    std::vector<Tick> xTicks, yTicks;
    LabelLine xLine, yLine;
    int32_t xExpX = 0, xExpY = 0, yExpX = 0, yExpY = 0;  // where the power-of-ten labels go
    int rows = 0;                                        // reflection rows drawn so far
};

bool Drawing::Prepare() {
    if (lay.width < 200 || lay.height < 200 || lay.left < -100000000 || lay.bottom < -100000000 ||
        lay.right > 100000000 || lay.top > 100000000) {
        return Fail("the frame must be at least 200 device units each way and on the page");
    }
    if (opt.blank_every < 0) {
        return Fail("blank_every must not be negative");
    }
    if (!MakeTicks(xPlace, xTicks, problem) || !MakeTicks(yPlace, yTicks, problem)) {
        return false;
    }
    const std::string xe = "X10E" + std::to_string(opt.x.exponent);
    const std::string ye = "X10E" + std::to_string(opt.y.exponent);
    xExpX = lay.right - TextWidth(xe, lay.font);
    xExpY = lay.bottom - 29 * lay.font / 10;
    yExpX = lay.left - 17 * lay.font / 10;
    yExpY = lay.top - TextWidth(ye, lay.font);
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

void Drawing::Prolog() {
    // The short operators a reader classifies, defined so that an interpreter draws the plot.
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
    const int64_t begin = Begin();
    for (const char* line : kHead) {
        sink.Line(line);
    }
    // 72 points per inch over the device units per inch; then centre the drawing on the page.
    sink.Words({72, lay.unitsPerInch}, "div dup scale");
    sink.Words({(11 * int64_t{lay.unitsPerInch} - lay.PageWidth()) / 2 - lay.PageLeft(),
                (17 * int64_t{lay.unitsPerInch} / 2 - lay.PageHeight()) / 2 - lay.PageBottom()},
               "translate");
    sink.Line("1 setlinecap 1 setlinejoin");
    End(Element::PROLOG, begin);
}

void Drawing::LongComment() {
    const int64_t begin = Begin();
    sink.Line(kLongComment);
    End(Element::COMMENT, begin);
}

void Drawing::Label(int32_t x, int32_t y, int32_t size, bool rotated, const std::string& text) {
    sink.Move(x, y);
    sink.Font(size);
    if (rotated) {
        sink.SaveAndTranslate();
        sink.Rotate(90);
    }
    sink.Show(text);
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
        widest = std::max(widest, TextWidth(name, lay.font));
    }
    const int32_t pitch = 15 * lay.font / 10;
    const int32_t r = lay.right - lay.width / 50;
    const int32_t t = lay.top - lay.height / 30;
    const int32_t l = r - widest - 2 * lay.font;
    const int32_t b = t - pitch * static_cast<int32_t>(names.size()) - lay.font / 2;
    Style(kBlack, lay.lineWidth);
    FrameBox(Element::LEGEND, l, b, r, t, false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int32_t baseline = t - pitch * static_cast<int32_t>(i + 1) + lay.font / 3;
        // The sample marker uses the full operator names: an ornament, not a reflection.
        sink.Line(kRows[i % 4]);
        sink.Line(std::to_string(l + lay.font / 2) + " " + std::to_string(baseline - lay.font / 8) +
                  " moveto 0 " + std::to_string(lay.font) + " rlineto stroke");
        sink.Line(kBlack);
        const int64_t begin = Begin();
        Label(l + 13 * lay.font / 10, baseline, lay.font, false, names[i]);
        End(Element::TEXT, begin);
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

void Drawing::XAxis() {
    Style(kBlack, lay.lineWidth);
    for (std::size_t i = 0; i < xTicks.size(); ++i) {
        const Tick& tick = xTicks[i];
        const Decimal printed =
            opt.faults.repeated_x_label && i == 1 ? xTicks[0].label : tick.label;
        const std::string text = printed.Text();
        const int64_t begin = Begin();
        sink.Move(tick.device, lay.bottom);
        sink.LineTo(tick.device, lay.bottom + lay.tick);
        sink.Stroke();
        sink.Move(tick.device, lay.top);
        sink.LineTo(tick.device, lay.top - lay.tick);
        sink.Stroke();
        Label(tick.device - TextWidth(text, lay.font) / 2, lay.bottom - 115 * lay.font / 100,
              lay.font, false, text);
        End(Element::X_TICK, begin);
    }
    if (opt.x.exponent != 0) {
        const int64_t begin = Begin();
        sink.Move(xExpX, xExpY);
        sink.Font(lay.font);
        sink.ShowExponent(opt.x.exponent);
        End(Element::X_EXPONENT, begin);
    }
}

void Drawing::YAxis() {
    for (std::size_t i = 0; i < yTicks.size(); ++i) {
        const Tick& tick = yTicks[i];
        const std::string text = tick.label.Text();
        const bool bare = opt.faults.one_y_label && i > 0;
        const int64_t begin = Begin();
        sink.Move(lay.left, tick.device);
        sink.LineTo(lay.left + lay.tick, tick.device);
        sink.Stroke();
        sink.Move(lay.right, tick.device);
        sink.LineTo(lay.right - lay.tick, tick.device);
        sink.Stroke();
        if (!bare) {
            Label(lay.left - lay.font / 4, tick.device - TextWidth(text, lay.font) / 2, lay.font,
                  true, text);
        }
        End(bare ? Element::BARE_TICK : Element::Y_TICK, begin);
    }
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
        const int64_t begin = Begin();
        Label(lay.left, lay.top + 9 * lay.font / 10, lay.titleFont, false, title);
        End(Element::TEXT, begin);
    }
    if (!opt.x_name.empty()) {
        const int64_t begin = Begin();
        Label(lay.left + lay.width / 2 - TextWidth(opt.x_name, lay.font) / 2,
              lay.bottom - 29 * lay.font / 10, lay.font, false, opt.x_name);
        End(Element::TEXT, begin);
    }
    if (!opt.y_name.empty()) {
        const int64_t begin = Begin();
        Label(lay.left - 17 * lay.font / 10,
              lay.bottom + lay.height / 2 - TextWidth(opt.y_name, lay.font) / 2, lay.font, true,
              opt.y_name);
        End(Element::TEXT, begin);
    }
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
    // A reader needs two crosses in a row to start a run; a lone one gives nothing.
    if (run.size() >= 2) {
        Curve curve = MakeCurve(Category::EXP, std::move(run));
        if (BelowZero(curve, truth)) {
            curve.category = Category::PLOT;
        }
        Keep(std::move(curve));
    }
    run.clear();
}

bool Drawing::Crosses(const Plot::Item& item) {
    Style(kObserved, lay.lineWidth * 3 / 4);
    const int64_t begin = Begin();
    RunDirection direction;
    std::vector<Point> run;
    const std::size_t n = item.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        if (!Place(item.points[Index(i, n)], x, y) || !InFrame(x, y)) {
            return Fail("a cross lies outside the frame");
        }
        Cross(x, y, item.arms);
        if (opt.keep_truth) {
            // A cross that turns the run back in X starts the next run.
            if (direction.TurnsBack(x)) {
                FinishRun(run);
                direction.Restart();
            }
            direction.Take(x);
            run.push_back(Value(x, y));
        }
    }
    End(Element::CROSSES, begin);
    FinishRun(run);
    return true;
}

bool Drawing::Polyline(const Plot::Item& item) {
    const std::size_t n = item.points.size();
    if (n < 6) {
        return Fail("a curve needs at least six points");
    }
    Style(item.role == Role::DIFFERENCE ? kDifference : kCalculated, lay.lineWidth);
    const int64_t begin = Begin();
    RunDirection direction;
    bool readable = true;  // a reader drops the whole polyline otherwise
    std::vector<Point> points;
    for (std::size_t i = 0; i < n; ++i) {
        int32_t x = 0, y = 0;
        if (!Place(item.points[Index(i, n)], x, y)) {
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
        Curve curve = MakeCurve(Category::THE, std::move(points));
        double low = curve.points[0].x, high = low;
        for (const Point& p : curve.points) {
            low = std::min(low, p.x);
            high = std::max(high, p.x);
        }
        // A reader keeps a drawn curve only when it spans three quarters of the frame.
        if ((high - low) / (truth.right - truth.left) >= 0.75) {
            if (BelowZero(curve, truth)) {
                curve.category = Category::DIF;
            }
            Keep(std::move(curve));
        }
    }
    return true;
}

bool Drawing::Reflections(const Plot::Item& item) {
    Style(kRows[rows % 4], lay.lineWidth);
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

void Drawing::ZeroLine(const Plot::Item& item) {
    int32_t y = 0;
    if (!yPlace.Device(item.y, y)) {
        y = lay.bottom;  // far off: drawn on the edge, where no reader takes it
    }
    const int32_t from = opt.right_to_left ? lay.right : lay.left;
    const int32_t to = opt.right_to_left ? lay.left : lay.right;
    Style(kZeroLine, lay.lineWidth * 3 / 4);
    const int64_t begin = Begin();
    sink.Move(from, y);
    sink.LineTo(to, y);
    sink.Stroke();
    End(Element::ZERO_LINE, begin);
    // Only a line strictly inside the frame's height reads as the zero line.
    if (opt.keep_truth && y > lay.bottom && y < lay.top) {
        Keep(MakeCurve(Category::ZLINE, {Value(from, y), Value(to, y)}));
    }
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
    Style(kNotes, lay.lineWidth * 3 / 4);
    const int64_t begin = Begin();
    const int32_t above = y + lay.armY + lay.noteFont / 3;
    if (rotated) {
        Label(x + lay.noteFont * 35 / 100, above, lay.noteFont, true, item.text);
    } else {
        Label(x - TextWidth(item.text, lay.noteFont) / 2, above, lay.noteFont, false, item.text);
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
            return Crosses(item);
        case Element::CURVE:
            return Polyline(item);
        case Element::REFLECTIONS:
            return Reflections(item);
        case Element::ZERO_LINE:
            ZeroLine(item);
            return true;
        case Element::NOTE:
        case Element::ROTATED_NOTE:
            return Note(item);
        case Element::TEXT: {
            sink.Line(kBlack);
            const int64_t begin = Begin();
            Label(item.dx, item.dy, lay.font, item.rotated, item.text);
            End(Element::TEXT, begin);
            return true;
        }
        default: {
            const int64_t begin = Begin();
            sink.Line(item.text);
            End(Element::RAW, begin);
            return true;
        }
    }
}

void Drawing::Trailer() {
    const int64_t begin = Begin();
    sink.Line("showpage");
    sink.Line("%%Trailer");
    sink.Line("%%EOF");
    End(Element::TRAILER, begin);
}

// Whether a reader gets as far as a table, checked in the order a reader works.
void Drawing::Judge() {
    const Extent& e = sink.Drawn();
    truth.readable = false;
    if (e.points < 3 || e.left >= e.right || e.bottom >= e.top) {
        truth.problem = "too few points drawn";
    } else if (opt.faults.no_frame) {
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

}  // namespace

Plot::Plot(const Options& options) : options(options) {}

Plot::~Plot() = default;

void Plot::add_crosses(Series points, Arms arms) {
    Item item(Element::CROSSES);
    item.points = std::move(points);
    item.arms = arms;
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
    problem.clear();
    result = Truth();
    layout.clear();
    for (const Item& item : items) {
        if ((item.element == Element::TEXT || item.element == Element::REFLECTIONS) &&
            ReadsAsLabel(item.text)) {
            problem = "a text would read as a number: " + item.text;
            return false;
        }
    }
    for (const std::string* text : {&options.title, &options.x_name, &options.y_name}) {
        if (ReadsAsLabel(*text)) {
            problem = "a text would read as a number: " + *text;
            return false;
        }
    }
    Drawing drawing(options, result, layout, problem);
    if (!drawing.Prepare()) {
        return false;
    }
    if (!drawing.Open(path)) {
        problem = "cannot create " + path;
        return false;
    }
    drawing.Prolog();
    if (options.long_lines) {
        drawing.LongComment();
    }
    drawing.Legend(items);
    if (!options.faults.no_frame) {
        drawing.PlotFrame();
    }
    drawing.XAxis();
    drawing.YAxis();
    drawing.Names();
    for (const Item& item : items) {
        if (!drawing.Draw(item)) {
            drawing.Close();
            std::remove(path.c_str());
            return false;
        }
    }
    drawing.Trailer();
    if (!drawing.Close()) {
        problem = "cannot write " + path;
        return false;
    }
    if (options.keep_truth) {
        Settle(result, drawing.rotatedNotes);
        drawing.Judge();
    }
    return true;
}

}  // namespace gsasplot
