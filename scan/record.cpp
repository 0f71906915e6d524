// The source line classifier: line text to tokens to a RecordKind with its numbers.
#include "scan/record.h"

#include <charconv>  // from_chars: the correctly rounded double of a decimal text, no locale
#include <cmath>     // HUGE_VAL, isinf
#include <cstring>   // memmove, strcmp, strlen

#include "scan/byte_reader.h"

namespace {

// Byte classes of the tokeniser. They are fixed ASCII classes: no locale can turn a byte
// 0x80-0xFF into a letter, nor change what counts as a digit.
enum ByteClass : unsigned char { SEPARATOR, BRACKET, LETTER, NUMBER };

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable MakeClassTable() {
    ClassTable table{};
    for (int b = 0; b < 256; ++b) {
        unsigned char c = SEPARATOR;
        if (b == '(' || b == ')' || b == '[' || b == ']') {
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

inline bool IsDigit(unsigned char b) {
    return b >= '0' && b <= '9';
}

// The line buffer holds at most 79 bytes of text and its terminating zero.
constexpr int kLineSize = 80;

// The forms, tried in order for each token count; the first that matches gives the kind.
int32_t ClassifyTokens(int count, const char (*t)[kTokenSize], int32_t& x, int32_t& y,
                       double& value) {
    switch (count) {
        case 1:
            if (SameText(t[0], "st")) {
                return RK_ST;
            }
            if (SameText(t[0], "gct")) {
                return RK_GCT;
            }
            if (SameText(t[0], "gr")) {
                return RK_GR;
            }
            return RK_OTHER;
        case 2:  // "90 r", or a bare coordinate pair
            if (ParseInt(t[0], x) && SameText(t[1], "r")) {
                return RK_ROTATE;
            }
            if (ParseInt(t[0], x) && ParseInt(t[1], y)) {
                return RK_PAIR;
            }
            return RK_OTHER;
        case 3:  // "x y l", "Cf 12 sf"
            if (SameText(t[2], "l") && ParseInt(t[0], x) && ParseInt(t[1], y)) {
                return RK_LINETO;
            }
            if (SameText(t[0], "Cf") && ParseInt(t[1], x) && SameText(t[2], "sf")) {
                return RK_FONT;
            }
            return RK_OTHER;
        case 4:  // "n x y m", "( 1.5 ) s"
            if (SameText(t[0], "n") && ParseInt(t[1], x) && ParseInt(t[2], y) &&
                SameText(t[3], "m")) {
                return RK_MOVETO;
            }
            if (SameText(t[0], "(") && ParseReal(t[1], value) && SameText(t[2], ")") &&
                SameText(t[3], "s")) {
                return RK_LABEL;
            }
            return RK_OTHER;
        case 7:  // "( X 10 E -3 ) s": a power-of-ten axis label
            if (SameText(t[0], "(") && (SameText(t[1], "X") || SameText(t[1], "x")) &&
                SameText(t[2], "10") && (SameText(t[3], "E") || SameText(t[3], "e")) &&
                ParseInt(t[4], x) && SameText(t[5], ")") && SameText(t[6], "s")) {
                return RK_EXP_LABEL;
            }
            return RK_OTHER;
        default:
            return RK_OTHER;
    }
}

}  // namespace

int32_t ReadRecord(ByteReader& stream, int32_t& x, int32_t& y, double& value, int32_t& offset) {
    char line[kLineSize];
    for (;;) {
        if (stream.AtEnd()) {
            // The reader stands after the last byte (or at the end it was parked at).
            offset = stream.Tell();
            return RK_EOF;
        }
        offset = stream.Tell();
        stream.ReadLine(line, kLineSize);
        if (TrimBlanks(line) > 0) {
            break;
        }
    }
    char tokens[kTokenSlots][kTokenSize];
    int count = SplitTokens(line, tokens);
    return ClassifyTokens(count, tokens, x, y, value);
}

int32_t TrimBlanks(char* text) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t start = 0;
    while (bytes[start] >= 1 && bytes[start] <= 32) {
        ++start;
    }
    std::size_t end = start + std::strlen(text + start);
    while (end > start && (bytes[end - 1] < 33 || bytes[end - 1] > 127)) {
        --end;
    }
    std::size_t length = end - start;
    if (start > 0) {
        std::memmove(text, text + start, length);
    }
    text[length] = '\0';
    return static_cast<int32_t>(length);
}

int SplitTokens(const char* line, char tokens[kTokenSlots][kTokenSize]) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
    int count = 0;
    while (*p != 0 && count < kTokenSlots) {
        const unsigned char cls = kClass.of[*p];
        if (cls == SEPARATOR) {
            ++p;
            continue;
        }
        char* out = tokens[count++];
        int n = 0;
        if (cls == BRACKET) {
            out[n++] = static_cast<char>(*p++);
        } else {
            // A run longer than a slot (only possible for a text longer than a line) goes on
            // in the next slot rather than past this one.
            do {
                out[n++] = static_cast<char>(*p++);
            } while (n < kTokenSize - 1 && kClass.of[*p] == cls);
        }
        out[n] = '\0';
    }
    return count;
}

int IsNumberChar(int byte) {
    return byte >= 0 && byte < 256 && kClass.of[byte] == NUMBER;
}

int SameText(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int ParseInt(const char* token, int32_t& out) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(token);
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    if (!IsDigit(*p)) {
        out = 0;
        return 0;
    }
    // Digits beyond 2^31 no longer change the result, which saturates below; the magnitude
    // thus stays under 2^35.
    constexpr int64_t kLimit = 2147483648LL;
    int64_t magnitude = 0;
    for (; IsDigit(*p); ++p) {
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

int ParseReal(const char* token, double& out) {
    const char* p = token;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const char* digits = p;
    int digitCount = 0;
    bool point = false;
    bool wholePartNonZero = false;
    for (;; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (IsDigit(b)) {
            ++digitCount;
            wholePartNonZero = wholePartNonZero || (!point && b != '0');
        } else if (b == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digitCount == 0) {
        out = 0;
        return 0;
    }
    double magnitude = 0;
    // The text is only digits and at most one point, which from_chars reads in full.
    if (std::from_chars(digits, p, magnitude, std::chars_format::fixed).ec != std::errc()) {
        // Out of range: too large when a digit before the point is not zero, else a value
        // that rounds to zero.
        magnitude = wholePartNonZero ? HUGE_VAL : 0.0;
    }
    out = negative ? -magnitude : magnitude;
    return std::isinf(out) ? 0 : 1;
}
