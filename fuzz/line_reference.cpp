#include "fuzz/line_reference.h"

#include <cstdlib>  // strtod
#include <string>

#include "scan/record.h"  // the RecordKind values, and nothing of the reading itself

namespace {

constexpr std::size_t kPieceBytes = 79;  // the most one read of a line stores
constexpr std::size_t kMaxTokens = 10;

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool IsNumberByte(uint8_t c) {
    return IsDigit(c) || c == '+' || c == '-' || c == '.';
}
bool IsBracket(uint8_t c) {
    return c == '(' || c == ')' || c == '[' || c == ']';
}

// The text of one piece as trimming leaves it: up to its first zero byte, without the bytes
// 1..32 in front and without everything outside 33..127 behind.
std::string Trimmed(const std::string& piece) {
    std::string text = piece.substr(0, piece.find('\0'));
    std::size_t from = 0;
    while (from < text.size() && static_cast<uint8_t>(text[from]) <= 32) {
        ++from;
    }
    std::size_t to = text.size();
    while (to > from && !(static_cast<uint8_t>(text[to - 1]) >= 33 &&
                          static_cast<uint8_t>(text[to - 1]) <= 127)) {
        --to;
    }
    return text.substr(from, to - from);
}

std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size() && tokens.size() < kMaxTokens) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        std::size_t j = i + 1;
        if (IsBracket(c)) {
            // one byte alone
        } else if (IsLetter(c)) {
            while (j < text.size() && IsLetter(static_cast<uint8_t>(text[j]))) {
                ++j;
            }
        } else if (IsNumberByte(c)) {
            while (j < text.size() && IsNumberByte(static_cast<uint8_t>(text[j]))) {
                ++j;
            }
        } else {
            i = j;  // a separator
            continue;
        }
        tokens.push_back(text.substr(i, j - i));
        i = j;
    }
    return tokens;
}

// An optional sign and the longest run of digits after it, saturated at the 32-bit limits,
// whose two values are refused like a token without digits.
bool Int(const std::string& token, int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    const std::size_t digits = i;
    long long magnitude = 0;
    for (; i < token.size() && IsDigit(static_cast<uint8_t>(token[i])); ++i) {
        if (magnitude <= 2147483648LL) {
            magnitude = magnitude * 10 + (token[i] - '0');
        }
    }
    if (i == digits) {
        return false;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value >= 2147483647LL || value <= -2147483648LL) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// An optional sign, then digits with at most one point among or after them, at least one digit.
bool Real(const std::string& token, double& out) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        ++i;
    }
    bool point = false;
    bool digit = false;
    for (; i < token.size(); ++i) {
        if (IsDigit(static_cast<uint8_t>(token[i]))) {
            digit = true;
        } else if (token[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digit) {
        return false;
    }
    // The prefix holds only a sign, digits and one point: strtod reads it whole, and in the
    // fuzzer's "C" locale the point is the decimal point. 79 digits stay far below overflow.
    out = std::strtod(token.substr(0, i).c_str(), nullptr);
    return true;
}

ReferenceRecord Classify(const std::vector<std::string>& t, int32_t offset) {
    ReferenceRecord r{offset, RK_OTHER, 0, 0, 0.0};
    auto is = [&t](std::size_t i, const char* word) { return t[i] == word; };
    switch (t.size()) {
        case 1:
            if (is(0, "st")) {
                r.kind = RK_ST;
            } else if (is(0, "gct")) {
                r.kind = RK_GCT;
            } else if (is(0, "gr")) {
                r.kind = RK_GR;
            }
            break;
        case 2:
            if (Int(t[0], r.x) && is(1, "r")) {
                r.kind = RK_ROTATE;
            } else if (Int(t[0], r.x) && Int(t[1], r.y)) {
                r.kind = RK_PAIR;
            }
            break;
        case 3:
            if (is(2, "l") && Int(t[0], r.x) && Int(t[1], r.y)) {
                r.kind = RK_LINETO;
            } else if (is(0, "Cf") && Int(t[1], r.x) && is(2, "sf")) {
                r.kind = RK_FONT;
            } else if (is(2, "rlineto") && Int(t[0], r.x) && Int(t[1], r.y)) {
                r.kind = RK_RLINETO;  // the dot of GSAS's dot mode
            }
            break;
        case 4:
            if (is(0, "n") && Int(t[1], r.x) && Int(t[2], r.y) && is(3, "m")) {
                r.kind = RK_MOVETO;
            } else if (is(0, "(") && Real(t[1], r.value) && is(2, ")") && is(3, "s")) {
                r.kind = RK_LABEL;
            }
            break;
        case 7:
            // GSAS writes its superscript escape "\u" where others write "E".
            if (is(0, "(") && (is(1, "X") || is(1, "x")) && is(2, "10") &&
                (is(3, "E") || is(3, "e") || is(3, "u")) && Int(t[4], r.x) && is(5, ")") &&
                is(6, "s")) {
                r.kind = RK_EXP_LABEL;
            }
            break;
        default:
            break;
    }
    return r;
}

}  // namespace

std::vector<ReferenceRecord> ReferenceRecords(const uint8_t* data, std::size_t first,
                                              std::size_t end) {
    std::vector<ReferenceRecord> records;
    std::size_t at = first;
    bool endMet = false;
    while (!endMet) {
        const std::size_t start = at;
        std::string piece;
        for (;;) {
            if (at == end) {
                endMet = true;
                break;
            }
            const char c = static_cast<char>(data[at++]);
            if (c == '\n') {
                break;
            }
            piece += c;
            if (piece.size() == kPieceBytes) {
                break;  // the rest of the line is the next piece
            }
        }
        const std::string text = Trimmed(piece);
        if (!text.empty()) {
            records.push_back(Classify(Tokens(text), static_cast<int32_t>(start)));
        }
    }
    records.push_back({static_cast<int32_t>(end), RK_EOF, 0, 0, 0.0});
    return records;
}

bool ReferenceFillsX(int32_t kind) {
    return kind == RK_ROTATE || kind == RK_LINETO || kind == RK_FONT || kind == RK_MOVETO ||
           kind == RK_EXP_LABEL || kind == RK_PAIR || kind == RK_RLINETO;
}

bool ReferenceFillsY(int32_t kind) {
    return kind == RK_LINETO || kind == RK_MOVETO || kind == RK_PAIR || kind == RK_RLINETO;
}
