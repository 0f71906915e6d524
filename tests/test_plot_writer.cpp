// The plot writer read back through the line classifier: every element is drawn with exactly
// the records of its pattern and the geometry a reader confirms, options change nothing a
// reader sees, and the truth is what the labels in the file imply.
#include <gtest/gtest.h>

#include <algorithm>  // find_if, min, max
#include <cmath>      // fabs, pow
#include <cstdio>     // snprintf
#include <cstdlib>    // abs, getenv, system
#include <cstring>    // strlen
#include <map>
#include <string>
#include <vector>

#include "common/plot_kit.h"  // PowderOptions
#include "common/testing.h"
#include "support/byte_reader.h"
#include "scan/record.h"
#include "tools/examples.h"
#include "tools/plot.h"

namespace {

using gsasplot::Category;
using gsasplot::Element;
using gsasplot::Point;

// One record as ReadRecord delivered it. What x and y mean depends on the kind: page positions for
// moves and lines, the step for RLINETO, the font size in x for a font record, the power itself in
// x for a power-of-ten label.
struct Rec {
    // Byte position in the file where the record's line starts. In() matches it against the spans
    // the writer reports, and LineAt() cuts the raw line out from it.
    int32_t offset;
    int32_t kind;
    int32_t x;
    int32_t y;
    // The number of a tick or note label. Drawn() compares it for RK_LABEL records only.
    double value;
};

// Reads records until RK_EOF, which is not stored. A file that cannot be opened records a test
// failure and gives an empty list, so the test is marked failed even though the caller carries on.
std::vector<Rec> ReadAll(const std::string& path) {
    ByteReader reader;
    std::vector<Rec> records;
    if (!reader.Open(path.c_str())) {
        ADD_FAILURE() << "cannot open " << path;
        return records;
    }
    for (;;) {
        // A fresh zeroed record each round, so that nothing of the previous record can carry over
        // into this one.
        Rec r{0, 0, 0, 0, 0.0};
        r.kind = ReadRecord(reader, r.x, r.y, r.value, r.offset);
        if (r.kind == RK_EOF) {
            return records;
        }
        records.push_back(r);
    }
}

// The spelling used in the Patterns() table. A kind not listed here becomes "?", which occurs in
// no pattern, so such a record inside a span fails the comparison instead of passing unnoticed.
const char* KindName(int32_t kind) {
    switch (kind) {
        case RK_MOVETO:
            return "M";
        case RK_LINETO:
            return "L";
        case RK_ST:
            return "ST";
        case RK_FONT:
            return "FONT";
        case RK_LABEL:
            return "LABEL";
        case RK_EXP_LABEL:
            return "EXP";
        case RK_GCT:
            return "GCT";
        case RK_ROTATE:
            return "ROT";
        case RK_GR:
            return "GR";
        case RK_OTHER:
            return "OTHER";
        case RK_PAIR:
            return "PAIR";
        case RK_RLINETO:
            return "RLINETO";
        default:
            return "?";
    }
}

// The records whose line starts inside the span, begin included and end excluded, so two spans
// that touch share no record. File order is kept, which lets the tests address a record by its
// position in the element's pattern.
std::vector<Rec> In(const std::vector<Rec>& all, const gsasplot::Span& span) {
    std::vector<Rec> inside;
    for (const Rec& r : all) {
        if (r.offset >= span.begin && r.offset < span.end) {
            inside.push_back(r);
        }
    }
    return inside;
}

// Joins the names with single spaces and none at the ends: a move, a line and a stroke give "M L
// ST", no records give "". Repeat() joins in the same way, so the two results can be compared as
// strings.
std::string Kinds(const std::vector<Rec>& records) {
    std::string text;
    for (const Rec& r : records) {
        text += (text.empty() ? "" : " ") + std::string(KindName(r.kind));
    }
    return text;
}

// Splits at '\n' only. A '\r' stays on its line so that a caller can tell CRLF from LF, and bytes
// after the last '\n' are dropped: "a\r\nb\nc" gives "a\r" and "b".
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos;
         end = bytes.find('\n', start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Repeat("L", 3) is "L L L" and zero times is "", the same form as Kinds() produces.
std::string Repeat(const std::string& unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += (text.empty() ? "" : " ") + unit;
    }
    return text;
}

// A plot with every element a GSAS file holds, in both arm orders and both note forms.
gsasplot::Options FullOptions() {
    // The third number of an axis is its power of ten: Y from -400 to 1200 with 2 is labelled from
    // -4 to 12. The part below zero leaves room for the difference curve and the reflection rows.
    return PowderOptions({10.0, 90.0, 1}, {-400.0, 1200.0, 2}, "Test pattern  Hist 1");
}

// 61 points with X rising from 12 to 87 in steps of 1.25, so a run made from them never turns
// back. No sample falls exactly on the centre: the highest is at X 49.5, with Y about 986 plus the
// offset. A different offset therefore gives a different top.
std::vector<Point> Peak(double offset) {
    std::vector<Point> points;
    for (int i = 0; i <= 60; ++i) {
        const double x = 12.0 + i * 1.25;
        // Distance from the centre at 50 in units of 4, which is the half width: at X 54 d is 1,
        // and the height above the background is 450, half of 900.
        const double d = (x - 50.0) / 4.0;
        points.push_back({x, offset + 100.0 + 900.0 / (1.0 + d * d)});
    }
    return points;
}

// Every data point lies within the ranges of FullOptions(), since the writer refuses a cross
// outside the frame. The two texts are placed in page units instead, which is why their
// coordinates are in the thousands.
void AddEverything(gsasplot::Plot& plot) {
    plot.add_crosses(Peak(0.0));
    // A second run with the horizontal arm first, so that both arm orders are present in one file.
    // Its top of 320 differs from that of the first run.
    plot.add_crosses({{20.0, 300.0}, {21.0, 320.0}, {22.0, 310.0}},
                     gsasplot::Arms::HORIZONTAL_FIRST);
    plot.add_curve(Peak(0.0));
    std::vector<Point> difference = Peak(0.0);
    for (Point& p : difference) {
        // A curve of two levels: -220 where the peak is above 500 and -260 elsewhere. Both are
        // below zero, which is what makes a reader take it as the difference curve.
        p.y = -250.0 + (p.y > 500.0 ? 30.0 : -10.0);
    }
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    // The two rows need different heights: of two rows at one height only the first counts, as
    // TruthFollowsTheReadingRules shows.
    plot.add_reflections({30.0, 50.0, 70.0}, -80.0, "Phase A");
    plot.add_reflections({40.0, 60.0}, -150.0, "Phase B");
    plot.add_zero_line();
    // The two notes carry different numbers, because a number that is repeated is collected once
    // only.
    plot.add_note({50.0, 1100.0}, "1");
    plot.add_note({70.0, 700.0}, "2.5", true, gsasplot::Arms::HORIZONTAL_FIRST);
    plot.add_text(5000, 5000, "Rwp 8.1 percent");
    plot.add_text(6000, 3000, "Shifted", true);
}

// What one written file is checked against. The directory is held here and not in WriteFull(),
// because tests open the file again through path after that function has returned.
struct Written {
    TempDir dir;
    std::string path;
    gsasplot::Truth truth;
    std::vector<gsasplot::Span> spans;
    std::vector<Rec> records;
};

void WriteFull(Written& w, const gsasplot::Options& options, const std::string& name,
               void (*add)(gsasplot::Plot&) = AddEverything) {
    // ASSERT_TRUE needs a function returning void, so the results go into the caller's struct. If
    // writing fails the function returns early, and truth, spans and records stay as the caller
    // passed them. The add argument is a plain function pointer, so a lambda given for it cannot
    // capture anything.
    gsasplot::Plot plot(options);
    add(plot);
    w.path = w.dir.file(name);
    ASSERT_TRUE(plot.write(w.path)) << plot.error();
    // Truth and spans are taken after write(), when the file they describe exists, and are copied
    // because the plot ends with this function.
    w.truth = plot.truth();
    w.spans = plot.spans();
    w.records = ReadAll(w.path);
}

// What each element classifies into; elements of several points repeat their unit.
struct Expected {
    // Kind names as KindName() spells them, separated by exactly one space:
    // ExpectElementsClassify() counts the spaces to learn how many records a unit has.
    const char* unit;
    // True when one span holds the unit once for each point, false when the span is the unit
    // itself.
    bool repeats;
};

const std::map<Element, Expected>& Patterns() {
    // Other tests index records by their place in these patterns: the label of an X tick is record
    // 8 and that of a Y tick record 10, the power is record 2 or 4, a cross's centre is record 6,
    // and a note's cross starts at record 3, or 6 when rotated. Whoever changes a pattern must
    // change those indexes as well.
    static const std::map<Element, Expected> table = {
        {Element::LEGEND, {"M L L L L ST", false}},
        {Element::FRAME, {"M L L L L ST", false}},
        {Element::X_TICK, {"M L ST M L ST M FONT LABEL", false}},
        {Element::Y_TICK, {"M L ST M L ST M FONT GCT ROT LABEL GR", false}},
        {Element::BARE_TICK, {"M L ST M L ST", false}},
        {Element::X_EXPONENT, {"M FONT EXP", false}},
        {Element::Y_EXPONENT, {"M FONT GCT ROT EXP GR", false}},
        {Element::CROSSES, {"M L ST M L ST M", true}},
        {Element::DOTS, {"M RLINETO ST M", true}},
        {Element::REFLECTIONS, {"M L ST M", true}},
        {Element::ZERO_LINE, {"M L ST", false}},
        {Element::NOTE, {"M FONT LABEL M L ST M L ST M", false}},
        {Element::ROTATED_NOTE, {"M FONT GCT ROT LABEL GR M L ST M L ST M", false}},
        {Element::RAW, {"OTHER", false}},
        {Element::COMMENT, {"OTHER OTHER OTHER", false}},
    };
    return table;
}

// Checks every span against the table (texts, curves and the prolog have their own forms) and
// that nothing outside the spans is more than an other record.
void ExpectElementsClassify(const Written& w) {
    for (const gsasplot::Span& span : w.spans) {
        const std::vector<Rec> inside = In(w.records, span);
        const std::string kinds = Kinds(inside);
        const auto found = Patterns().find(span.element);
        if (found != Patterns().end()) {
            const std::string unit = found->second.unit;
            // The unit of CROSSES has six spaces and so seven records: a span of 427 records must
            // be 61 crosses. The division drops a remainder, so with 428 records the expected text
            // is still 61 units long and the comparison fails.
            const std::size_t points =
                found->second.repeats
                    ? inside.size() / (1 + std::count(unit.begin(), unit.end(), ' '))
                    : 1;
            EXPECT_EQ(kinds, Repeat(unit, points)) << "element " << static_cast<int>(span.element);
        } else if (span.element == Element::CURVE) {
            // One path for the whole curve: a move, lines only, and a single stroke. A span of 62
            // records must hold 60 lines between the two.
            EXPECT_EQ(kinds, "M " + Repeat("L", inside.size() - 2) + " ST");
        } else if (span.element == Element::TEXT) {
            // A long text reads as several other records, one per 79-byte piece.
            if (kinds != "M FONT GCT ROT OTHER GR") {
                EXPECT_EQ(kinds, "M FONT " + Repeat("OTHER", inside.size() - 2));
            }
        } else {
            // The prolog, page set-up, colour, dash, page end and trailer arrive here. They may be
            // any number of lines, but none of them may look like a drawing record.
            EXPECT_EQ(kinds, Repeat("OTHER", inside.size())) << static_cast<int>(span.element);
        }
    }
    // A move or stroke between two spans would be drawing that a reader sees and no element
    // accounts for, so this second pass starts from the records and not from the spans.
    for (const Rec& r : w.records) {
        const bool inSpan = std::any_of(
            w.spans.begin(), w.spans.end(),
            [&](const gsasplot::Span& s) { return r.offset >= s.begin && r.offset < s.end; });
        if (!inSpan) {
            EXPECT_EQ(r.kind, RK_OTHER) << "offset " << r.offset;
        }
    }
}

TEST(PlotWriter, EveryElementClassifiesAsItsPattern) {
    Written w;
    WriteFull(w, FullOptions(), "full.ps");
    ExpectElementsClassify(w);
    // ExpectElementsClassify() checks only the spans that exist, so an element the writer left out
    // would go unnoticed there. This loop asks for each one by name.
    for (const auto& entry : Patterns()) {
        if (entry.first == Element::BARE_TICK || entry.first == Element::RAW ||
            entry.first == Element::COMMENT || entry.first == Element::DOTS) {
            continue;  // drawn only on request, below
        }
        EXPECT_TRUE(std::any_of(w.spans.begin(), w.spans.end(),
                                [&](const gsasplot::Span& s) { return s.element == entry.first; }))
            << "element " << static_cast<int>(entry.first) << " missing";
    }
    // The legend box comes before the frame, so that a reader meets the small box first.
    const auto legend = std::find_if(w.spans.begin(), w.spans.end(), [](const gsasplot::Span& s) {
        return s.element == Element::LEGEND;
    });
    const auto frame = std::find_if(w.spans.begin(), w.spans.end(), [](const gsasplot::Span& s) {
        return s.element == Element::FRAME;
    });
    // Spans are in file order, so comparing iterators compares places in the file. A missing
    // legend gives end() and fails here; a missing frame has already been reported by the loop
    // above.
    EXPECT_LT(legend, frame);
}

// The drawing records a reader takes: kind, coordinates and label values, without the others.
std::vector<std::vector<double>> Drawn(const std::vector<Rec>& records) {
    std::vector<std::vector<double>> out;
    for (const Rec& r : records) {
        // Offsets are left out as well, because CRLF and blank lines move every later record. All
        // fields become doubles so that whole rows compare with ==, and the value counts for
        // labels only, as zero stands in for it elsewhere.
        if (r.kind != RK_OTHER) {
            out.push_back(
                {double(r.kind), double(r.x), double(r.y), r.kind == RK_LABEL ? r.value : 0});
        }
    }
    return out;
}

// The options a real file shows change nothing a reader takes from it.
TEST(PlotWriter, LineEndsBlankLinesAndLongLinesClassifyAlike) {
    Written plain;
    WriteFull(plain, FullOptions(), "plain.ps");
    // The first three variants change one option each, so a failure names its cause; the last one
    // turns all of them on together.
    struct Variant {
        const char* name;
        gsasplot::LineEnd end;
        int blanks;
        bool longLines;
    };
    const Variant variants[] = {{"crlf", gsasplot::LineEnd::CRLF, 0, false},
                                {"blanks", gsasplot::LineEnd::LF, 3, false},
                                {"long", gsasplot::LineEnd::LF, 0, true},
                                {"all", gsasplot::LineEnd::CRLF, 2, true}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        gsasplot::Options o = FullOptions();
        o.line_end = v.end;
        // Zero writes no blank lines at all, which the check on anyBlank below relies on.
        o.blank_every = v.blanks;
        o.long_lines = v.longLines;
        Written w;
        WriteFull(w, o, "variant.ps");
        EXPECT_EQ(Drawn(w.records), Drawn(plain.records));
        ExpectElementsClassify(w);
        const bool crlf = v.end == gsasplot::LineEnd::CRLF;
        bool allCrlf = true, anyBlank = false;
        std::size_t longest = 0;
        // A copy of each line, because the '\r' is removed from it below.
        for (std::string line : Lines(ReadFileBytes(w.path))) {
            // Holds only if every single line ends in '\r'. In an LF file the first line already
            // makes it false, and a blank line in a CRLF file still counts, since it is "\r" at
            // this point.
            allCrlf = allCrlf && !line.empty() && line.back() == '\r';
            // The '\r' must go before the next two measurements: it would make a blank line look
            // filled, and would count a line of 79 characters as 80 and so as a long one.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            anyBlank = anyBlank || line.find_first_not_of(" \t") == std::string::npos;
            longest = std::max(longest, line.size());
        }
        EXPECT_EQ(allCrlf, crlf);
        EXPECT_EQ(anyBlank, v.blanks > 0);
        // Works in both directions: without the option no line may pass 79 characters, and with it
        // at least one has to.
        EXPECT_EQ(longest > 79, v.longLines);
    }
}
// The geometry a reader confirms, measured on the records of the file.
TEST(PlotWriter, ElementsHaveTheGeometryReadersConfirm) {
    gsasplot::Options o = FullOptions();
    // The last two numbers are the width and height, measured below as 15000 and 5000. Being
    // different from each other, they would expose a mix-up of the two directions.
    o.frame = {3000, 2000, 15000, 5000};  // another size and place
    o.right_to_left = true;
    o.frame_vertical_first = true;
    Written w;
    WriteFull(w, o, "geometry.ps");
    // Gives the records of the first span of that kind. It dereferences the search result
    // directly, so it may be asked only for elements this plot is known to contain.
    const auto first = [&](Element e) {
        return In(w.records,
                  *std::find_if(w.spans.begin(), w.spans.end(),
                                [&](const gsasplot::Span& s) { return s.element == e; }));
    };
    const std::vector<Rec> f = first(Element::FRAME);
    // Records 0 and 2 are opposite corners whichever side is drawn first, so min and max give the
    // frame's edges under frame_vertical_first and right_to_left alike.
    const int32_t left = std::min(f[0].x, f[2].x), right = std::max(f[0].x, f[2].x);
    const int32_t bottom = std::min(f[0].y, f[2].y), top = std::max(f[0].y, f[2].y);
    EXPECT_EQ(right - left, 15000);
    EXPECT_EQ(top - bottom, 5000);
    EXPECT_TRUE(f[4].x == f[0].x && f[4].y == f[0].y) << "the frame's path closes";
    int32_t l = f[0].x, r = l, b = f[0].y, t = b;
    // The extent of everything drawn, from moves and lines only, since the x of a font or power
    // label is not a position.
    for (const Rec& rec : w.records) {
        if (rec.kind == RK_MOVETO || rec.kind == RK_LINETO) {
            l = std::min(l, rec.x), r = std::max(r, rec.x), b = std::min(b, rec.y),
            t = std::max(t, rec.y);
        }
    }
    // The frame has to take up more than 65 % of the whole drawing in both directions, while the
    // legend must stay under 65 % of the frame's width. Both boxes have the same record pattern,
    // so size is what tells them apart.
    EXPECT_GT(double(right - left) / (r - l), 0.65);
    EXPECT_GT(double(top - bottom) / (t - b), 0.65);
    const std::vector<Rec> legend = first(Element::LEGEND);
    EXPECT_LT(double(std::abs(legend[1].x - legend[0].x)) / (right - left), 0.65);
    // Where a power of ten stands tells its axis: the X one starts further right than up, the Y
    // one further up than right. A frame or label placement that breaks this would swap the two
    // scales.
    EXPECT_GT(first(Element::X_EXPONENT)[0].x, first(Element::X_EXPONENT)[0].y);
    EXPECT_LT(first(Element::Y_EXPONENT)[0].x, first(Element::Y_EXPONENT)[0].y);

    for (const gsasplot::Span& span : w.spans) {
        const std::vector<Rec> q = In(w.records, span);
        if (span.element == Element::X_TICK) {
            EXPECT_TRUE(q[0].x == q[1].x && q[3].x == q[0].x && q[4].x == q[0].x);
            // A tick is two strokes at one X, records 0 and 1 and records 3 and 4, one standing on
            // the bottom edge and the other hanging from the top edge. Taking the extremes of all
            // four leaves open which is drawn first.
            EXPECT_EQ(std::min({q[0].y, q[1].y, q[3].y, q[4].y}), bottom);
            EXPECT_EQ(std::max({q[0].y, q[1].y, q[3].y, q[4].y}), top);
            // The tick must be shorter than a tenth of the frame's height, here 500 units.
            EXPECT_LT(std::abs(q[0].y - q[1].y) / 5000.0, 0.1);
        } else if (span.element == Element::Y_TICK) {
            // The same test with the axes exchanged: one height, one stroke touching the left edge
            // and the other touching the right.
            EXPECT_TRUE(q[0].y == q[1].y && q[3].y == q[0].y && q[4].y == q[0].y);
            EXPECT_EQ(std::min({q[0].x, q[1].x, q[3].x, q[4].x}), left);
            EXPECT_EQ(std::max({q[0].x, q[1].x, q[3].x, q[4].x}), right);
        } else if (span.element == Element::CROSSES || span.element == Element::NOTE ||
                   span.element == Element::ROTATED_NOTE) {
            // Where the seven-record crosses begin: at once in a run of crosses, after the three
            // label records of a note, after the six of a rotated one.
            const std::size_t from =
                span.element == Element::NOTE ? 3 : (span.element == Element::CROSSES ? 0 : 6);
            for (std::size_t i = from; i + 7 <= q.size(); i += 7) {
                const Rec* c = &q[i];
                // The first arm decides the order, and v0, v1, h0 and h1 then name the ends the
                // same way for both orders. With the horizontal arm first, the vertical one is
                // taken from records 3 and 4.
                const bool vertical = c[0].x == c[1].x;
                const Rec& v0 = vertical ? c[0] : c[3];
                const Rec& v1 = vertical ? c[1] : c[4];
                const Rec& h0 = vertical ? c[3] : c[0];
                const Rec& h1 = vertical ? c[4] : c[1];
                // Needed for both arms, because the choice above has looked at one of them only: a
                // slanted first arm would have been taken for a horizontal one.
                EXPECT_TRUE(v0.x == v1.x && h0.y == h1.y);
                EXPECT_TRUE(c[6].x == v0.x && c[6].y == h0.y) << "the closing move is the centre";
                // Strictly between the ends, so that the arms really cross and do not just meet in
                // a corner or a T.
                EXPECT_TRUE(std::min(h0.x, h1.x) < v0.x && v0.x < std::max(h0.x, h1.x));
                EXPECT_TRUE(std::min(v0.y, v1.y) < h0.y && h0.y < std::max(v0.y, v1.y));
                EXPECT_TRUE(c[6].x >= left && c[6].x <= right && c[6].y >= bottom && c[6].y <= top);
                // Limits of 750 units in width and 250 in height for this frame, which keep a
                // cross far smaller than any box or curve.
                EXPECT_LT(std::abs(h0.x - h1.x) / 15000.0, 0.05);
                EXPECT_LT(std::abs(v0.y - v1.y) / 5000.0, 0.05);
            }
        } else if (span.element == Element::REFLECTIONS) {
            // Four records for each reflection: the stroke from record 0 to 1, its ST, and a
            // closing move that marks the height inside the stroke.
            for (std::size_t i = 0; i < q.size(); i += 4) {
                EXPECT_TRUE(q[i].x == q[i + 1].x && q[i + 3].x == q[i].x);
                EXPECT_TRUE(q[i].y == q[0].y && q[i + 1].y == q[1].y && q[i + 3].y == q[3].y)
                    << "a row shares its three heights";
                EXPECT_TRUE(std::min(q[i].y, q[i + 1].y) < q[i + 3].y &&
                            q[i + 3].y < std::max(q[i].y, q[i + 1].y));
                EXPECT_GT(std::min(q[i].y, q[i + 1].y), bottom);
                EXPECT_LE(std::abs(q[i].y - q[i + 1].y), 0.05 * 5000);
            }
            // A row with a single reflection has no order to check. The positions were added in
            // rising order, so a falling X here comes from the right_to_left option.
            if (q.size() >= 8) {
                EXPECT_GT(q[0].x, q[4].x) << "drawn right to left";
            }
        } else if (span.element == Element::ZERO_LINE) {
            EXPECT_EQ(q[0].y, q[1].y);
            EXPECT_TRUE(q[0].y > bottom && q[0].y < top);
            // The zero line must cross more than three quarters of the frame, over 11250 of its
            // 15000 units.
            EXPECT_GT(std::abs(q[0].x - q[1].x) / 15000.0, 0.75);
            EXPECT_GT(q[0].x, q[1].x) << "drawn right to left";
        }
    }
}

// The straight line a reader fits through the first and last label of an axis.
struct LabelMap {
    // Label values v0 and v1 at the device positions d0 and d1. The line divides by d1 - d0, so
    // the two labels must stand at different places.
    double v0 = 0, d0 = 0, v1 = 0, d1 = 0;
    // With label 10 at 1000 and label 90 at 9000, position 5000 gives 10 + 80 * 4000 / 8000 = 50.
    double operator()(double d) const { return v0 + (v1 - v0) * (d - d0) / (d1 - d0); }
};

// Reads the calibration from the records alone: tick labels, power-of-ten labels.
void Calibrate(const Written& w, LabelMap& x, LabelMap& y) {
    // An axis without a power-of-ten label keeps the factor 1.
    double sx = 1, sy = 1;
    std::vector<std::pair<double, double>> xs, ys;
    for (const gsasplot::Span& span : w.spans) {
        const std::vector<Rec> q = In(w.records, span);
        if (span.element == Element::X_TICK) {
            // A pair of label value and tick position. The position comes from the tick's stroke
            // and not from where its text starts, as the text is placed beside the tick.
            xs.push_back({q[8].value, q[0].x});
        } else if (span.element == Element::Y_TICK) {
            ys.push_back({q[10].value, q[0].y});
        } else if (span.element == Element::X_EXPONENT) {
            sx = std::pow(10.0, q[2].x);
        } else if (span.element == Element::Y_EXPONENT) {
            sy = std::pow(10.0, q[4].x);
        }
    }
    // Sorting by value makes front and back the smallest and largest label, whatever order the
    // ticks were drawn in. The scale is positive, so multiplying by it afterwards keeps that
    // order. Both axes must have ticks by now.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    x = {xs.front().first * sx, xs.front().second, xs.back().first * sx, xs.back().second};
    y = {ys.front().first * sy, ys.front().second, ys.back().first * sy, ys.back().second};
}

// The truth holds what the file says, read as a reader reads it, for powers of ten of both
// signs and none.
TEST(PlotWriter, TruthIsWhatTheLabelsImply) {
    const int exponents[] = {-3, 0, 2};
    for (int e : exponents) {
        SCOPED_TRACE(e);
        gsasplot::Options o = FullOptions();
        const double unit = std::pow(10.0, e);
        // Divided by its own power, each of these ranges is again -4 to 12. For e = -3 it is
        // -0.004 to 0.012, so only the scale changes between rounds and not the labels.
        o.y = {-400.0 * unit / 100, 1200.0 * unit / 100, e};
        // The X axis takes the opposite sign, so the two scales cannot be exchanged unnoticed. For
        // e = 0 it takes 1, which leaves the Y axis as the one without a power.
        o.x.exponent = e == 0 ? 1 : -e;
        o.x.min *= std::pow(10.0, o.x.exponent);
        o.x.max *= std::pow(10.0, o.x.exponent);
        gsasplot::Plot plot(o);
        std::vector<Point> points = Peak(0.0);
        for (Point& p : points) {
            // The points follow their axes: for e = -3 the first X becomes 12000, and a Y of 100
            // becomes 0.001.
            p = {p.x * std::pow(10.0, o.x.exponent), p.y * unit / 100};
        }
        plot.add_crosses(points);
        Written w;
        w.path = w.dir.file("truth.ps");
        ASSERT_TRUE(plot.write(w.path)) << plot.error();
        w.truth = plot.truth();
        w.spans = plot.spans();
        w.records = ReadAll(w.path);
        ASSERT_TRUE(w.truth.readable) << w.truth.problem;
        LabelMap x, y;
        Calibrate(w, x, y);
        EXPECT_DOUBLE_EQ(w.truth.scale_y, std::pow(10.0, e));
        // One device unit expressed in axis values. It is the difference of two nearby numbers, so
        // the tolerance grows with their size.
        EXPECT_NEAR(w.truth.unit_x, (x(1) - x(0)), 1e-12 * std::fabs(x(0)) + 1e-15);
        const std::vector<gsasplot::Curve>& exp = w.truth.of(Category::EXP);
        ASSERT_EQ(exp.size(), 1u);
        // Nothing may be dropped or split, because the loop below pairs point i with cross i.
        ASSERT_EQ(exp[0].points.size(), points.size());
        const std::vector<Rec> q = In(
            w.records, *std::find_if(w.spans.begin(), w.spans.end(), [](const gsasplot::Span& s) {
                return s.element == Element::CROSSES;
            }));
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The closing move of cross i: seven records for each cross before it, then the
            // seventh of its own, so cross 2 has its centre at record 20.
            const Rec& centre = q[7 * i + 6];
            // Against the calibration only rounding error is allowed, a billionth of a device
            // unit. The looser comparison further down is with the requested point, which had to
            // move to a whole device position.
            EXPECT_NEAR(exp[0].points[i].x, x(centre.x), 1e-9 * std::fabs(w.truth.unit_x));
            EXPECT_NEAR(exp[0].points[i].y, y(centre.y), 1e-9 * std::fabs(w.truth.unit_y));
            // Within one device unit of what was asked for.
            EXPECT_LE(std::fabs(exp[0].points[i].x - points[i].x), std::fabs(w.truth.unit_x));
            EXPECT_LE(std::fabs(exp[0].points[i].y - points[i].y), std::fabs(w.truth.unit_y));
        }
        EXPECT_EQ(exp[0].direction, gsasplot::Direction::INCREASING);
    }
}

// How the drawn elements become curves: categories, dropped and split curves, notes.
TEST(PlotWriter, TruthFollowsTheReadingRules) {
    gsasplot::Options o;
    o.x = {0.0, 100.0, 0};
    o.y = {-100.0, 100.0, 0};
    o.frame = {1000, 1000, 8000, 4000};  // 80 device units per X unit, 20 per Y unit
    gsasplot::Plot plot(o);
    // Spaces n points evenly with both ends included. n must be at least 2, as it divides by n -
    // 1.
    const auto line = [](double from, double to, double y, int n) {
        std::vector<Point> p;
        for (int i = 0; i < n; ++i) {
            p.push_back({from + (to - from) * i / (n - 1), y});
        }
        return p;
    };
    plot.add_crosses({{10, 50}, {20, 60}, {30, 55}, {25, 40}, {40, 45}});  // turns back at 25
    plot.add_crosses({{10, -10}, {20, -20}});                              // below zero
    plot.add_crosses({{50, 10}});                                          // a lone cross
    plot.add_curve(line(0, 100, 30, 11));                                  // calculated
    plot.add_curve(line(0, 100, -30, 11), gsasplot::Role::DIFFERENCE);     // below zero
    // 74 of the frame's 100 units. It leaves no trace in the truth: the only calculated curve
    // found below is the one at height 30.
    plot.add_curve(line(0, 74, 20, 11));                                   // too narrow
    std::vector<Point> leaving = line(0, 100, 10, 11);
    // Y ends at -100, so this one point takes the curve out of the frame, and the whole curve is
    // then missing from the truth.
    leaving[5].y = -150;  // leaves the frame
    plot.add_curve(leaving);
    plot.add_reflections({10, 30}, -50, "A");
    plot.add_reflections({20}, -50, "A again");  // the same height: refused
    plot.add_note({40, 60}, "7", true);
    plot.add_note({60, 60}, "7");  // the same number; the plain note is collected first
    plot.add_note({80, 60}, "12.5");
    plot.add_zero_line();
    TempDir dir;
    ASSERT_TRUE(plot.write(dir.file("rules.ps"))) << plot.error();
    const gsasplot::Truth& t = plot.truth();
    ASSERT_TRUE(t.readable) << t.problem;
    EXPECT_DOUBLE_EQ(t.unit_x, 1.0 / 80);
    EXPECT_DOUBLE_EQ(t.unit_y, 1.0 / 20);
    const auto xs = [](const gsasplot::Curve& c) {
        std::vector<double> v;
        for (const Point& p : c.points) {
            v.push_back(p.x);
        }
        return v;
    };
    ASSERT_EQ(t.of(Category::EXP).size(), 2u);
    // Exact comparison works because each coordinate asked for falls on a whole device unit: X 25
    // lies 25 * 80 = 2000 units from the left edge. The run breaks where X falls from 30 to 25,
    // and the turning point opens the second curve.
    EXPECT_EQ(xs(t.of(Category::EXP)[0]), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(xs(t.of(Category::EXP)[1]), (std::vector<double>{25, 40}));
    // Observed points below zero are a category of their own and do not join the observed curves.
    ASSERT_EQ(t.of(Category::PLOT).size(), 1u);
    EXPECT_EQ(t.of(Category::PLOT)[0].points[1].y, -20);
    ASSERT_EQ(t.of(Category::THE).size(), 1u);
    EXPECT_EQ(t.of(Category::THE)[0].top, 30);
    ASSERT_EQ(t.of(Category::DIF).size(), 1u);
    EXPECT_EQ(t.of(Category::DIF)[0].top, -30);
    ASSERT_EQ(t.of(Category::REF).size(), 1u);
    EXPECT_EQ(xs(t.of(Category::REF)[0]), (std::vector<double>{10, 30}));
    EXPECT_EQ(t.of(Category::REF)[0].top, -50);
    ASSERT_EQ(t.of(Category::AUX).size(), 2u);
    EXPECT_EQ(t.of(Category::AUX)[0].points[0].x, 60);  // the plain one of the two 7s
    // The Y of a note's point is the number it carries, not its height: this note was drawn at 60
    // and reads as 7.
    EXPECT_EQ(t.of(Category::AUX)[0].points[0].y, 7);
    EXPECT_EQ(t.of(Category::AUX)[1].points[0].y, 12.5);
    ASSERT_EQ(t.of(Category::ZLINE).size(), 1u);
    EXPECT_EQ(xs(t.of(Category::ZLINE)[0]), (std::vector<double>{0, 100}));
    EXPECT_EQ(t.orientation, gsasplot::Direction::INCREASING);
    EXPECT_TRUE(t.left == 0 && t.right == 100 && t.bottom == -100 && t.top == 100);
}

// GSAS draws its curves and zero line across its data: on a plot range wider than the data
// they are measured against the observed points; in a zoom whose Y axis does not reach zero,
// the curve drawn around the zero line is the difference curve.
TEST(PlotWriter, TruthMeasuresAgainstTheDataAndFindsTheDifferenceByItsZeroLine) {
    // 24 points alternating below and above y, so the curve's top is y + zigzag. The different
    // amplitudes and heights give each curve a top by which it can be recognised.
    const auto line = [](double from, double to, double y, double zigzag) {
        std::vector<Point> p;
        for (int i = 0; i < 24; ++i) {
            p.push_back({from + (to - from) * i / 23, y + (i % 2 == 0 ? -zigzag : zigzag)});
        }
        return p;
    };
    struct Case {
        const char* what;
        gsasplot::Axis y;
        // Tested with isnan, since NaN compares unequal even to itself.
        double zeroLine;  // its Y; NaN for none
        std::vector<double> calculatedTops, differenceTops, zeroLineXs;
    };
    const double none = std::nan("");
    const Case cases[] = {
        // The data from 15 to 130 of a frame from 0 to 150: 77 % of the frame, the short curve
        // 22 %.
        {"a range wider than the data", {-100.0, 100.0, 0}, -60.0, {1}, {-58}, {15, 130}},
        {"a zoom: the zero line above zero",
         {2000.0, 3000.0, 0},
         2200.0,
         {2501},
         {2202},
         {15, 130}},
        {"the zoom without its zero line: no curve below zero",
         {2000.0, 3000.0, 0},
         none,
         {2202, 2501},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gsasplot::Options o;
        o.x = {0.0, 150.0, 0};
        o.y = c.y;
        o.frame = {1000, 1000, 7500, 4000};  // 50 device units per X unit
        gsasplot::Plot plot(o);
        // Turns a share of the Y range into a value, so one set of curves serves both ranges: 0.5
        // is 0 on the first axis and 2500 on the zoomed one.
        const auto at = [&c](double share) { return c.y.min + share * (c.y.max - c.y.min); };
        plot.add_crosses(line(15, 130, at(0.4), 10));
        plot.add_curve(line(15, 130, at(0.5), 1));
        // 25 of the data's 115 units, too short to count, so its top appears in no expected list.
        plot.add_curve(line(15, 40, at(0.7), 1));  // a short stray curve
        if (!std::isnan(c.zeroLine)) {
            plot.add_curve(line(15, 130, c.zeroLine, 2), gsasplot::Role::DIFFERENCE);
            plot.add_zero_line(c.zeroLine, 15, 130);
        } else {
            // On the zoomed axis 0.2 is 2200, the height the difference curve has in the case
            // before. The missing zero line is thus all that separates the two cases, and it turns
            // this curve into a second calculated one.
            plot.add_curve(line(15, 130, at(0.2), 2), gsasplot::Role::DIFFERENCE);
        }
        TempDir dir;
        ASSERT_TRUE(plot.write(dir.file("data.ps"))) << plot.error();
        const gsasplot::Truth& t = plot.truth();
        ASSERT_TRUE(t.readable) << t.problem;
        const auto tops = [&t](Category category) {
            std::vector<double> v;
            for (const gsasplot::Curve& curve : t.of(category)) {
                // A drawn top sits on a whole device unit, a quarter of a Y unit on the zoomed
                // axis, so it is rounded before being compared with whole numbers.
                v.push_back(std::round(curve.top));
            }
            // The order in which curves were collected is not under test here.
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(tops(Category::THE), c.calculatedTops);
        EXPECT_EQ(tops(Category::DIF), c.differenceTops);
        std::vector<double> zeroLineXs;
        for (const gsasplot::Curve& zero : t.of(Category::ZLINE)) {
            for (const Point& p : zero.points) {
                zeroLineXs.push_back(p.x);
            }
        }
        EXPECT_EQ(zeroLineXs, c.zeroLineXs);
    }
}

TEST(PlotWriter, RightToLeftReversesEveryCurveAndMixedDirectionsAreUnreadable) {
    gsasplot::Options o = FullOptions();
    o.right_to_left = true;
    gsasplot::Plot plot(o);
    AddEverything(plot);
    TempDir dir;
    ASSERT_TRUE(plot.write(dir.file("rtl.ps"))) << plot.error();
    EXPECT_TRUE(plot.truth().readable) << plot.truth().problem;
    EXPECT_EQ(plot.truth().orientation, gsasplot::Direction::DECREASING);
    // AddEverything() supplies rising X, so the reversal seen here is the writer's work.
    const std::vector<Point>& exp = plot.truth().of(Category::EXP)[0].points;
    EXPECT_GT(exp.front().x, exp.back().x);

    gsasplot::Options mixedOptions = FullOptions();
    gsasplot::Plot mixed(mixedOptions);
    mixed.add_curve(Peak(0.0));
    std::vector<Point> back = Peak(50.0);  // another top: a reader would refuse a second 1000
    std::reverse(back.begin(), back.end());
    mixed.add_curve(back);
    ASSERT_TRUE(mixed.write(dir.file("mixed.ps"))) << mixed.error();
    // Without right_to_left the writer keeps the order it is given, so one curve rises and the
    // other falls, and the plot has no single direction.
    EXPECT_EQ(mixed.truth().orientation, gsasplot::Direction::MIXED);
    EXPECT_FALSE(mixed.truth().readable);
}

// Deliberately broken plots: what is missing from the file, and the truth says unreadable.
TEST(PlotWriter, FaultsAreDrawnAndMarkedUnreadable) {
    struct Case {
        const char* name;
        gsasplot::Faults faults;
    };
    // One fault in each set, the others left off, so every case tests a single defect.
    gsasplot::Faults noFrame, oneY, repeatedX;
    noFrame.no_frame = true;
    oneY.one_y_label = true;
    repeatedX.repeated_x_label = true;
    for (const Case& c : {Case{"no frame", noFrame}, Case{"one Y label", oneY},
                          Case{"repeated X label", repeatedX}}) {
        SCOPED_TRACE(c.name);
        gsasplot::Options o = FullOptions();
        // A legend box has the same record pattern as a frame, so it is left out: the file without
        // a frame then has no box at all.
        o.legend = false;
        o.faults = c.faults;
        Written w;
        WriteFull(w, o, "fault.ps");
        EXPECT_FALSE(w.truth.readable);
        EXPECT_FALSE(w.truth.problem.empty());
        ExpectElementsClassify(w);
        int frames = 0, yLabels = 0;
        std::vector<double> xLabels;
        for (const gsasplot::Span& s : w.spans) {
            frames += s.element == Element::FRAME ? 1 : 0;
            yLabels += s.element == Element::Y_TICK ? 1 : 0;
            if (s.element == Element::X_TICK) {
                xLabels.push_back(In(w.records, s)[8].value);
            }
        }
        // Each line compares the symptom with its flag, so it fails both when a requested fault is
        // absent and when a fault shows up in a case that did not ask for it.
        EXPECT_EQ(frames == 0, c.faults.no_frame);
        EXPECT_EQ(yLabels == 1, c.faults.one_y_label);
        EXPECT_EQ(xLabels[0] == xLabels[1], c.faults.repeated_x_label);
    }
    TempDir dir;
    ASSERT_TRUE(gsasplot::WriteNotAPlot(dir.file("other.ps")));
    for (const Rec& r : ReadAll(dir.file("other.ps"))) {
        EXPECT_EQ(r.kind, RK_OTHER) << "offset " << r.offset;
    }
}

// The add methods report nothing themselves; a bad element surfaces when write() returns false.
// Each refusal must also give a reason and leave no file behind. The last two cases are texts that
// would read as a number or a power of ten and so upset a reader's calibration.
TEST(PlotWriter, RefusesWhatItCannotDrawAsAsked) {
    struct Case {
        const char* name;
        void (*add)(gsasplot::Plot&);
        gsasplot::Frame frame;
    };
    const Case cases[] = {
        {"cross outside",
         [](gsasplot::Plot& p) {
             p.add_crosses({{10, 10}, {150, 10}});
         },
         {}},
        {"short curve",
         [](gsasplot::Plot& p) {
             p.add_curve({{10, 10}, {20, 10}, {30, 10}});
         },
         {}},
        {"bad number",
         [](gsasplot::Plot& p) {
             p.add_note({50, 50}, "1e3");
         },
         {}},
        {"tick outside", [](gsasplot::Plot& p) { p.add_reflections({50}, 0.0, "A"); }, {}},
        {"tiny frame", [](gsasplot::Plot&) {}, {100, 100, 150, 150}},
        {"text as number", [](gsasplot::Plot& p) { p.add_text(2000, 2000, " 1-2"); }, {}},
        {"text as power", [](gsasplot::Plot& p) { p.add_text(2000, 2000, "x 10 e+3"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gsasplot::Options o;
        o.frame = c.frame;
        gsasplot::Plot plot(o);
        c.add(plot);
        TempDir dir;
        EXPECT_FALSE(plot.write(dir.file("bad.ps")));
        EXPECT_FALSE(plot.error().empty());
        EXPECT_FALSE(FileExists(dir.file("bad.ps")));
    }
}

// A generated series streams the same file as the same points held in a vector.
TEST(PlotWriter, GeneratedSeriesWriteTheSameFile) {
    // The point depends on the index alone, so asking for it again gives the same answer. X runs
    // from 10 to 89.98 and Y stays within 200 to 699, both inside the frame; for i = 14 Y is 200 +
    // 518 % 500 = 218.
    const auto at = [](std::size_t i) { return Point{10.0 + i * 0.02, 200.0 + (i * 37 % 500)}; };
    std::vector<Point> held;
    for (std::size_t i = 0; i < 4000; ++i) {
        held.push_back(at(i));
    }
    TempDir dir;
    gsasplot::Options o = FullOptions();
    gsasplot::Plot fromVector(o);
    fromVector.add_crosses(held);
    fromVector.add_curve(held);
    ASSERT_TRUE(fromVector.write(dir.file("vector.ps")));
    // The plot then keeps neither truth nor spans, which must not alter a single byte of the file.
    o.keep_truth = false;
    gsasplot::Plot streamed(o);
    streamed.add_crosses(gsasplot::Series(held.size(), at));
    streamed.add_curve(gsasplot::Series(held.size(), at));
    ASSERT_TRUE(streamed.write(dir.file("streamed.ps")));
    EXPECT_EQ(ReadFileBytes(dir.file("streamed.ps")), ReadFileBytes(dir.file("vector.ps")));
    EXPECT_TRUE(streamed.spans().empty());
}

// The committed samples are what the writer makes now, and each reads as it should.
TEST(PlotWriter, ExamplesAreUpToDateAndReadable) {
    TempDir dir;
    std::string error;
    std::vector<gsasplot::ExamplePlot> written;
    ASSERT_TRUE(gsasplot::WriteExamples(dir.path(), error, &written)) << error;
    ASSERT_EQ(written.size(), gsasplot::ExampleNames().size());
    for (const gsasplot::ExamplePlot& example : written) {
        SCOPED_TRACE(example.name);
        // The samples are read from the source tree, whose path the build supplies as a macro.
        const std::string committed =
            ReadFileBytes(std::string(ZELK_SOURCE_DIR) + "/examples/" + example.name);
        ASSERT_FALSE(committed.empty()) << "regenerate with: zelk-plot --examples examples";
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files in full on a
        // difference.
        EXPECT_TRUE(committed == ReadFileBytes(dir.file(example.name)))
            << "regenerate with: zelk-plot --examples examples";
        // Filled by hand, as WriteExamples() has already written the files and returned their
        // truth and spans.
        Written w;
        w.path = dir.file(example.name);
        w.truth = example.truth;
        w.spans = example.spans;
        w.records = ReadAll(w.path);
        ExpectElementsClassify(w);
        // One sample is deliberately no plot and must be judged unreadable; all the others must be
        // readable.
        const bool plot = example.name != "not-a-plot.ps";
        EXPECT_EQ(w.truth.readable, plot) << w.truth.problem;
        if (plot) {
            EXPECT_EQ(w.truth.of(Category::EXP).size(), 1u);
            EXPECT_EQ(w.truth.of(Category::THE).size(), 1u);
            EXPECT_EQ(w.truth.of(Category::DIF).size(), 1u);
            EXPECT_EQ(w.truth.of(Category::ZLINE).size(), 1u);
            EXPECT_FALSE(w.truth.of(Category::REF).empty());
        }
    }
}

// ---- The GSAS dialect ----

gsasplot::Options GsasOptions() {
    gsasplot::Options o = FullOptions();
    o.dialect = gsasplot::Dialect::GSAS;
    o.subtitle = "Lambda 1.9090 A, L-S cycle 18";
    return o;
}

// Everything of AddEverything, and a run of dots whose top no other observed run has.
void AddEverythingAndDots(gsasplot::Plot& plot) {
    AddEverything(plot);
    plot.add_dots(Peak(60.0));
}

// The text of the line that starts at `offset`, without its line end.
std::string LineAt(const std::string& bytes, int32_t offset) {
    // The offset must lie within the file. If no '\n' follows, end is npos and substr stops at the
    // end of the bytes, so an unfinished last line comes back whole.
    const std::size_t end = bytes.find('\n', static_cast<std::size_t>(offset));
    std::string line = bytes.substr(static_cast<std::size_t>(offset), end - offset);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::vector<Element> ElementsOf(const std::vector<gsasplot::Span>& spans) {
    std::vector<Element> elements;
    for (const gsasplot::Span& s : spans) {
        elements.push_back(s.element);
    }
    return elements;
}

bool Has(const std::vector<gsasplot::Span>& spans, Element e) {
    return std::any_of(spans.begin(), spans.end(),
                       [&](const gsasplot::Span& s) { return s.element == e; });
}

// Two truths hold the same curves, point for point, and judge the plot alike.
void ExpectSameTruth(const gsasplot::Truth& a, const gsasplot::Truth& b) {
    // Plain equality is meant: two files with the same labels and positions go through the same
    // arithmetic, so there is no rounding to allow for.
    EXPECT_EQ(a.readable, b.readable);
    EXPECT_EQ(a.problem, b.problem);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.scale_x, b.scale_x);
    EXPECT_EQ(a.scale_y, b.scale_y);
    for (int c = 0; c < gsasplot::kCategoryCount; ++c) {
        const Category category = static_cast<Category>(c);
        // The size checks guard the indexing that follows. A failed ASSERT leaves only this
        // function, and the calling test goes on.
        ASSERT_EQ(a.of(category).size(), b.of(category).size()) << CategoryName(category);
        for (std::size_t i = 0; i < a.of(category).size(); ++i) {
            const std::vector<Point>& p = a.of(category)[i].points;
            const std::vector<Point>& q = b.of(category)[i].points;
            ASSERT_EQ(p.size(), q.size()) << CategoryName(category) << " " << i;
            for (std::size_t j = 0; j < p.size(); ++j) {
                EXPECT_TRUE(p[j].x == q[j].x && p[j].y == q[j].y)
                    << CategoryName(category) << " " << i << " point " << j;
            }
        }
    }
}

// Black and white, colour, encapsulated, and the line forms real files show: each element
// classifies as its pattern, and none of them changes a drawing record or the truth.
TEST(PlotWriterGsas, EveryElementClassifiesAsItsPatternInEveryForm) {
    Written plain;
    WriteFull(plain, GsasOptions(), "plain.ps", AddEverythingAndDots);
    ExpectElementsClassify(plain);
    // Looked for one by one, because ExpectElementsClassify() accepts a file that lacks an
    // element.
    for (Element e : {Element::PROLOG, Element::PAGE_SETUP, Element::LEGEND, Element::FRAME,
                      Element::X_TICK, Element::X_EXPONENT, Element::Y_EXPONENT, Element::Y_TICK,
                      Element::TEXT, Element::CROSSES, Element::DOTS, Element::CURVE,
                      Element::REFLECTIONS, Element::DASH, Element::ZERO_LINE, Element::NOTE,
                      Element::ROTATED_NOTE, Element::PAGE_END, Element::TRAILER}) {
        EXPECT_TRUE(Has(plain.spans, e)) << "element " << static_cast<int>(e) << " missing";
    }
    EXPECT_FALSE(Has(plain.spans, Element::COLOUR));
    ASSERT_TRUE(plain.truth.readable) << plain.truth.problem;

    struct Variant {
        const char* name;
        bool colour;
        bool encapsulated;
        gsasplot::LineEnd end;
        int blanks;
        bool longLines;
    };
    const Variant variants[] = {
        {"colour", true, false, gsasplot::LineEnd::LF, 0, false},
        {"encapsulated", false, true, gsasplot::LineEnd::LF, 0, false},
        {"encapsulated colour", true, true, gsasplot::LineEnd::LF, 0, false},
        {"crlf, blanks, long lines", false, false, gsasplot::LineEnd::CRLF, 3, true},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        gsasplot::Options o = GsasOptions();
        o.colour = v.colour;
        o.encapsulated = v.encapsulated;
        o.line_end = v.end;
        o.blank_every = v.blanks;
        o.long_lines = v.longLines;
        Written w;
        WriteFull(w, o, "variant.ps", AddEverythingAndDots);
        ExpectElementsClassify(w);
        // The offsets differ between the forms, but the drawing records have to be equal in
        // number, order and content.
        EXPECT_EQ(Drawn(w.records), Drawn(plain.records));
        ExpectSameTruth(w.truth, plain.truth);
        // Colour lines come in spans of their own and read as OTHER, which is how they can be
        // added without touching what is drawn.
        EXPECT_EQ(Has(w.spans, Element::COLOUR), v.colour);
    }
}

// The lines as GSAS writes them: fixed-width fields, padded labels, its header, page and
// trailer, the dash around the zero line. GSAS's own page geometry keeps every number within
// its field.
TEST(PlotWriterGsas, LinesHaveGsasFieldsAndTexts) {
    gsasplot::Options o;
    o.dialect = gsasplot::Dialect::GSAS;
    o.frame = {235, 433, 2946, 1912};
    // The fourth number is the tick step: from 20 to 150 by 20 gives seven labels, the last at
    // 140.
    o.x = {20.0, 150.0, 0, 20.0};
    o.y = {-500.0, 3000.0, 3, 500.0};
    o.x_name = "2-Theta, deg";
    o.y_name = "Counts";
    gsasplot::Plot plot(o);
    std::vector<Point> observed = Peak(0.0);
    for (Point& p : observed) {
        // Stretches the peak to X 21.2 to 141.2 and doubles its height to about 1972, so that it
        // fills most of these axes and stays inside.
        p = {p.x * 1.6 + 2.0, p.y * 2};
    }
    plot.add_crosses(observed);
    plot.add_dots(observed);
    plot.add_zero_line();
    TempDir dir;
    const std::string path = dir.file("fields.ps");
    ASSERT_TRUE(plot.write(path)) << plot.error();
    const std::string bytes = ReadFileBytes(path);
    std::vector<std::string> labels;
    char expected[64];
    for (const Rec& r : ReadAll(path)) {
        const std::string line = LineAt(bytes, r.offset);
        switch (r.kind) {
            case RK_MOVETO:
                // The line is rebuilt from the numbers the classifier read, which checks column
                // widths and reading at once: 235 and 433 must stand as "n   235  433 m".
                std::snprintf(expected, sizeof expected, "n%6d%5d m", r.x, r.y);
                EXPECT_EQ(line, expected);
                break;
            case RK_LINETO:
                std::snprintf(expected, sizeof expected, "%5d%5d l", r.x, r.y);
                EXPECT_EQ(line, expected);
                break;
            case RK_FONT:
                std::snprintf(expected, sizeof expected, "Cf%4d sf", r.x);
                EXPECT_EQ(line, expected);
                break;
            case RK_ROTATE:
                EXPECT_EQ(line, "  90 r");
                break;
            case RK_RLINETO:
                EXPECT_EQ(line, " 1 1 rlineto");
                break;
            case RK_LABEL:
            case RK_EXP_LABEL:
                // Collected in file order, so the comparison below also fixes where the power of
                // ten stands among the ticks.
                labels.push_back(line);
                break;
            default:
                break;
        }
    }
    // The text of each tick label is padded to eight characters. The Y values are in thousands, so
    // -500 is written as -0.5, and a number that is not negative keeps a blank in the sign's
    // column.
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "(20.0    ) s", "(40.0    ) s", "(60.0    ) s", "(80.0    ) s",
                          "(100.0   ) s", "(120.0   ) s", "(140.0   ) s", "(X10\\u 3 ) s",
                          "(-0.5    ) s", "( 0.0    ) s", "( 0.5    ) s", "( 1.0    ) s",
                          "( 1.5    ) s", "( 2.0    ) s", "( 2.5    ) s", "( 3.0    ) s"}));
    const std::vector<std::string> lines = Lines(bytes);
    // Makes sure there are lines enough for the ranges taken from the front and the back.
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"%!PS-Adobe-3.0", "%%Creator: GSAS", "%%Pages: (atend)"}));
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"showpage", "%%Trailer"}));
    const auto at = [&](const std::string& line) {
        // A line that is not found gives the number of lines. The comparisons below use this: a
        // missing header line is then not before the page and fails, so it needs no check of its
        // own.
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const std::ptrdiff_t page = at("%%Page:   1  1");
    ASSERT_LT(page, static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_LT(at("%%BeginResource: procset GSAS_plots"), page);
    EXPECT_LT(at("%%EndResource"), page);
    EXPECT_NE(lines[page + 1].find(" scale"), std::string::npos) << lines[page + 1];
    EXPECT_NE(lines[page + 2].find(" 0 t 90 r "), std::string::npos) << lines[page + 2];
    EXPECT_EQ(lines[page + 3].substr(lines[page + 3].size() - 4), " slw");
    EXPECT_EQ(lines[page + 4], "[] 0 sd");
    // The zero line is the only stroke between the two dash lines.
    const std::ptrdiff_t dash = at("[32 8 8 8] 16 sd");
    // Five lines in a row: the dash pattern, a move, a line, the stroke, and the return to a solid
    // line.
    ASSERT_LT(dash + 4, static_cast<std::ptrdiff_t>(lines.size()));
    EXPECT_EQ(lines[dash + 1].substr(0, 1), "n");
    EXPECT_EQ(lines[dash + 3], "st");
    EXPECT_EQ(lines[dash + 4], "[] 0 sd");
}

// The power of ten in GSAS's form, right-aligned in two columns, on either axis, read with
// the truth's scale.
TEST(PlotWriterGsas, PowersOfTenAreWrittenWithGsasEscape) {
    struct Case {
        gsasplot::Axis x, y;
        const char* xLine;  // "" when the X axis has none
        const char* yLine;
    };
    const Case cases[] = {
        {{10.0, 90.0, 0}, {-400.0, 1200.0, 2}, "", "(X10\\u 2 ) s"},
        {{1.0e4, 9.0e4, 4}, {-0.004, 0.012, -3}, "(X10\\u 4 ) s", "(X10\\u-3 ) s"},
        {{1.0e-11, 9.0e-11, -12}, {-4.0e13, 1.2e14, 12}, "(X10\\u-12 ) s", "(X10\\u12 ) s"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yLine);
        gsasplot::Options o = GsasOptions();
        o.x = k.x;
        o.y = k.y;
        gsasplot::Plot plot(o);
        TempDir dir;
        ASSERT_TRUE(plot.write(dir.file("power.ps"))) << plot.error();
        const std::string bytes = ReadFileBytes(dir.file("power.ps"));
        std::vector<std::string> exponents;
        for (const gsasplot::Span& s : plot.spans()) {
            if (s.element == Element::X_EXPONENT || s.element == Element::Y_EXPONENT) {
                const std::vector<std::string> lines =
                    Lines(bytes.substr(s.begin, s.end - s.begin));
                // Each record of the pattern is one line, so the label is the third line of an X
                // power and the fifth of a Y power, which has the saved state and the rotation
                // before it.
                exponents.push_back(lines[s.element == Element::X_EXPONENT ? 2 : 4]);
            }
        }
        std::vector<std::string> expected;
        if (*k.xLine != '\0') {
            expected.push_back(k.xLine);
        }
        expected.push_back(k.yLine);
        EXPECT_EQ(exponents, expected);
        EXPECT_EQ(plot.truth().scale_x, std::pow(10.0, k.x.exponent));
        EXPECT_EQ(plot.truth().scale_y, std::pow(10.0, k.y.exponent));
    }
}

// GSAS's order: titles, frame, axis names, X ticks, the Y power of ten, Y ticks, and then the
// first element, in black and white straight after the last rotated Y tick label.
TEST(PlotWriterGsas, ElementsComeInGsasOrder) {
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "black and white");
        gsasplot::Options o = GsasOptions();
        o.legend = false;
        o.colour = colour;
        Written w;
        WriteFull(w, o, "order.ps", [](gsasplot::Plot& plot) { plot.add_dots(Peak(0.0)); });
        std::vector<Element> elements = ElementsOf(w.spans);
        // Colour changes are taken out so that one expected list serves both rounds.
        elements.erase(std::remove(elements.begin(), elements.end(), Element::COLOUR),
                       elements.end());
        // The three texts before the frame are the title lines, the two after it the axis names.
        std::vector<Element> expected = {Element::PROLOG, Element::PAGE_SETUP, Element::TEXT,
                                         Element::TEXT,   Element::TEXT,       Element::FRAME,
                                         Element::TEXT,   Element::TEXT};
        expected.insert(expected.end(), 9, Element::X_TICK);  // 10 to 90 by 10
        expected.push_back(Element::X_EXPONENT);
        expected.push_back(Element::Y_EXPONENT);
        expected.insert(expected.end(), 9, Element::Y_TICK);  // -400 to 1200 by 200
        expected.insert(expected.end(), {Element::DOTS, Element::PAGE_END, Element::TRAILER});
        EXPECT_EQ(elements, expected);
        const auto lastTick =
            std::find_if(w.spans.rbegin(), w.spans.rend(),
                         [](const gsasplot::Span& s) { return s.element == Element::Y_TICK; });
        // The base of a reverse iterator points one past the element it refers to, here the span
        // that follows the last Y tick.
        const auto next = lastTick.base();
        ASSERT_NE(next, w.spans.end());
        EXPECT_EQ(next->begin, lastTick->end) << "nothing between the tick and the next element";
        EXPECT_EQ(next->element, colour ? Element::COLOUR : Element::DOTS);
        ExpectElementsClassify(w);
    }
}

// A run of dots gives what the same run of crosses gives: runs of two or more, split where X
// turns back, below zero a PLOT curve; each point at its dot's move.
TEST(PlotWriterGsas, DotsReadAsARunOfCrosses) {
    const std::vector<std::vector<Point>> runs = {
        Peak(0.0),
        {{20, 300}, {30, 320}, {40, 310}, {35, 200}, {50, 250}},  // turns back at 35
        {{20, -300}, {30, -320}},                                 // below zero
        {{50, 500}},                                              // a lone dot
    };
    for (const std::vector<Point>& run : runs) {
        SCOPED_TRACE(run.size());
        TempDir dir;
        gsasplot::Plot crosses(GsasOptions());
        crosses.add_crosses(run);
        ASSERT_TRUE(crosses.write(dir.file("crosses.ps"))) << crosses.error();
        gsasplot::Plot dots(GsasOptions());
        dots.add_dots(run);
        Written w;
        w.path = dir.file("dots.ps");
        ASSERT_TRUE(dots.write(w.path)) << dots.error();
        w.truth = dots.truth();
        w.spans = dots.spans();
        w.records = ReadAll(w.path);
        ExpectSameTruth(w.truth, crosses.truth());
        ExpectElementsClassify(w);
        LabelMap x, y;
        Calibrate(w, x, y);
        std::vector<Point> moves;
        // Four records for each dot. Its position is turned into axis values with the map read
        // from the labels, independently of the truth it is compared with.
        for (const gsasplot::Span& s : w.spans) {
            if (s.element == Element::DOTS) {
                const std::vector<Rec> q = In(w.records, s);
                for (std::size_t i = 0; i + 4 <= q.size(); i += 4) {
                    EXPECT_TRUE(q[i].x == q[i + 3].x && q[i].y == q[i + 3].y) << "the same move";
                    EXPECT_TRUE(q[i + 1].x == 1 && q[i + 1].y == 1) << "a stroke of one unit";
                    moves.push_back({x(q[i].x), y(q[i].y)});
                }
            }
        }
        std::vector<Point> taken;
        // Observed curves first, then those below zero. No run here yields both kinds, so the
        // joined list keeps the order of the moves.
        for (const Category c : {Category::EXP, Category::PLOT}) {
            for (const gsasplot::Curve& curve : w.truth.of(c)) {
                taken.insert(taken.end(), curve.points.begin(), curve.points.end());
            }
        }
        ASSERT_EQ(moves.size(), run.size());
        // A split loses nothing: the run that turns back is five points in two curves, still five
        // in total. A lone dot makes no curve and adds none.
        ASSERT_EQ(taken.size(), run.size() >= 2 ? run.size() : 0u);
        for (std::size_t i = 0; i < taken.size(); ++i) {
            EXPECT_NEAR(taken[i].x, moves[i].x, 1e-9 * std::fabs(w.truth.unit_x));
            EXPECT_NEAR(taken[i].y, moves[i].y, 1e-9 * std::fabs(w.truth.unit_y));
        }
    }
}

// The options of the GSAS dialect leave this writer's own dialect as it was.
TEST(PlotWriterGsas, ItsOptionsChangeNothingInTheOwnDialect) {
    TempDir dir;
    gsasplot::Plot plain(FullOptions());
    AddEverything(plain);
    ASSERT_TRUE(plain.write(dir.file("plain.ps")));
    gsasplot::Options o = FullOptions();
    o.subtitle = "Lambda 1.5406 A";
    o.colour = true;
    o.encapsulated = true;
    gsasplot::Plot other(o);
    AddEverything(other);
    ASSERT_TRUE(other.write(dir.file("other.ps")));
    EXPECT_TRUE(ReadFileBytes(dir.file("plain.ps")) == ReadFileBytes(dir.file("other.ps")));
}

// Three pages in one file: a plot, a page of titles only, a plot on other axes. Each page's
// truth is that of its plot written alone, and every element classifies as its pattern.
TEST(PlotWriterGsas, ABookWritesOnePlotPerPage) {
    gsasplot::Options first = GsasOptions();
    gsasplot::Options titles = GsasOptions();
    titles.faults.titles_only = true;
    gsasplot::Options third = GsasOptions();
    // The third page's points are scaled to fit: X from 1200 to 8700 and Y up to about 99, within
    // these ranges.
    third.x = {1.0e3, 9.0e3, 3};
    third.y = {-40.0, 120.0, 0};
    third.frame = {2000, 1500, 12000, 5000};
    const auto addThird = [](gsasplot::Plot& plot) {
        std::vector<Point> points = Peak(0.0);
        for (Point& p : points) {
            p = {p.x * 100, p.y / 10};
        }
        plot.add_crosses(points);
        plot.add_curve(points);
        plot.add_zero_line();
    };
    gsasplot::Book book;
    // Each page is filled before the next one is added, so no reference into the book is held
    // while it grows.
    AddEverythingAndDots(book.add_page(first));
    book.add_page(titles).add_crosses(Peak(0.0));  // drawn nowhere: the page has titles only
    addThird(book.add_page(third));
    TempDir dir;
    Written w;
    w.path = dir.file("book.ps");
    ASSERT_TRUE(book.write(w.path)) << book.error();
    // The spans of all pages in one list, with offsets into the one file, so they can be checked
    // like those of a single plot.
    w.spans = book.spans();
    w.records = ReadAll(w.path);
    ExpectElementsClassify(w);

    const std::vector<gsasplot::Truth> truths = book.truths();
    ASSERT_EQ(truths.size(), 3u);
    // The same pages written as files of their own, to show that sharing a file carries nothing
    // from one page to the next.
    gsasplot::Plot alone1(first), alone3(third);
    AddEverythingAndDots(alone1);
    addThird(alone3);
    ASSERT_TRUE(alone1.write(dir.file("alone1.ps")));
    ASSERT_TRUE(alone3.write(dir.file("alone3.ps")));
    ExpectSameTruth(truths[0], alone1.truth());
    ExpectSameTruth(truths[2], alone3.truth());
    EXPECT_TRUE(truths[0].readable && truths[2].readable);
    EXPECT_FALSE(truths[1].readable);
    for (int c = 0; c < gsasplot::kCategoryCount; ++c) {
        EXPECT_TRUE(truths[1].of(static_cast<Category>(c)).empty());
    }

    // One header and trailer, three pages in order, each ended by its showpage.
    const std::vector<std::string> lines = Lines(ReadFileBytes(w.path));
    std::vector<std::string> structure;
    for (const std::string& line : lines) {
        // The colon in "%%Page:" matters: without it the prefix would also match "%%Pages" and
        // that line would be listed twice.
        for (const char* kept : {"%%Creator", "%%Pages", "%%Page:", "%%Trailer", "showpage"}) {
            if (line.compare(0, std::strlen(kept), kept) == 0) {
                structure.push_back(line);
            }
        }
    }
    EXPECT_EQ(structure,
              (std::vector<std::string>{"%%Creator: GSAS", "%%Pages: (atend)", "%%Page:   1  1",
                                        "showpage", "%%Page:   2  2", "showpage", "%%Page:   3  3",
                                        "showpage", "%%Trailer"}));
    // The second page holds its set-up, three title lines and its end, and nothing else.
    const auto second = std::find_if(w.spans.begin(), w.spans.end(), [&](const gsasplot::Span& s) {
        return s.element == Element::PAGE_SETUP && s.begin > w.spans.front().end &&
               LineAt(ReadFileBytes(w.path), static_cast<int32_t>(s.begin)) == "%%Page:   2  2";
    });
    ASSERT_NE(second, w.spans.end());
    EXPECT_EQ(ElementsOf(std::vector<gsasplot::Span>(second, second + 5)),
              (std::vector<Element>{Element::PAGE_SETUP, Element::TEXT, Element::TEXT,
                                    Element::TEXT, Element::PAGE_END}));
}

TEST(PlotWriterGsas, ABookRefusesWhatItCannotWrite) {
    struct Case {
        const char* name;
        gsasplot::Dialect dialect;
        bool encapsulated;
        int pages;
    };
    const Case cases[] = {
        {"no page", gsasplot::Dialect::GSAS, false, 0},
        {"own dialect", gsasplot::Dialect::ZELK, false, 2},
        {"encapsulated", gsasplot::Dialect::GSAS, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gsasplot::Book book;
        for (int k = 0; k < c.pages; ++k) {
            gsasplot::Options o = GsasOptions();
            // Only the second page is given the unsuitable options. The first stays valid, so one
            // bad page has to be enough to refuse the whole book, with no file left holding the
            // good one.
            if (k == 1) {
                o.dialect = c.dialect;
                o.encapsulated = c.encapsulated;
            }
            book.add_page(o).add_crosses(Peak(0.0));
        }
        TempDir dir;
        EXPECT_FALSE(book.write(dir.file("bad.ps")));
        EXPECT_FALSE(book.error().empty());
        EXPECT_FALSE(FileExists(dir.file("bad.ps")));
    }
}

// Ghostscript as an independent reader: each form of the dialect renders without a PostScript
// error. Skipped when gs is not installed, except in CI, where it must be.
TEST(PlotWriterGsas, GhostscriptRendersEveryForm) {
    // The shell's own lookup answers with a status other than zero when gs is not on the path.
    if (std::system("command -v gs >/dev/null 2>&1") != 0) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "Ghostscript (gs) is not installed, and CI must render the GSAS dialect";
        }
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    }
    TempDir dir;
    std::vector<std::string> files;
    // Form 0 is black and white, 1 colour and 2 encapsulated. The book is added last, and the page
    // count at the end relies on that position.
    for (int form = 0; form < 3; ++form) {
        gsasplot::Options o = GsasOptions();
        o.colour = form == 1;
        o.encapsulated = form == 2;
        gsasplot::Plot plot(o);
        AddEverythingAndDots(plot);
        files.push_back(dir.file("form" + std::to_string(form) + (form == 2 ? ".eps" : ".ps")));
        ASSERT_TRUE(plot.write(files.back())) << plot.error();
    }
    gsasplot::Book book;
    AddEverythingAndDots(book.add_page(GsasOptions()));
    gsasplot::Options titles = GsasOptions();
    titles.faults.titles_only = true;
    book.add_page(titles);
    files.push_back(dir.file("book.ps"));
    ASSERT_TRUE(book.write(files.back())) << book.error();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string log = file + ".log";
        // The %d in the output name becomes the page number. A resolution of 30 keeps the images
        // small, as only their existence is checked, and both output streams go to the log so that
        // a failure can show it.
        const std::string command =
            "gs -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -sDEVICE=png16m -r30 "
            "-sOutputFile='" +
            file + "%d.png' '" + file + "' >'" + log + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(log);
        // Checked in addition to the exit status, so that an error which is only reported in the
        // text fails the test too.
        EXPECT_EQ(ReadFileBytes(log).find("Error"), std::string::npos) << ReadFileBytes(log);
        EXPECT_TRUE(FileExists(file + "1.png"));
        // Only the book, the last file in the list, has a second page.
        EXPECT_EQ(FileExists(file + "2.png"), file == files.back()) << "one png per page";
    }
}

// POWPLOT's V command: the profile drawn larger from each range's start on, and the ranges in
// the third title line, their parentheses written as they pair up. A difference is drawn
// larger about its zero line.
TEST(PlotWriterGsas, ScaleRangesAreDrawnLargerAndNamedInTheThirdTitleLine) {
    gsasplot::Options o = GsasOptions();
    o.x = {20.0, 150.0, 0, 20.0};
    o.y = {-1000.0, 5000.0, 3, 1000.0};
    // Pairs of a starting X and a factor. Each holds until the next one starts, and points before
    // the first keep their height.
    o.scale_ranges = {{40.0, 2.0}, {120.0, 16.0}};
    gsasplot::Plot plot(o);
    // The pairs 39.9 and 40, and 119 and 120, sit on either side of a start: the start itself
    // already belongs to the new range.
    const std::vector<Point> counted = {{30, 100},  {39.9, 200}, {40, 200}, {80, 150},
                                        {119, 100}, {120, 100},  {140, 50}};
    std::vector<Point> difference;
    for (const Point& p : counted) {
        // A tenth of the counts above the line at -500. The point at 120 is 10 above it and is
        // drawn 16 times as far away, at -500 + 160 = -340; scaling from zero would have sent it
        // out of the frame.
        difference.push_back({p.x, -500.0 + p.y / 10});
    }
    plot.add_crosses(counted);
    plot.add_zero_line(-500.0);
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    TempDir dir;
    const std::string path = dir.file("scaled.ps");
    ASSERT_TRUE(plot.write(path)) << plot.error();
    const std::vector<std::string> lines = Lines(ReadFileBytes(path));
    std::string title = "Scaling: 40.0(  2.0X) 120.0( 16.0X)";
    title.resize(66, ' ');  // GSAS's titles fill 66 characters
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(" + title + ") s"), lines.end());
    const double factors[] = {1, 1, 2, 2, 2, 16, 16};
    const gsasplot::Truth& truth = plot.truth();
    const std::vector<Point>& crosses = truth.of(Category::EXP)[0].points;
    const std::vector<Point>& dif = truth.of(Category::DIF)[0].points;
    ASSERT_EQ(crosses.size(), counted.size());
    ASSERT_EQ(dif.size(), counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        // Within one device unit, since the scaled height is rounded to a whole position.
        EXPECT_NEAR(crosses[i].y, counted[i].y * factors[i], truth.unit_y) << "cross " << i;
        EXPECT_NEAR(dif[i].y, -500.0 + counted[i].y / 10 * factors[i], truth.unit_y)
            << "difference point " << i;
    }

    // Refused are starts that do not rise and a factor of zero.
    for (const std::vector<gsasplot::ScaleRange>& wrong :
         {std::vector<gsasplot::ScaleRange>{{60.0, 2.0}, {40.0, 4.0}},
          std::vector<gsasplot::ScaleRange>{{40.0, 0.0}}}) {
        gsasplot::Options refused = o;
        refused.scale_ranges = wrong;
        gsasplot::Plot p(refused);
        EXPECT_FALSE(p.write(dir.file("refused.ps")));
    }
    gsasplot::Options own;
    own.scale_ranges = {{40.0, 2.0}};
    gsasplot::Plot p(own);
    EXPECT_FALSE(p.write(dir.file("own.ps"))) << "the writer's own dialect has no such line";
}

}  // namespace
