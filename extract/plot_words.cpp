// The words of a plot: read from the page, decoded from GSAS's escapes, placed and interpreted.
#include "extract/plot_words.h"

#include <algorithm>  // stable_sort
#include <cstdint>    // int32_t, uint32_t

#include "extract/scale_ranges.h"  // ParseScaleRanges: the "Scaling:" line
#include "recognise/matcher.h"
#include "scan/number_scan.h"  // ScanReal, IsDigit
#include "scan/record_ring.h"
#include "scan/shown_string.h"    // ReadShownString
#include "support/byte_reader.h"  // each text's line as written

namespace {

// A text line of GSAS's is some 70 bytes: a longer line shows no word of its.
constexpr int kTextLineBytes = 256;

// Writes one code point as one to three bytes. There is no four-byte form, so a code must stay
// below 0x10000; the highest one passed here is 0x209C. The code 0x3B8 becomes 0xCE 0xB8: 0x3B8 >>
// 6 is 0xE, and its low six bits are 0x38.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The Greek capital that "\g" and a capital letter gives in the Hershey fonts (the small letter
// gives the small one, 0x20 above it); 0 for a letter without one (J, V).
uint32_t GreekCapital(char latin) {
    // The two tables run in step, so a letter added to one needs its code at the same place in the
    // other. The codes jump from 0x3A1 to 0x3A3 because Unicode assigns no capital to 0x3A2.
    static const char kLatin[] = "ABGDEZYHIKLMNCOPRSTUFXQW";
    static const uint32_t kGreek[] = {0x391, 0x392, 0x393, 0x394, 0x395, 0x396, 0x397, 0x398,
                                      0x399, 0x39A, 0x39B, 0x39C, 0x39D, 0x39E, 0x39F, 0x3A0,
                                      0x3A1, 0x3A3, 0x3A4, 0x3A5, 0x3A6, 0x3A7, 0x3A8, 0x3A9};
    for (int i = 0; kLatin[i] != '\0'; ++i) {
        if (kLatin[i] == latin) {
            return kGreek[i];
        }
    }
    return 0;
}

// Small letters are looked up through their capital: 'h' finds 0x398 under 'H' and gives 0x3B8.
// The zero is tested before 0x20 is added, since otherwise 'j' would come out as 0x20, a blank,
// instead of having no Greek letter.
uint32_t GreekLetter(char latin) {
    if (latin >= 'a' && latin <= 'z') {
        const uint32_t capital = GreekCapital(static_cast<char>(latin - 'a' + 'A'));
        return capital != 0 ? capital + 0x20 : 0;
    }
    return latin >= 'A' && latin <= 'Z' ? GreekCapital(latin) : 0;
}

// A character's superscript (up) or subscript form in Unicode; 0 where it has none.
uint32_t RaisedForm(char c, bool up) {
    // The raised digits need a table because Unicode keeps 1, 2 and 3 in Latin-1, apart from the
    // others; the lowered digits run without a gap from 0x2080.
    static const uint32_t kSuperDigits[] = {0x2070, 0xB9,   0xB2,   0xB3,   0x2074,
                                            0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    if (IsDigit(c)) {
        return up ? kSuperDigits[c - '0'] : 0x2080 + static_cast<uint32_t>(c - '0');
    }
    // The order of the signs is Unicode's own, as the index is added to the code of '+': '-' is at
    // 1, so it gives 0x207B raised and 0x208B lowered.
    static const char kSigns[] = "+-=()";
    for (int i = 0; kSigns[i] != '\0'; ++i) {
        if (kSigns[i] == c) {
            return (up ? 0x207A : 0x208A) + static_cast<uint32_t>(i);
        }
    }
    if (up) {
        return c == 'n' ? 0x207F : c == 'i' ? 0x2071 : 0;
    }
    static const struct {
        char letter;
        uint32_t subscript;
    } kSubLetters[] = {{'a', 0x2090}, {'e', 0x2091}, {'o', 0x2092}, {'x', 0x2093},
                       {'h', 0x2095}, {'k', 0x2096}, {'l', 0x2097}, {'m', 0x2098},
                       {'n', 0x2099}, {'p', 0x209A}, {'s', 0x209B}, {'t', 0x209C}};
    for (const auto& sub : kSubLetters) {
        if (sub.letter == c) {
            return sub.subscript;
        }
    }
    return 0;
}

// Leading blanks are kept. A text of nothing but blanks becomes empty, which is what ReadPlotWords
// tests to leave a placed text out.
std::string WithoutTrailingBlanks(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(0, end);
}

std::string Trimmed(const std::string& text) {
    const std::string right = WithoutTrailingBlanks(text);
    std::size_t begin = 0;
    while (begin < right.size() && (right[begin] == ' ' || right[begin] == '\t')) {
        ++begin;
    }
    return right.substr(begin);
}

// The value of a run of decimal digits (at most nine, so that it fits), read without the
// locale.
double DigitsValue(const std::string& digits) {
    // Nine digits reach at most 999999999, below the int32_t limit of 2147483647; a tenth could
    // overflow, so callers check the length first.
    int32_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Folds only A to Z, independent of the locale; other bytes must be equal. Both texts must end
// together, so a mere beginning such as "d" does not equal "d-spacing".
bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

// A reading of one title line from left to right.
class TitleCursor {
public:
    explicit TitleCursor(const std::string& text) : text(text) {}

    void SkipBlanks() {
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
    }
    // The word at the cursor, followed by a blank, a comma or the end; skipped when there.
    bool Word(const char* word) {
        const std::size_t n = std::char_traits<char>::length(word);
        const bool ends = at + n == text.size() || text[at + n] == ' ' || text[at + n] == ',';
        if (text.compare(at, n, word) != 0 || !ends) {
            return false;
        }
        at += n;
        SkipBlanks();
        return true;
    }
    bool Comma() {
        if (at < text.size() && text[at] == ',') {
            ++at;
            SkipBlanks();
            return true;
        }
        return false;
    }
    // ScanReal gives the number of characters it read, and the cursor moves on by that many; at 0
    // it stays where it was.
    bool Number(double& value) {
        const int n = ScanReal(text.c_str() + at, text.c_str() + text.size(), false, value);
        if (n == 0) {
            return false;
        }
        at += static_cast<std::size_t>(n);
        SkipBlanks();
        return true;
    }
    // A run of more than nine digits is refused whole rather than cut, and the cursor goes back to
    // its first digit, so that DigitsValue cannot overflow.
    bool Whole(double& value) {
        const std::size_t from = at;
        while (at < text.size() && IsDigit(text[at])) {
            ++at;
        }
        if (at == from || at - from > 9) {
            at = from;
            return false;
        }
        value = DigitsValue(text.substr(from, at - from));
        SkipBlanks();
        return true;
    }
    std::string Rest() const { return Trimmed(text.substr(at)); }
    std::size_t Place() const { return at; }
    void Back(std::size_t place) { at = place; }

private:
    // Only a reference is held, so the line must outlive the cursor.
    const std::string& text;
    std::size_t at = 0;
};

// The kinds FITSPEC and POWPLOT name at the end of their second title line.
const char* const kKnownKinds[] = {"Obsd. and Diff. Profiles",
                                   "Observed Profile",
                                   "Normalized Error Distr.",
                                   "Normalized Error Distribution",
                                   "Normal Probability Plot",
                                   "Maxwellian First Term",
                                   "Maxwellian + Shft. Chby. polynomial",
                                   "Intensity ratio Y(obs)/Y(calc)"};

// The known kind that ends the line, as words of their own; empty for none.
std::string KnownKindEnding(const std::string& line) {
    for (const char* kind : kKnownKinds) {
        // The length is compared first because the subtraction is unsigned and would wrap on a
        // shorter line. The character before the kind must be a blank, so a kind that is only the
        // tail of a longer word does not count.
        const std::size_t n = std::char_traits<char>::length(kind);
        if (line.size() >= n && line.compare(line.size() - n, n, kind) == 0 &&
            (line.size() == n || line[line.size() - n - 1] == ' ')) {
            return kind;
        }
    }
    return std::string();
}

// Works backwards from the end of the line: over the digits, over the blanks, then to "Hist". In
// "garnet Hist  1" the digits begin at 13 and the blanks at 11, so "Hist" is compared at 7; the
// histogram is 1 and the experiment "garnet". The line must come without trailing blanks, as
// ReadPlotWords stores it. If any part is lacking, both fields stay as they were.
void ReadFirstLine(const std::string& line, PlotDescription& d) {
    // "garnet ...            Hist  1": the histogram's number ends the line.
    std::size_t end = line.size();
    while (end > 0 && IsDigit(line[end - 1])) {
        --end;
    }
    std::size_t word = end;
    while (word > 0 && line[word - 1] == ' ') {
        --word;
    }
    const bool hist = end < line.size() && word < end && word >= 4 &&
                      line.compare(word - 4, 4, "Hist") == 0 &&
                      (word == 4 || line[word - 5] == ' ') && line.size() - end <= 9;
    if (hist) {
        d.histogram = {true, DigitsValue(line.substr(end))};
        d.experiment = Trimmed(line.substr(0, word - 4));
    }
}

// Tries the two forms of radiation in turn and takes what follows them as the cycle and the kind.
// "Lambda 1.5406 A, L-S cycle 12 Observed Profile" gives wavelength 1.5406, cycle 12 and kind
// "Observed Profile".
void ReadSecondLine(const std::string& line, PlotDescription& d) {
    TitleCursor cursor(line);
    cursor.SkipBlanks();
    double first = 0, second = 0;
    bool radiation = false;
    const std::size_t start = cursor.Place();
    if (cursor.Word("Lambda") && cursor.Number(first) && cursor.Word("A")) {
        d.wavelength = {true, first};
        radiation = true;
    } else {
        // An attempt that fails halfway has already moved the cursor past the words that matched,
        // so the next form must begin again from the start. The fields are set only after a whole
        // form has matched.
        cursor.Back(start);
        if (cursor.Word("Bank") && cursor.Whole(first) && cursor.Comma() &&
            cursor.Word("2-Theta") && cursor.Number(second)) {
            d.bank = {true, first};
            d.bankAngle = {true, second};
            radiation = true;
        } else {
            cursor.Back(start);
        }
    }
    if (radiation) {
        // The result is ignored on purpose: the comma after the radiation may be missing.
        cursor.Comma();
        const std::size_t cycleAt = cursor.Place();
        if (cursor.Word("L-S") && cursor.Word("cycle") && cursor.Whole(first)) {
            d.cycle = {true, first};
        } else {
            // Without a complete cycle its words are given back, so they stay part of the kind
            // instead of being lost.
            cursor.Back(cycleAt);
        }
        d.kind = cursor.Rest();
        return;
    }
    // With no radiation in front, the line may be free text, so only a kind from the table is
    // accepted at its end; otherwise the kind is empty.
    d.kind = KnownKindEnding(WithoutTrailingBlanks(line));
}

// A text that reads whole as a number: a label, not a word.
bool IsNumberText(const std::string& text) {
    // The scan must use up the whole text: "2-Theta" begins with a number but goes on, so it is
    // still a word.
    const std::string t = Trimmed(text);
    double value = 0;
    return !t.empty() && static_cast<std::size_t>(
                             ScanReal(t.c_str(), t.c_str() + t.size(), true, value)) == t.size();
}

// "X10\u 3" or "X10E-3": the power of ten of an axis.
bool IsPowerOfTenText(const std::string& text) {
    const std::string t = Trimmed(text);
    return t.size() > 3 && (t[0] == 'X' || t[0] == 'x') && t.compare(1, 2, "10") == 0 &&
           (t[3] == 'E' || t[3] == 'e' || t.compare(3, 2, "\\u") == 0);
}

// A text as the ring met it, in drawing order.
struct Shown {
    PlotLabel label;
};

}  // namespace

std::string DecodeGsasText(const std::string& raw) {
    std::string out;
    int level = 0;  // 1 superscript, -1 subscript
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
        // A letter without a Greek counterpart fails this test, and its backslash and "g" then go
        // through as ordinary characters.
        if (c == '\\' && next == 'g' && i + 2 < raw.size() && GreekLetter(raw[i + 2]) != 0) {
            AppendUtf8(out, GreekLetter(raw[i + 2]));
            i += 2;
            continue;
        }
        if (c == '\\' && (next == 'u' || next == 'd')) {
            const int asked = next == 'u' ? 1 : -1;
            level = level == -asked ? 0 : asked;  // each ends the other
            ++i;
            continue;
        }
        // Both characters are used up together, so the second of two backslashes cannot begin
        // another escape. The character is written at normal height even within a superscript.
        if (c == '\\' && (next == '(' || next == ')' || next == '\\')) {
            out += next;
            ++i;
            continue;
        }
        // A character with no raised or lowered form is written plainly, and the level stays in
        // force for the next one.
        const uint32_t raised = level != 0 ? RaisedForm(c, level > 0) : 0;
        if (raised != 0) {
            AppendUtf8(out, raised);
        } else {
            // The cast keeps the byte between 0 and 255: where char is signed, 0xC5 would
            // otherwise turn into a huge code and come out as three wrong bytes.
            AppendUtf8(out, static_cast<unsigned char>(c));  // Latin-1 above 0x7F
        }
    }
    return out;
}

// Splits at the first comma and looks both halves up. "2\gH, deg" gives the name "2\gH" and the
// unit text "deg", hence "2-theta" in "deg".
void InterpretAxisTitle(const std::string& raw, std::string& quantity, std::string& unit) {
    // "2\gH, deg": the quantity, then its unit after the comma.
    std::string text = Trimmed(raw);
    while (!text.empty() && text.back() == '.') {
        text.pop_back();  // "Counts/\gmsec."
    }
    const std::size_t comma = text.find(',');
    const std::string name = Trimmed(text.substr(0, comma));
    const std::string unitText = comma == std::string::npos ? "" : Trimmed(text.substr(comma + 1));
    struct Known {
        const char* name;
        const char* quantity;
        const char* unit;  // null: the unit after the comma names it
    };
    // The names are compared with the text as written, before DecodeGsasText, so Greek letters
    // appear here as escapes. As case is ignored, "2\gh" matches too.
    static const Known kNames[] = {
        {"2\\gH", "2-theta", nullptr},
        {"2-Theta", "2-theta", nullptr},
        {"TOF", "time of flight", nullptr},
        {"d-spacing", "d-spacing", nullptr},
        {"d", "d-spacing", nullptr},
        {"Q", "Q", nullptr},
        {"r", "r", nullptr},
        {"Counts", "intensity", "counts"},
        {"Counts/\\gmsec", "intensity", "counts/\xC2\xB5s"},
        {"Intensity", "intensity", ""},
        {"Observed \\gD/\\gs", "observed delta/sigma", ""},
        {"Observed Delta/Sigma", "observed delta/sigma", ""},
        {"Expected \\gD/\\gs", "expected delta/sigma", ""},
        {"Y(obs)/Y(calc)", "Y(obs)/Y(calc)", ""},
    };
    struct KnownUnit {
        const char* written;
        const char* unit;
    };
    // The microsecond sign here is Latin-1's 0xB5, not the Greek 0x3BC that DecodeGsasText makes
    // of "\gm"; the two look alike but do not compare equal.
    static const KnownUnit kUnits[] = {
        {"deg", "deg"},
        {"msec", "ms"},
        {"\\gmsec", "\xC2\xB5s"},
        {"A", "\xC3\x85"},
        {"\\gA", "\xC3\x85"},
        {"Angstroms", "\xC3\x85"},
        {"A\\u-1", "\xC3\x85\xE2\x81\xBB\xC2\xB9"},
        {"1/A", "\xC3\x85\xE2\x81\xBB\xC2\xB9"},
    };
    // Set before the search, so a name or unit not in the tables leaves a defined answer. A known
    // name with an unknown unit also ends as "unknown", since the quantity is set only together
    // with its unit.
    quantity = "unknown";
    unit.clear();
    for (const Known& known : kNames) {
        // A name that brings its own unit has no comma after it.
        if (!EqualNoCase(name, known.name) || (known.unit != nullptr) != unitText.empty()) {
            continue;
        }
        if (known.unit != nullptr) {
            quantity = known.quantity;
            unit = known.unit;
            return;
        }
        for (const KnownUnit& u : kUnits) {
            // Unlike the name, the unit must match in case as well.
            if (unitText == u.written) {
                quantity = known.quantity;
                unit = u.unit;
                return;
            }
        }
    }
}

// The first two titles are read by position, counted after blank lines were left out; the scale
// ranges are sought in all titles, and the first line that parses ends the search.
void InterpretTitles(PlotDescription& d) {
    if (!d.titles.empty()) {
        ReadFirstLine(d.titles[0].raw, d);
    }
    if (d.titles.size() > 1) {
        ReadSecondLine(d.titles[1].raw, d);
    }
    for (const PlotLabel& line : d.titles) {
        // A new list for each line, so nothing from a line that failed to parse can reach the
        // description.
        std::vector<ScaleRange> ranges;
        if (ParseScaleRanges(line.raw, ranges)) {
            for (const ScaleRange& range : ranges) {
                d.scaleRanges.push_back({range.from, range.factor});
            }
            break;
        }
    }
}

// Works in two steps: it first collects the word texts of the whole page, then sorts them by
// place, since a text's role depends on the others. If the file cannot be opened or the ring
// rewound, the description stays untouched.
void ReadPlotWords(RecordRing& ring, Matcher& matcher, const RECT& frame, const char* sourcePath,
                   PlotDescription& description) {
    ByteReader source;
    if (!source.Open(sourcePath) || !matcher.Rewind()) {
        return;
    }
    std::vector<Shown> shown;
    // GSAS shows each text right after its move and its font: M FONT TEXT, or rotated
    // M FONT GCT ROT TEXT GR.
    for (;;) {
        ring.SkipTowardsFont();
        const int32_t held = ring.Held();
        if (held == 0) {
            break;
        }
        const DrawRecord& move = ring.At(0);
        // The count held is tested before each deeper look: three records for an upright text,
        // five for one with a GCT and a rotation, whose text is then at 4 instead of 2.
        if (move.kind == RK_MOVETO && held >= 3 && ring.At(1).kind == RK_FONT) {
            const bool rotated = held >= 5 && ring.At(2).kind == RK_GCT &&
                                 ring.At(3).kind == RK_ROTATE && ring.At(4).kind == RK_OTHER;
            const DrawRecord& text = ring.At(rotated ? 4 : 2);
            char line[kTextLineBytes];
            std::string written;
            // The record gives only the offset of the text, so its line is read again from the
            // file. Numbers and powers of ten are dropped here and so never reach the other texts
            // either.
            if (text.kind == RK_OTHER && source.SeekTo(text.offset) &&
                source.ReadLine(line, kTextLineBytes) > 0 && ReadShownString(line, written) &&
                !IsNumberText(written) && !IsPowerOfTenText(written)) {
                Shown s;
                s.label.raw = WithoutTrailingBlanks(written);
                s.label.text = DecodeGsasText(s.label.raw);
                s.label.x = move.x;
                s.label.y = move.y;
                // A rotate record whose x is zero turns nothing, so its text is placed like an
                // upright one.
                s.label.rotated = rotated && ring.At(3).x != 0;
                shown.push_back(std::move(s));
            }
        }
        // Moves on by one record whether or not a text was found, so that no move that might begin
        // the next text is passed over.
        if (ring.Consume(1) == 0) {
            break;
        }
    }
    // Leaves the ring at its start again for whoever reads it next.
    matcher.Rewind();

    // Above the frame, top to bottom; the X axis's name is the highest text below it, and
    // those below that name (GSAS's foot line) are title lines too.
    std::vector<const Shown*> above, below;
    // From here on texts are held as pointers into `shown`, which must not grow or be reordered
    // any more.
    const Shown* yName = nullptr;
    for (const Shown& s : shown) {
        // Heights grow upwards, so the frame's top is its larger y. An upright text level with the
        // frame goes to neither list and ends among the others.
        if (!s.label.rotated && s.label.y > frame.top) {
            above.push_back(&s);
        } else if (!s.label.rotated && s.label.y < frame.bottom) {
            below.push_back(&s);
        } else if (s.label.rotated && s.label.x < frame.left && yName == nullptr) {
            yName = &s;
        }
    }
    const auto higher = [](const Shown* a, const Shown* b) { return a->label.y > b->label.y; };
    // The sort is stable, so texts at the same height keep their drawing order.
    std::stable_sort(above.begin(), above.end(), higher);
    std::stable_sort(below.begin(), below.end(), higher);
    const Shown* xName = below.empty() ? nullptr : below.front();
    std::vector<const Shown*> titles = above;
    if (!below.empty()) {
        // Skips the first entry, the X axis's name. The test for empty is needed because begin() +
        // 1 is not valid on an empty list.
        titles.insert(titles.end(), below.begin() + 1, below.end());
    }
    for (const Shown* s : titles) {
        if (!s->label.raw.empty()) {
            description.titles.push_back(s->label);
        }
    }
    for (const auto& axis :
         {std::make_pair(xName, &description.x), std::make_pair(yName, &description.y)}) {
        // A blank name still held its place, so the text below it was not taken for the axis; here
        // it only leaves the axis unnamed.
        if (axis.first != nullptr && !axis.first->label.raw.empty()) {
            axis.second->named = true;
            axis.second->title = axis.first->label;
            InterpretAxisTitle(axis.first->label.raw, axis.second->quantity, axis.second->unit);
        }
    }
    for (const Shown& s : shown) {
        // Compares addresses, not words, so a text that repeats a title elsewhere on the page is
        // still kept. Blank title lines count as placed too.
        const bool placed = &s == xName || &s == yName ||
                            std::find(titles.begin(), titles.end(), &s) != titles.end();
        if (!placed && !Trimmed(s.label.raw).empty()) {
            description.others.push_back(s.label);
        }
    }
    // Must come last, as it reads the titles filled in above.
    InterpretTitles(description);
}
