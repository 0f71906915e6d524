// The source line classifier: line text to tokens to a RecordKind with its numbers.
#include "scan/record.h"

#include <cmath>    // isinf
#include <cstring>  // memchr, memcmp, memcpy, memmove, strcmp, strlen

#include "support/byte_reader.h"
#include "scan/number_scan.h"  // ScanReal

namespace {

// Byte classes of the tokeniser. They are fixed ASCII classes: no locale can turn a byte
// 0x80-0xFF into a letter, nor change what counts as a digit. Separators are told apart by
// whether trimming keeps them (MARK: 33 to 127), which decides whether a line without tokens
// is blank.
enum ByteClass : unsigned char { END, NEWLINE, BLANK, MARK, BRACKET, LETTER, NUMBER };

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable MakeClassTable() {
    ClassTable table{};
    for (int b = 0; b < 256; ++b) {
        unsigned char c = b >= 33 && b <= 127 ? MARK : BLANK;
        if (b == 0) {
            c = END;  // a zero byte ends the text
        } else if (b == '\n') {
            c = NEWLINE;
        } else if (b == '(' || b == ')' || b == '[' || b == ']') {
            c = BRACKET;
        } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            c = LETTER;
        } else if ((b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.') {
            c = NUMBER;
        }
        table.of[b] = c;
    }
    return table;
}

constexpr ClassTable kClass = MakeClassTable();

using Byte = unsigned char;

// The line buffer holds at most 79 bytes of text and its terminating zero.
constexpr int kLineSize = 80;
constexpr int kPieceBytes = kLineSize - 1;

// A token as a view of the text it was found in, at most kTokenSize - 1 bytes long.
struct Token {
    const Byte* text;
    int length;
};

struct Tokens {
    Token at[kTokenSlots];
    int count;
    bool visible;  // a byte that trimming keeps was met: the text is not blank
};

// Splits the text from p on into tokens; the text ends at `limit`, at a zero byte, and, when
// kLine is set, at a "\n". Returns where the scan stopped: at `limit`, at the byte that ended
// the text, or after the last token the slots could take.
template <bool kLine>
const Byte* Tokenise(const Byte* p, const Byte* limit, Tokens& tokens) {
    int count = 0;
    bool visible = false;
    while (p < limit) {
        const Byte cls = kClass.of[*p];
        if (cls <= MARK) {
            if (cls == END || (kLine && cls == NEWLINE)) {
                break;
            }
            visible = visible || cls == MARK;
            ++p;
            continue;
        }
        if (count == kTokenSlots) {
            break;  // the rest of the line is ignored
        }
        const Byte* start = p++;
        if (cls != BRACKET) {
            // A run longer than a slot (only possible in a text longer than a line) goes on
            // as the next token.
            const Byte* end = limit - start > kTokenSize - 1 ? start + kTokenSize - 1 : limit;
            while (p < end && kClass.of[*p] == cls) {
                ++p;
            }
        }
        tokens.at[count].text = start;
        tokens.at[count].length = static_cast<int>(p - start);
        ++count;
    }
    tokens.count = count;
    tokens.visible = visible || count > 0;
    return p;
}

template <int N>
inline bool Is(const Token& t, const char (&word)[N]) {
    return t.length == N - 1 && std::memcmp(t.text, word, N - 1) == 0;
}

// The longest prefix of [p, end) that reads as an optional sign and digits.
int ParseIntSpan(const Byte* p, const Byte* end, int32_t& out) {
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
    }
    if (p == end || !IsDigit(*p)) {
        out = 0;
        return 0;
    }
    // Digits beyond 2^31 no longer change the result, which saturates below; the magnitude
    // thus stays under 2^35.
    constexpr int64_t kLimit = 2147483648LL;
    int64_t magnitude = 0;
    for (; p < end && IsDigit(*p); ++p) {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX) {
        v = INT32_MAX;
    } else if (v < INT32_MIN) {
        v = INT32_MIN;
    }
    out = static_cast<int32_t>(v);
    // The two saturation values stand for an overflow, so they are refused even when exact.
    return out != INT32_MAX && out != INT32_MIN ? 1 : 0;
}

// The longest prefix of [text, end) that reads as a sign, digits and at most one point: tokens
// hold no letters, so there is never an exponent. Infinity, the overflow, is refused.
int ParseRealSpan(const char* text, const char* end, double& out) {
    if (ScanReal(text, end, false, out) == 0) {
        out = 0;
        return 0;
    }
    return std::isinf(out) ? 0 : 1;
}

inline int ParseInt(const Token& t, int32_t& out) {
    // Nine digits or fewer, the coordinates of every drawing line, can neither saturate nor
    // carry a sign.
    if (t.length <= 9 && IsDigit(t.text[0])) {
        uint32_t v = 0;
        for (int i = 0; i < t.length && IsDigit(t.text[i]); ++i) {
            v = v * 10 + static_cast<uint32_t>(t.text[i] - '0');
        }
        out = static_cast<int32_t>(v);
        return 1;
    }
    return ParseIntSpan(t.text, t.text + t.length, out);
}

inline int ParseReal(const Token& t, double& out) {
    const char* text = reinterpret_cast<const char*>(t.text);
    return ParseRealSpan(text, text + t.length, out);
}

// The forms, tried in order for each token count; the first that matches gives the kind.
// Within a try the tests run left to right and stop at the first that fails, so a failed try
// may already have set x, y or value.
int32_t Classify(const Tokens& tokens, int32_t& x, int32_t& y, double& value) {
    const Token* t = tokens.at;
    switch (tokens.count) {
        case 1:
            if (Is(t[0], "st")) {
                return RK_ST;
            }
            if (Is(t[0], "gct")) {
                return RK_GCT;
            }
            if (Is(t[0], "gr")) {
                return RK_GR;
            }
            return RK_OTHER;
        case 2:  // "90 r", or a bare coordinate pair
            if (ParseInt(t[0], x) && Is(t[1], "r")) {
                return RK_ROTATE;
            }
            if (ParseInt(t[0], x) && ParseInt(t[1], y)) {
                return RK_PAIR;
            }
            return RK_OTHER;
        case 3:  // "x y l", "Cf 12 sf", "dx dy rlineto"
            if (Is(t[2], "l") && ParseInt(t[0], x) && ParseInt(t[1], y)) {
                return RK_LINETO;
            }
            if (Is(t[0], "Cf") && ParseInt(t[1], x) && Is(t[2], "sf")) {
                return RK_FONT;
            }
            if (Is(t[2], "rlineto") && ParseInt(t[0], x) && ParseInt(t[1], y)) {
                return RK_RLINETO;
            }
            return RK_OTHER;
        case 4:  // "n x y m", "( 1.5 ) s"
            if (Is(t[0], "n") && ParseInt(t[1], x) && ParseInt(t[2], y) && Is(t[3], "m")) {
                return RK_MOVETO;
            }
            if (Is(t[0], "(") && ParseReal(t[1], value) && Is(t[2], ")") && Is(t[3], "s")) {
                return RK_LABEL;
            }
            return RK_OTHER;
        case 7:  // "( X 10 E -3 ) s": a power-of-ten axis label. GSAS itself writes
                 // "(X10\u 3 ) s", \u being its superscript escape.
            if (Is(t[0], "(") && (Is(t[1], "X") || Is(t[1], "x")) && Is(t[2], "10") &&
                (Is(t[3], "E") || Is(t[3], "e") || Is(t[3], "u")) && ParseInt(t[4], x) &&
                Is(t[5], ")") && Is(t[6], "s")) {
                return RK_EXP_LABEL;
            }
            return RK_OTHER;
        default:
            return RK_OTHER;
    }
}

// Tokenises the next line piece where the reader holds it, and consumes it.
void ScanBufferedPiece(ByteReader& stream, const Byte* start, Tokens& tokens) {
    const Byte* limit = start + kPieceBytes;
    const Byte* end = Tokenise<true>(start, limit, tokens);
    if (end < limit && *end != '\n') {
        // The text ended early (a zero byte, or the slots are full): the piece still runs to
        // its "\n" or to its 79th byte.
        const void* newline = std::memchr(end, '\n', static_cast<std::size_t>(limit - end));
        end = newline != nullptr ? static_cast<const Byte*>(newline) : limit;
    }
    // A piece that ends before its 79th byte ends at a "\n", which is consumed with it.
    stream.Skip(static_cast<int>(end - start) + (end < limit ? 1 : 0));
}

// A coordinate at p: one to nine digits, then a space. Returns the number of bytes it takes
// (digits and space) and sets `out`, or returns 0 for anything else, `out` untouched. Without a
// sign and under ten digits the value is accepted as it stands (ParseInt refuses only values of
// ten digits or more). The loop unrolls into one test per byte at a fixed distance from p, so
// where the line goes on is a predicted branch, not a sum that waits for the digits.
inline int Coordinate(const Byte* p, int32_t& out) {
    uint32_t v = static_cast<uint32_t>(p[0]) - '0';
    if (v > 9) {
        return 0;
    }
    for (int n = 1; n < 10; ++n) {
        const uint32_t d = static_cast<uint32_t>(p[n]) - '0';
        if (d > 9) {
            if (d != static_cast<uint32_t>(' ' - '0')) {
                return 0;
            }
            out = static_cast<int32_t>(v);
            return n + 1;
        }
        v = v * 10 + d;
    }
    return 0;  // ten digits or more
}

// The closing word `last` and the line end ("\n" or "\r\n") at p: the bytes they take, or 0.
inline int WordAndLineEnd(const Byte* p, Byte last) {
    if (p[0] != last) {
        return 0;
    }
    if (p[1] == '\n') {
        return 2;
    }
    return p[1] == '\r' && p[2] == '\n' ? 3 : 0;
}

// Four bytes from p as one word, the first byte in the lowest bits on any machine; written as
// one expression, which the compiler turns into a single load where it can.
inline uint32_t LoadFour(const Byte* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Whether the four bytes of `word` are all ASCII digits: every high half is 3, and adding 6
// to a byte keeps its high half at 3 only up to "9" (a carry out of a byte needs a byte past
// 0xF9, which the first test has already refused).
inline bool FourDigits(uint32_t word) {
    return (word & 0xF0F0F0F0u) == 0x30303030u &&
           ((word + 0x06060606u) & 0xF0F0F0F0u) == 0x30303030u;
}

// The value of four ASCII digits, the first the most significant: pairs, then the whole.
inline int32_t FourDigitsValue(uint32_t word) {
    uint32_t v = word - 0x30303030u;
    v = v * 10 + (v >> 8);  // bytes 0 and 2: two digits each, at most 99
    return static_cast<int32_t>((v & 0xFF) * 100 + ((v >> 16) & 0xFF));
}

// A plot's page is some ten thousand device units wide, so most coordinates have four digits:
// such a coordinate and its space are tested as a word and a byte, without a branch per digit.
// The bytes they take (5), or 0 for any other coordinate (left to Coordinate).
inline int FourDigitCoordinate(const Byte* p, int32_t& out) {
    const uint32_t digits = LoadFour(p);
    if (p[4] != ' ' || !FourDigits(digits)) {
        return 0;
    }
    out = FourDigitsValue(digits);
    return 5;
}

// A last coordinate of four digits, the closing word `last` and the line end, as two words:
// "dddd l\n" or "dddd l\r\n". The bytes they take, or 0.
inline int FourDigitsAndLineEnd(const Byte* p, Byte last, int32_t& out) {
    const uint32_t digits = LoadFour(p);
    const uint32_t rest = LoadFour(p + 4);
    const uint32_t lf = ' ' | uint32_t{last} << 8 | uint32_t{'\n'} << 16;
    const uint32_t crlf = ' ' | uint32_t{last} << 8 | uint32_t{'\r'} << 16 | uint32_t{'\n'} << 24;
    const int taken = (rest & 0xFFFFFF) == lf ? 7 : (rest == crlf ? 8 : 0);
    if (taken == 0 || !FourDigits(digits)) {
        return 0;
    }
    out = FourDigitsValue(digits);
    return taken;
}

// A line of kLead bytes ("n " or none), two coordinates and the closing word kLast; the bytes
// it takes, or 0 with `x` and `y` untouched. Reads at most 25 bytes.
template <int kLead, Byte kLast>
inline int ReadCoordinateLine(const Byte* p, int32_t& x, int32_t& y) {
    int32_t a = 0;
    int32_t b = 0;
    int na = FourDigitCoordinate(p + kLead, a);
    if (na == 0) {
        na = Coordinate(p + kLead, a);
        if (na == 0) {
            return 0;
        }
    }
    const Byte* rest = p + kLead + na;
    int nb = FourDigitsAndLineEnd(rest, kLast, b);
    if (nb == 0) {
        nb = Coordinate(rest, b);
        if (nb == 0) {
            return 0;
        }
        const int ne = WordAndLineEnd(rest + nb, kLast);
        if (ne == 0) {
            return 0;
        }
        nb += ne;
    }
    x = a;
    y = b;
    return kLead + na + nb;
}

// The lines that make up nearly all of a plot, read straight from the buffer: "x y l",
// "n x y m" and "st", with single spaces, coordinates of one to nine digits, and "\n" or
// "\r\n" at the end. Their tokens could only give the kind returned here, with these numbers,
// so the result is the tokeniser's. Returns RK_NONE for any other line, leaving `x` and `y` as
// they were; otherwise `length` is the bytes of the line with its end.
int32_t ReadPlainLine(const Byte* p, int32_t& x, int32_t& y, int& length) {
    if (p[0] == 'n' && p[1] == ' ') {
        length = ReadCoordinateLine<2, 'm'>(p, x, y);
        return length != 0 ? RK_MOVETO : RK_NONE;
    }
    if (p[0] == 's' && p[1] == 't') {
        length = p[2] == '\n' ? 3 : (p[2] == '\r' && p[3] == '\n' ? 4 : 0);
        return length != 0 ? RK_ST : RK_NONE;
    }
    length = ReadCoordinateLine<0, 'l'>(p, x, y);
    return length != 0 ? RK_LINETO : RK_NONE;
}

// Reads pieces until one is not blank, and classifies it through the tokeniser. A piece is
// tokenised as it was read; trimming it first would change no token, since every byte that
// trimming cuts is a separator, so a piece is blank exactly when it holds no byte 33 to 127
// before its first zero byte. Kept out of line, so that the path of the plain lines stays short.
[[gnu::noinline]] int32_t ReadTokenisedRecord(ByteReader& stream, int32_t& x, int32_t& y,
                                              double& value, int32_t& offset) {
    char line[kLineSize];  // a piece that runs past the reader's buffered bytes is copied here
    Tokens tokens;
    for (;;) {
        const char* bytes = nullptr;
        const int held = stream.Window(bytes, offset);
        if (held < 0) {
            return RK_EOF;  // the end was met: `offset` is the length of the source
        }
        if (held >= kPieceBytes) {
            ScanBufferedPiece(stream, reinterpret_cast<const Byte*>(bytes), tokens);
        } else {
            const int n = stream.ReadLine(line, kLineSize);
            const Byte* text = reinterpret_cast<const Byte*>(line);
            Tokenise<true>(text, text + n, tokens);
        }
        if (tokens.visible) {
            return Classify(tokens, x, y, value);
        }
    }
}

}  // namespace

int32_t ReadRecord(ByteReader& stream, int32_t& x, int32_t& y, double& value, int32_t& offset) {
    const char* bytes = nullptr;
    int32_t position = 0;
    // A whole piece is buffered, so a plain line (at most 25 bytes) is read without bounds tests.
    if (stream.Buffered(bytes, position) >= kPieceBytes) {
        int length = 0;
        const int32_t kind = ReadPlainLine(reinterpret_cast<const Byte*>(bytes), x, y, length);
        if (kind != RK_NONE) {
            offset = position;
            stream.Skip(length);
            return kind;
        }
    }
    return ReadTokenisedRecord(stream, x, y, value, offset);
}

int SplitTokens(const char* line, char tokens[kTokenSlots][kTokenSize]) {
    const Byte* text = reinterpret_cast<const Byte*>(line);
    Tokens found;
    Tokenise<false>(text, text + std::strlen(line), found);
    for (int i = 0; i < found.count; ++i) {
        const Token& t = found.at[i];
        std::memcpy(tokens[i], t.text, static_cast<std::size_t>(t.length));
        tokens[i][t.length] = '\0';
    }
    return found.count;
}

int32_t ClassifyLine(const char* text) {
    const Byte* bytes = reinterpret_cast<const Byte*>(text);
    const std::size_t length = std::strlen(text);
    Tokens tokens;
    Tokenise<false>(bytes, bytes + (length < kPieceBytes ? length : kPieceBytes), tokens);
    int32_t x = 0, y = 0;
    double value = 0;
    return Classify(tokens, x, y, value);
}

bool IsNumberChar(int byte) {
    return byte >= 0 && byte < 256 && kClass.of[byte] == NUMBER;
}

bool SameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

int ParseInt(const char* token, int32_t& out) {
    const Byte* text = reinterpret_cast<const Byte*>(token);
    return ParseIntSpan(text, text + std::strlen(token), out);
}

int ParseReal(const char* token, double& out) {
    return ParseRealSpan(token, token + std::strlen(token), out);
}
