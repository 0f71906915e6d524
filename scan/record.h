// Classification of one source line into a DrawRecord, and the text helpers it uses.
#pragma once

#include <cstdint>  // int32_t

#include "support/text.h"  // TrimBlanks, which a line's reading follows

class ByteReader;

// The kinds of drawing record; the values are fixed (the automaton's table compares them).
enum RecordKind : int32_t {
    RK_EOF = 0,
    RK_OTHER = 2,
    RK_ST = 3,
    RK_GCT = 4,
    RK_GR = 5,
    RK_ROTATE = 6,
    RK_LINETO = 7,
    RK_FONT = 8,
    RK_MOVETO = 9,
    RK_LABEL = 10,
    RK_EXP_LABEL = 11,
    RK_NONE = 12,  // a position the record buffer does not hold; never read from a line
    RK_PAIR = 13,
    RK_RLINETO = 14,  // "dx dy rlineto": the dot of GSAS's dot mode
};

// One classified source line. Fields a kind does not fill keep whatever they held.
struct DrawRecord {
    int32_t offset;  // byte offset of the line (of the 79-byte piece); the source length for RK_EOF
    int32_t kind;    // a RecordKind
    int32_t x;
    int32_t y;
    double value;  // the number of an RK_LABEL line
};

// Reads the next non-blank line of the source and classifies it; RK_EOF at the end.
int32_t ReadRecord(ByteReader& stream, int32_t& x, int32_t& y, double& value, int32_t& offset);

// Splits a line into at most 10 tokens of at most 79 characters each.
constexpr int kTokenSlots = 10;
constexpr int kTokenSize = 80;
int SplitTokens(const char* line, char tokens[kTokenSlots][kTokenSize]);

// The kind the classifier gives a line of text (at most one piece, 79 bytes, is looked at):
// RK_OTHER for a blank text too. For a reader that looks at lines out of their order.
int32_t ClassifyLine(const char* text);

bool IsNumberChar(int byte);
bool SameText(const char* a, const char* b);
int ParseInt(const char* token, int32_t& out);
int ParseReal(const char* token, double& out);
