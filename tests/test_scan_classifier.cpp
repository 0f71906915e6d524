// The source line classifier: line forms, trimming, tokens, number conversion, line pieces.
#include <gtest/gtest.h>

#include <clocale>  // setlocale, localeconv
#include <cmath>    // HUGE_VAL
#include <string>
#include <vector>

#include "common/testing.h"
#include "support/byte_reader.h"
#include "scan/record.h"

namespace {

// Every record of a source, the closing RK_EOF included. Numbers a kind does not fill are
// left at -999 so that a test never reads an earlier record's leftovers.
std::vector<DrawRecord> ScanBytes(const std::string& bytes) {
    TempDir dir;
    const std::string path = dir.file("source.ps");
    WriteFileBytes(path, bytes);
    ByteReader reader;
    EXPECT_EQ(reader.Open(path.c_str()), 1);
    std::vector<DrawRecord> records;
    // A source of n bytes holds at most n + 1 records; more means the scan does not end.
    while (records.size() <= bytes.size() + 1) {
        DrawRecord r{-999, -999, -999, -999, -999.0};
        r.kind = ReadRecord(reader, r.x, r.y, r.value, r.offset);
        records.push_back(r);
        if (r.kind == RK_EOF) {
            break;
        }
    }
    return records;
}

struct FormCase {
    const char* line;
    int32_t kind;
    int32_t x;
    int32_t y;
    double value;
};

// Which numbers a kind carries.
bool FillsX(int32_t kind) {
    return kind == RK_ROTATE || kind == RK_LINETO || kind == RK_FONT || kind == RK_MOVETO ||
           kind == RK_EXP_LABEL || kind == RK_PAIR || kind == RK_RLINETO;
}
bool FillsY(int32_t kind) {
    return kind == RK_LINETO || kind == RK_MOVETO || kind == RK_PAIR || kind == RK_RLINETO;
}

const FormCase kForms[] = {
    {"st", RK_ST, 0, 0, 0},
    {"gct", RK_GCT, 0, 0, 0},
    {"gr", RK_GR, 0, 0, 0},
    {"90 r", RK_ROTATE, 90, 0, 0},
    {"-45 r", RK_ROTATE, -45, 0, 0},
    {"100 200 l", RK_LINETO, 100, 200, 0},
    {" \t100\t200 l \r", RK_LINETO, 100, 200, 0},
    {"100 200l", RK_LINETO, 100, 200, 0},
    {"100.7 200 l", RK_LINETO, 100, 200, 0},
    {"12-3 +7 l", RK_LINETO, 12, 7, 0},
    {"2147483646 -2147483647 l", RK_LINETO, 2147483646, -2147483647, 0},
    {"Cf 12 sf", RK_FONT, 12, 0, 0},
    {"n 100 200 m", RK_MOVETO, 100, 200, 0},
    {"n -5 0 m", RK_MOVETO, -5, 0, 0},
    {"n 0 0 m\r", RK_MOVETO, 0, 0, 0},
    {"n12 3 m", RK_MOVETO, 12, 3, 0},
    {"5 3 l\r", RK_LINETO, 5, 3, 0},
    {"5  3 l\t", RK_LINETO, 5, 3, 0},
    {"-5 +3 l", RK_LINETO, -5, 3, 0},
    {"999999999 1 l", RK_LINETO, 999999999, 1, 0},
    {"1234567890 1 l", RK_LINETO, 1234567890, 1, 0},
    {"00000000000012 5 l", RK_LINETO, 12, 5, 0},
    {"1234 5678 l", RK_LINETO, 1234, 5678, 0},
    {"n 9999 0000 m", RK_MOVETO, 9999, 0, 0},
    {"1234 5678 l\xB9", RK_LINETO, 1234, 5678, 0},
    {"12345 6789 l", RK_LINETO, 12345, 6789, 0},
    {"1234 56789 l", RK_LINETO, 1234, 56789, 0},
    {"st\r", RK_ST, 0, 0, 0},
    {"st ", RK_ST, 0, 0, 0},
    {"100 200", RK_PAIR, 100, 200, 0},
    {"( 0.25 ) s", RK_LABEL, 0, 0, 0.25},
    {"(0.25)s", RK_LABEL, 0, 0, 0.25},
    {"(-3) s", RK_LABEL, 0, 0, -3.0},
    {"( +.5 ) s", RK_LABEL, 0, 0, 0.5},
    {"( 5. ) s", RK_LABEL, 0, 0, 5.0},
    {"( 1.5.2 ) s", RK_LABEL, 0, 0, 1.5},
    {"( 1234567890123456789012345678901234567890 ) s", RK_LABEL, 0, 0,
     1234567890123456789012345678901234567890.0},
    {"(X10E-3) s", RK_EXP_LABEL, -3, 0, 0},
    {"( x 10 e 2 ) s", RK_EXP_LABEL, 2, 0, 0},
    {"(X10E+4)s", RK_EXP_LABEL, 4, 0, 0},
    {"( X 10 E 2.5 ) s", RK_EXP_LABEL, 2, 0, 0},
    // GSAS's own forms: fixed-width fields, its superscript escape in the power of ten, and
    // the dot of its dot mode.
    {"n  2304  433 m", RK_MOVETO, 2304, 433, 0},
    {" 2304  484 l", RK_LINETO, 2304, 484, 0},
    {"Cf  71 sf", RK_FONT, 71, 0, 0},
    {"  90 r", RK_ROTATE, 90, 0, 0},
    {"( 0.5    ) s", RK_LABEL, 0, 0, 0.5},
    {"(X10\\u 3 ) s", RK_EXP_LABEL, 3, 0, 0},
    {"(X10\\u-2 ) s", RK_EXP_LABEL, -2, 0, 0},
    {"( x 10 u 4 ) s", RK_EXP_LABEL, 4, 0, 0},
    {" 1 1 rlineto", RK_RLINETO, 1, 1, 0},
    {"-2 +3 rlineto\r", RK_RLINETO, -2, 3, 0},
    // 0xE9 is a separator for the tokeniser, though trimming keeps it at the front.
    {"\xE9st", RK_ST, 0, 0, 0},
    {"st\xE9\xFF", RK_ST, 0, 0, 0},

    // Words compare exactly, case included.
    {"ST", RK_OTHER, 0, 0, 0},
    {"Gr", RK_OTHER, 0, 0, 0},
    {"100 200 L", RK_OTHER, 0, 0, 0},
    {"N 1 2 m", RK_OTHER, 0, 0, 0},
    {"cf 12 sf", RK_OTHER, 0, 0, 0},
    {"Cf 12 SF", RK_OTHER, 0, 0, 0},
    {"90 R", RK_OTHER, 0, 0, 0},
    {"( X 010 E 2 ) s", RK_OTHER, 0, 0, 0},
    {"( X 10 E 2 ) S", RK_OTHER, 0, 0, 0},
    {"( X 10 U 2 ) s", RK_OTHER, 0, 0, 0},
    {"( X 10 d 2 ) s", RK_OTHER, 0, 0, 0},
    {"1 1 Rlineto", RK_OTHER, 0, 0, 0},
    {"1 1 rlinet", RK_OTHER, 0, 0, 0},
    {"1 rlineto", RK_OTHER, 0, 0, 0},
    {"1 1 1 rlineto", RK_OTHER, 0, 0, 0},
    {"2147483647 1 rlineto", RK_OTHER, 0, 0, 0},
    // Token counts that no form has, or the wrong one for the words.
    {"st gr", RK_OTHER, 0, 0, 0},
    {"r 90", RK_OTHER, 0, 0, 0},
    {"n 10 20 m % note", RK_OTHER, 0, 0, 0},
    {"( 1.5E+02 ) s", RK_OTHER, 0, 0, 0},
    {"( X 10 E ) s", RK_OTHER, 0, 0, 0},
    {"100 200 300 l", RK_OTHER, 0, 0, 0},
    {"5 3 lm", RK_OTHER, 0, 0, 0},
    {"5 3 m", RK_OTHER, 0, 0, 0},
    {"n 5 3 l", RK_OTHER, 0, 0, 0},
    {"sts", RK_OTHER, 0, 0, 0},
    {"s t", RK_OTHER, 0, 0, 0},
    {"1 2 3 4 5 6 7 8 9 10 11 l", RK_OTHER, 0, 0, 0},
    {"( 1 2 3 4 5 6 7 8 9 ) s", RK_OTHER, 0, 0, 0},
    {"[ 1 2 ]", RK_OTHER, 0, 0, 0},
    {"gsave", RK_OTHER, 0, 0, 0},
    {"\xE9"
     "abc",
     RK_OTHER, 0, 0, 0},
    // Bytes next to the digits in the ASCII table are no digits (and "/" a separator), in a
    // coordinate of four digits or any other.
    {"12:4 5678 l", RK_OTHER, 0, 0, 0},
    {"1234 56;8 l", RK_OTHER, 0, 0, 0},
    {"n 1?34 5678 m", RK_OTHER, 0, 0, 0},
    {"n 1234 /678 m", RK_MOVETO, 1234, 678, 0},
    {"1234 5678 m", RK_OTHER, 0, 0, 0},
    // Numbers that do not convert, or convert to a refused value.
    {"+ 5 l", RK_OTHER, 0, 0, 0},
    {"5 . l", RK_OTHER, 0, 0, 0},
    {"2147483647 5 l", RK_OTHER, 0, 0, 0},
    {"5 -2147483648 l", RK_OTHER, 0, 0, 0},
    {"99999999999 5 l", RK_OTHER, 0, 0, 0},
    {"n 1 -99999999999999999999 m", RK_OTHER, 0, 0, 0},
    {"2147483647 r", RK_OTHER, 0, 0, 0},
    {"Cf 2147483647 sf", RK_OTHER, 0, 0, 0},
    {"( . ) s", RK_OTHER, 0, 0, 0},
    {"( - ) s", RK_OTHER, 0, 0, 0},
    {"(X10E2147483647)s", RK_OTHER, 0, 0, 0},
};

// Blank lines after a line change nothing for it, but let the reader hold the whole line and
// more when it comes to it; a line alone at the end is read to the end of the source instead.
const std::string kBlankTail(200, '\n');

// The same kind, and the same numbers where the kind carries them.
void ExpectSameRecord(const DrawRecord& r, const DrawRecord& expected) {
    EXPECT_EQ(r.kind, expected.kind);
    if (r.kind == expected.kind && FillsX(r.kind)) {
        EXPECT_EQ(r.x, expected.x);
    }
    if (r.kind == expected.kind && FillsY(r.kind)) {
        EXPECT_EQ(r.y, expected.y);
    }
    if (r.kind == expected.kind && r.kind == RK_LABEL) {
        EXPECT_EQ(r.value, expected.value);
    }
}

void ExpectForm(const DrawRecord& r, const FormCase& c) {
    ExpectSameRecord(r, DrawRecord{0, c.kind, c.x, c.y, c.value});
}

TEST(ScanClassifier, EachLineFormGivesItsKindAndNumbers) {
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(std::string("line: ") + c.line);
        const std::string line = std::string(c.line) + "\n";
        // Alone, followed by more of the source, and indented (a leading blank changes nothing).
        for (const std::string& source : {line, line + kBlankTail, " " + line + kBlankTail}) {
            const std::vector<DrawRecord> records = ScanBytes(source);
            ASSERT_EQ(records.size(), 2u);
            ExpectForm(records[0], c);
            EXPECT_EQ(records[0].offset, 0);
            EXPECT_EQ(records[1].kind, RK_EOF);
            EXPECT_EQ(records[1].offset, static_cast<int32_t>(source.size()));
        }
    }
}

// Lines close to the common drawing lines ("x y l", "n x y m", "st"), each changed by up to
// three inserted, replaced or removed bytes: signs, digits, doubled or missing blanks, CR, zero
// and high bytes. All are short enough to stay one piece with a blank before them.
std::vector<std::string> NearDrawingLines() {
    const char bytes[] = "0123456789 \t\r\0\xE9+-.nlmstx(";
    const std::string alphabet(bytes, sizeof bytes - 1);  // the zero byte included
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Coordinates as a plot has them, and numbers about the limits of the 32-bit range.
    const char* large[] = {"2147483646", "2147483647", "2147483648",
                           "4294967296", "9999999999", "000000000012"};
    auto number = [&]() {
        switch (next(3)) {
            case 0:
                return std::to_string(next(10000));
            case 1:
                return std::to_string(next(2000000000));
            default:
                return std::string(large[next(6)]);
        }
    };
    std::vector<std::string> lines;
    while (lines.size() < 3000) {
        std::string line;
        switch (next(3)) {
            case 0:
                line = number() + " " + number() + " l";
                break;
            case 1:
                line = "n " + number() + " " + number() + " m";
                break;
            default:
                line = "st";
        }
        for (uint32_t changes = next(4); changes > 0; --changes) {
            const std::size_t at = next(static_cast<uint32_t>(line.size() + 1));
            const char byte = alphabet[next(static_cast<uint32_t>(alphabet.size()))];
            switch (next(3)) {
                case 0:
                    line.insert(at, 1, byte);
                    break;
                case 1:
                    if (at < line.size()) {
                        line[at] = byte;
                    }
                    break;
                default:
                    if (at < line.size()) {
                        line.erase(at, 1);
                    }
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Whether a line is read where the reader holds it or as the end of the source, and whether a
// blank stands before it, must not change its record.
TEST(ScanClassifier, EveryReadingOfALineAgrees) {
    std::vector<std::string> lines;
    std::vector<DrawRecord> alone;
    for (const std::string& line : NearDrawingLines()) {
        const DrawRecord r = ScanBytes(line + "\n")[0];
        if (r.kind != RK_EOF) {  // a blank line makes no record to compare
            lines.push_back(line);
            alone.push_back(r);
        }
    }
    for (const char* indent : {"", " "}) {
        std::string source;
        for (const std::string& line : lines) {
            source += indent + line + "\n";
        }
        const std::vector<DrawRecord> records = ScanBytes(source + kBlankTail);
        ASSERT_EQ(records.size(), lines.size() + 1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(::testing::PrintToString(indent + lines[i]));
            ExpectSameRecord(records[i], alone[i]);
        }
    }
}

// Drawing lines in every shape that the reading in place takes or turns down, each with its
// line end: coordinates of one to eleven digits (leading zeros, the largest values taken in
// place and the first refused), then any part of the line changed by one byte that is almost
// right: "/" and ":" beside the digits, high bytes whose low seven bits are digits or a space,
// a zero (which ends the text), signs, points, other blanks; and line ends that are almost
// "\n" or "\r\n".
std::vector<std::string> DrawingLineShapes() {
    const std::string zero(1, '\0');
    const std::vector<std::string> numbers = {
        "0",          "7",           "42",         "512",        "4095",
        "1234",       "65535",       "123456",     "1234567",    "12345678",
        "999999999",  "000000009",   "1000000000", "0999999999", "2147483646",
        "2147483647", "00000000012", "-5",         "+5"};
    const std::string almost = std::string("/:;?\xB0\xB9\xBA\xA0\x80+-. \tlmnx") + zero;
    // Each ends with "\n", so that the lines stay apart when they are put together.
    const std::vector<std::string> ends = {"\r\r\n",    " \n",        "\r \n", "\r" + zero + "\n",
                                           zero + "\n", zero + "x\n", "\rx\n", "\r5\n",
                                           "\xE9\n",    "\t\r\n",     "x\n",   "\n\n"};
    uint32_t seed = 2024;
    auto next = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    // Mostly the plain part, so that each part is varied on its own.
    auto pick = [&](const std::vector<std::string>& list, const std::string& plain) {
        return next(3) == 0 ? list[next(list.size())] : plain;
    };
    // A part with one byte inserted or replaced, now and then.
    auto spoil = [&](std::string part) {
        if (next(4) == 0) {
            const std::size_t at = next(part.size() + 1);
            const char byte = almost[next(almost.size())];
            if (at < part.size() && next(2) == 0) {
                part[at] = byte;
            } else {
                part.insert(at, 1, byte);
            }
        }
        return part;
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 4000; ++i) {
        const std::string x = spoil(numbers[next(numbers.size())]);
        const std::string y = spoil(numbers[next(numbers.size())]);
        const std::string end = pick(ends, next(2) == 0 ? "\n" : "\r\n");
        switch (next(5)) {
            case 0:
                lines.push_back(spoil(pick({"s t", "ST", "sts", "st st"}, "st")) + end);
                break;
            case 1:
                lines.push_back(spoil("n ") + x + spoil(" ") + y + spoil(" ") +
                                spoil(pick({"l", "M", "mm", "st"}, "m")) + end);
                break;
            default:
                lines.push_back(x + spoil(" ") + y + spoil(" ") +
                                spoil(pick({"m", "L", "ll", "r"}, "l")) + end);
        }
    }
    return lines;
}

// A line read in place must give what the tokeniser gives for it (a line alone in a source is
// shorter than a piece, so the tokeniser reads it), with the offset of its first byte.
TEST(ScanClassifier, LinesReadInPlaceAgreeWithTheTokeniser) {
    std::vector<std::string> lines;
    std::vector<DrawRecord> alone;
    for (const std::string& line : DrawingLineShapes()) {
        const DrawRecord r = ScanBytes(line)[0];
        if (r.kind != RK_EOF) {  // a blank line makes no record to compare
            lines.push_back(line);
            alone.push_back(r);
        }
    }
    std::string source;
    std::vector<int32_t> offsets;
    for (const std::string& line : lines) {
        offsets.push_back(static_cast<int32_t>(source.size()));
        source += line;
    }
    const std::vector<DrawRecord> records = ScanBytes(source + kBlankTail);
    ASSERT_EQ(records.size(), lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(lines[i]));
        ExpectSameRecord(records[i], alone[i]);
        EXPECT_EQ(records[i].offset, offsets[i]);
    }
}

// The reader refills 64 KiB at a time: lines that run across a refill, and those that start
// fewer than a piece's bytes before it, must read as they do anywhere else.
TEST(ScanClassifier, LinesAgreeOnEitherSideOfARefill) {
    const std::vector<std::string> block = {"n 123456789 987654321 m\r\n",
                                            "1 2 l\n",
                                            "st\r\n",
                                            "4095 4095 l\n",
                                            "n 7 8 m\n",
                                            "st\n",
                                            "12 34 l\r\n",
                                            "n 1000000000 5 m\n",
                                            "999999999 0 l\r\n",
                                            "Cf 12 sf\n",
                                            "( 0.25 ) s\r\n",
                                            "1 2\n",
                                            "n 1 2 m % note\n",
                                            "st\r\n",
                                            "n 10 20 m\n",
                                            "30 40 l\n"};
    std::vector<DrawRecord> alone;
    std::string text;
    for (const std::string& line : block) {
        alone.push_back(ScanBytes(line)[0]);
        text += line;
    }
    for (int32_t before = 1; before <= 100; ++before) {
        SCOPED_TRACE(::testing::Message() << "block starts " << before << " bytes before 65536");
        // Lines "st" after a blank line of one to three bytes fill the source up to the block.
        const int32_t start = 65536 - before;
        const int32_t fills = (start - 1) / 3;
        std::string source(static_cast<std::size_t>(start - 3 * fills - 1), ' ');
        source += '\n';
        const int32_t first = static_cast<int32_t>(source.size());
        for (int32_t i = 0; i < fills; ++i) {
            source += "st\n";
        }
        source += text;
        const std::vector<DrawRecord> records = ScanBytes(source);
        ASSERT_EQ(records.size(), static_cast<std::size_t>(fills) + block.size() + 1);
        for (int32_t i = 0; i < fills; ++i) {
            ASSERT_EQ(records[i].kind, RK_ST);
            ASSERT_EQ(records[i].offset, first + 3 * i);
        }
        int32_t offset = start;
        for (std::size_t i = 0; i < block.size(); ++i) {
            SCOPED_TRACE(::testing::PrintToString(block[i]));
            const DrawRecord& r = records[static_cast<std::size_t>(fills) + i];
            ExpectSameRecord(r, alone[i]);
            EXPECT_EQ(r.offset, offset);
            offset += static_cast<int32_t>(block[i].size());
        }
        EXPECT_EQ(records.back().kind, RK_EOF);
        EXPECT_EQ(records.back().offset, offset);
    }
}

TEST(ScanClassifier, ZeroByteEndsTheClassifiedText) {
    const std::vector<DrawRecord> records = ScanBytes(std::string("st\0 1 2 l\n\0gr\ngct", 17));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, RK_ST);
    // The second line starts with a zero, so it is blank and skipped.
    EXPECT_EQ(records[1].kind, RK_GCT);
    EXPECT_EQ(records[1].offset, 14);
    EXPECT_EQ(records[2].kind, RK_EOF);
    EXPECT_EQ(records[2].offset, 17);
}

struct PieceCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int32_t, int32_t>> records;  // kind and offset, RK_EOF last
};

TEST(ScanClassifier, LinesArePiecedAndOffsetsAreExact) {
    const std::string a79(79, 'a');
    const std::vector<PieceCase> cases = {
        {"empty source", "", {{RK_EOF, 0}}},
        {"blanks only", " \t\r\n\n  \r\n\t", {{RK_EOF, 10}}},
        {"blank lines before a line", "\n\n  \nst\n", {{RK_ST, 5}, {RK_EOF, 8}}},
        {"last line without a line end",
         "st\n100 200 l",
         {{RK_ST, 0}, {RK_LINETO, 3}, {RK_EOF, 12}}},
        {"CR LF line ends", "st\r\n100 200 l\r\n", {{RK_ST, 0}, {RK_LINETO, 4}, {RK_EOF, 15}}},
        {"100 bytes in two pieces",
         std::string(100, 'a') + "\nst\n",
         {{RK_OTHER, 0}, {RK_OTHER, 79}, {RK_ST, 101}, {RK_EOF, 104}}},
        {"79 bytes, then an empty piece",
         a79 + "\nst\n",
         {{RK_OTHER, 0}, {RK_ST, 80}, {RK_EOF, 83}}},
        {"a piece is classified on its own",
         a79 + "100 200 l\n",
         {{RK_OTHER, 0}, {RK_LINETO, 79}, {RK_EOF, 89}}},
        {"CR as the 79th byte",
         std::string(78, 'a') + "\r\ngr\n",
         {{RK_OTHER, 0}, {RK_GR, 80}, {RK_EOF, 83}}},
        {"79 bytes at the very end", a79, {{RK_OTHER, 0}, {RK_EOF, 79}}},
        {"high bytes and blanks only",
         "\xE9\xFF \t\r\n\xE9"
         "abc\n",
         {{RK_OTHER, 6}, {RK_EOF, 11}}},
        // 127 is the last byte that trimming keeps: a line of it alone is no blank line.
        {"the byte 127 alone", "\x7f\nst\n", {{RK_OTHER, 0}, {RK_ST, 2}, {RK_EOF, 5}}},
        {"the byte 127 between blanks",
         " \x7f\t\r\nst\n",
         {{RK_OTHER, 0}, {RK_ST, 5}, {RK_EOF, 8}}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // As it is, and followed by blank lines, which only move the end.
        for (const std::string& tail : {std::string(), kBlankTail}) {
            const std::vector<DrawRecord> records = ScanBytes(c.bytes + tail);
            ASSERT_EQ(records.size(), c.records.size());
            for (std::size_t i = 0; i + 1 < records.size(); ++i) {
                EXPECT_EQ(records[i].kind, c.records[i].first) << "record " << i;
                EXPECT_EQ(records[i].offset, c.records[i].second) << "record " << i;
            }
            EXPECT_EQ(records.back().kind, RK_EOF);
            EXPECT_EQ(records.back().offset,
                      c.records.back().second + static_cast<int32_t>(tail.size()));
        }
    }
}

TEST(ScanClassifier, CrLfAndLfLineEndsClassifyAlike) {
    std::string lf;
    std::string crlf;
    for (const FormCase& c : kForms) {
        lf += std::string(c.line) + "\n";
        crlf += std::string(c.line) + "\r\n";
    }
    const std::vector<DrawRecord> a = ScanBytes(lf);
    const std::vector<DrawRecord> b = ScanBytes(crlf);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        SCOPED_TRACE(kForms[i].line);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].value, b[i].value);
        // Each earlier line is one byte longer with CR LF.
        EXPECT_EQ(b[i].offset, a[i].offset + static_cast<int32_t>(i));
    }
    EXPECT_EQ(b.back().offset, static_cast<int32_t>(crlf.size()));
}

TEST(ScanClassifier, TrimBlanksCutsControlsAndHighBytes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {" \t\r\n\x01\x1f", ""},
        {"  ab c \r\n", "ab c"},
        {"\x01\x1fx", "x"},
        {"\x80"
         "ab",
         "\x80"
         "ab"},  // a leading high byte is kept
        {"ab\x80\xff\r", "ab"},
        {"\xe9\xe9 ", ""},
        {" \x7f ", "\x7f"},
        {"a\x80 \tb", "a\x80 \tb"},
        {"!~", "!~"},
    };
    for (const auto& c : cases) {
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back('\0');
        EXPECT_EQ(TrimBlanks(text.data()), static_cast<int32_t>(c.out.size())) << c.in;
        EXPECT_EQ(std::string(text.data()), c.out);
    }
}

TEST(ScanClassifier, SplitTokensSeparatesBracketsWordsAndNumbers) {
    const struct {
        std::string line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {" \t\r", {}},
        {"X10E-3", {"X", "10", "E", "-3"}},
        {"200l", {"200", "l"}},
        {"1-2 +. --", {"1-2", "+.", "--"}},
        {"(0.25)s", {"(", "0.25", ")", "s"}},
        {"[((]", {"[", "(", "(", "]"}},
        {"a/b%c{d}e,f", {"a", "b", "c", "d", "e", "f"}},
        {"\xe9"
         "abc\xff"
         "12",
         {"abc", "12"}},
        {"Cf12sf", {"Cf", "12", "sf"}},
        {"a 1 b 2 c 3 d 4 e 5 f 6", {"a", "1", "b", "2", "c", "3", "d", "4", "e", "5"}},
        // Longer than any line: the run goes on in the next slot instead of overflowing one.
        {std::string(100, 'w'), {std::string(79, 'w'), std::string(21, 'w')}},
    };
    for (const auto& c : cases) {
        char area[kTokenSlots][kTokenSize];
        const int n = SplitTokens(c.line.c_str(), area);
        std::vector<std::string> got(area, area + n);
        EXPECT_EQ(got, c.tokens) << c.line;
    }
}

TEST(ScanClassifier, ParseIntReadsAPrefixAndRefusesTheSaturationValues) {
    const struct {
        const char* token;
        int ok;
        int32_t out;
    } cases[] = {
        {"0", 1, 0},
        {"-0", 1, 0},
        {"+17", 1, 17},
        {"007", 1, 7},
        {"100.7", 1, 100},
        {"12-3", 1, 12},
        {"2147483646", 1, 2147483646},
        {"-2147483647", 1, -2147483647},
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, -2147483647 - 1},
        {"2147483648", 0, 2147483647},
        {"99999999999999999999999", 0, 2147483647},
        {"-99999999999999999999999", 0, -2147483647 - 1},
        {"", 0, 0},
        {"+", 0, 0},
        {"-", 0, 0},
        {".5", 0, 0},
        {"+-5", 0, 0},
        {"x", 0, 0},
    };
    for (const auto& c : cases) {
        int32_t out = 12345;
        EXPECT_EQ(ParseInt(c.token, out), c.ok) << c.token;
        EXPECT_EQ(out, c.out) << c.token;
    }
}

TEST(ScanClassifier, ParseRealGivesTheCorrectlyRoundedPrefix) {
    const std::string nines(400, '9');
    const struct {
        std::string token;
        int ok;
        double out;
    } cases[] = {
        {"0.25", 1, 0.25},
        {"5.", 1, 5.0},
        {".5", 1, 0.5},
        {"-.5", 1, -0.5},
        {"+2.5", 1, 2.5},
        {"1.5.2", 1, 1.5},
        {"12-3", 1, 12.0},
        {"0.1", 1, 0.1},
        {"9007199254740993", 1, 9007199254740992.0},  // a tie: rounds to the even neighbour
        // Either side of the midpoint between 0.3 and the next double up.
        {"0.30000000000000001665", 1, 0.3},
        {"0.30000000000000001666", 1, 0.30000000000000004},
        {"0." + std::string(323, '0') + "3", 1, 4.9406564584124654e-324},
        {"0." + std::string(400, '0') + "1", 1, 0.0},
        {nines, 0, HUGE_VAL},
        {"-" + nines, 0, -HUGE_VAL},
        {".", 0, 0.0},
        {"+.", 0, 0.0},
        {"-", 0, 0.0},
        {"", 0, 0.0},
        {"e5", 0, 0.0},
    };
    for (const auto& c : cases) {
        double out = 12345.0;
        EXPECT_EQ(ParseReal(c.token.c_str(), out), c.ok) << c.token;
        EXPECT_EQ(out, c.out) << c.token;
    }
}

TEST(ScanClassifier, NumberCharsAndTextComparisonAreFixed) {
    const std::string numberChars = "0123456789+-.";
    for (int b = 0; b < 256; ++b) {
        const bool expected = b != 0 && numberChars.find(static_cast<char>(b)) != std::string::npos;
        EXPECT_EQ(IsNumberChar(b), expected) << "byte " << b;
    }
    EXPECT_FALSE(IsNumberChar(-1));
    EXPECT_TRUE(SameText("st", "st"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("st", "ST"));
    EXPECT_FALSE(SameText("st", "st "));
    EXPECT_FALSE(SameText("s", "st"));
}

// A locale whose decimal separator is a comma, and whose letters may include bytes above 0x7F.
bool UseCommaLocale() {
    const char* names[] = {
        "de_DE.ISO-8859-1", "de_DE.iso88591", "de_DE",       "fr_FR.ISO-8859-1", "fr_FR",
        "de_DE.UTF-8",      "de_DE.utf8",     "fr_FR.UTF-8", "fr_FR.utf8",       "ru_RU.UTF-8",
        "nl_NL.UTF-8",      "es_ES.UTF-8",    "it_IT.UTF-8"};
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr &&
            std::string(std::localeconv()->decimal_point) == ",") {
            return true;
        }
    }
    std::setlocale(LC_ALL, "C");
    return false;
}

TEST(ScanClassifier, ClassificationIgnoresTheLocale) {
    std::string source;
    for (const FormCase& c : kForms) {
        source += std::string(c.line) + "\n";
    }
    source += "( 0,25 ) s\n(0,25)s\n\xE9\xE0\n";
    const std::vector<DrawRecord> inC = ScanBytes(source);
    if (!UseCommaLocale()) {
        GTEST_SKIP() << "no locale with a ',' decimal separator is installed";
    }
    const std::vector<DrawRecord> inOther = ScanBytes(source);
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(inC.size(), inOther.size());
    for (std::size_t i = 0; i < inC.size(); ++i) {
        EXPECT_EQ(inC[i].kind, inOther[i].kind) << "record " << i;
        EXPECT_EQ(inC[i].x, inOther[i].x) << "record " << i;
        EXPECT_EQ(inC[i].y, inOther[i].y) << "record " << i;
        EXPECT_EQ(inC[i].value, inOther[i].value) << "record " << i;
        EXPECT_EQ(inC[i].offset, inOther[i].offset) << "record " << i;
    }
}

}  // namespace
