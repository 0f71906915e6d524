// The pattern automaton: the drawing patterns (PAT_ bits) recognised by the kinds of their records.
#pragma once

#include <cstdint>  // int32_t

// One bit per drawing pattern; a set of patterns is their bitwise OR.
enum PatternBit : int32_t {
    PAT_TICK = 1,
    PAT_POLYLINE = 2,
    PAT_X_TICK_LABEL = 4,
    PAT_Y_TICK_LABEL = 8,
    PAT_Y_EXPONENT = 16,
    PAT_X_EXPONENT = 32,
    PAT_ROTATED_NOTE = 64,
    PAT_NOTE = 128,
    PAT_CROSS = 256,
    PAT_CROSS_RUN = 512,
    PAT_FRAME = 1024,
    PAT_LINE = 2048,
    PAT_DOT = 4096,      // M RLINETO ST M: one observed point of GSAS's dot mode
    PAT_DOT_RUN = 8192,  // a dot immediately followed by a second dot
};
constexpr int32_t PAT_ALL = 16383;
constexpr int32_t kNodeCount = 59;  // node numbers 0..58; 1 is the start

// The records of each pattern, and where the fields read inside a match sit, counted from 0 at
// its first record (M move, L line-to, ST stroke, RL relative line-to).
constexpr int32_t kTickRecords = 4;  // M L ST M, the last move onto the stroke
constexpr int32_t kTickMarkRecord = 3;
constexpr int32_t kPolylineRecords = 6;    // M and five L: the start of a curve
constexpr int32_t kXTickLabelRecords = 9;  // M L ST M L ST M FONT LABEL
constexpr int32_t kXTickLabelRecord = 8;
constexpr int32_t kYTickLabelRecords = 12;  // M L ST M L ST M FONT GCT ROT LABEL GR
constexpr int32_t kYTickLabelRecord = 10;
constexpr int32_t kYExponentRecords = 6;  // M FONT GCT ROT EXP GR
constexpr int32_t kYExponentRecord = 4;
constexpr int32_t kXExponentRecords = 3;  // M FONT EXP
constexpr int32_t kXExponentRecord = 2;
constexpr int32_t kCrossRecords = 7;  // M L ST M L ST M, the last move to the crossing point
constexpr int32_t kCrossCentreRecord = 6;
constexpr int32_t kCrossRunRecords = 2 * kCrossRecords;
constexpr int32_t kNoteLabelRecords = 3;  // M FONT LABEL, then a cross
constexpr int32_t kNoteRecords = kNoteLabelRecords + kCrossRecords;
constexpr int32_t kNoteLabelRecord = 2;
constexpr int32_t kNoteCentreRecord = kNoteLabelRecords + kCrossCentreRecord;
constexpr int32_t kRotatedNoteLabelRecords = 6;  // M FONT GCT ROT LABEL GR, then a cross
constexpr int32_t kRotatedNoteRecords = kRotatedNoteLabelRecords + kCrossRecords;
constexpr int32_t kRotatedNoteLabelRecord = 4;
constexpr int32_t kRotatedNoteCentreRecord = kRotatedNoteLabelRecords + kCrossCentreRecord;
constexpr int32_t kFrameRecords = 6;  // M L L L L ST
constexpr int32_t kLineRecords = 3;   // M L ST
// A dot: the move to the point, a step of a device unit or so, its stroke, and the move back
// to the point, which is where the point lies.
constexpr int32_t kDotRecords = 4;  // M RL ST M
constexpr int32_t kDotStepRecord = 1;
constexpr int32_t kDotCentreRecord = 3;
constexpr int32_t kDotRunRecords = 2 * kDotRecords;

// The number of records of a pattern, for one bit; 0 for anything else.
constexpr int32_t PatternRecords(int32_t bit) {
    switch (bit) {
        case PAT_TICK:
            return kTickRecords;
        case PAT_POLYLINE:
            return kPolylineRecords;
        case PAT_X_TICK_LABEL:
            return kXTickLabelRecords;
        case PAT_Y_TICK_LABEL:
            return kYTickLabelRecords;
        case PAT_Y_EXPONENT:
            return kYExponentRecords;
        case PAT_X_EXPONENT:
            return kXExponentRecords;
        case PAT_ROTATED_NOTE:
            return kRotatedNoteRecords;
        case PAT_NOTE:
            return kNoteRecords;
        case PAT_CROSS:
            return kCrossRecords;
        case PAT_CROSS_RUN:
            return kCrossRunRecords;
        case PAT_FRAME:
            return kFrameRecords;
        case PAT_LINE:
            return kLineRecords;
        case PAT_DOT:
            return kDotRecords;
        case PAT_DOT_RUN:
            return kDotRunRecords;
        default:
            return 0;
    }
}

// The record of a pattern that selects a font (RK_FONT), for the patterns that hold one; -1 for
// the others. A search for patterns that all hold one need only look near the font records.
constexpr int32_t PatternFontRecord(int32_t bit) {
    switch (bit) {
        case PAT_X_TICK_LABEL:
        case PAT_Y_TICK_LABEL:
            return kXTickLabelRecord - 1;  // M L ST M L ST M FONT, then the label
        case PAT_Y_EXPONENT:
        case PAT_X_EXPONENT:
        case PAT_ROTATED_NOTE:
        case PAT_NOTE:
            return 1;  // M FONT
        default:
            return -1;
    }
}

// One state of the automaton.
class Node {
public:
    explicit Node(int32_t transitionCount);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    int SetDest(int32_t slot, int32_t kind, int32_t next, int32_t mask);
    void SetAccept(int32_t bit) { accept = bit; }
    int32_t GetAccept() const { return accept; }
    // The first transition on `kind` open to a pattern of `mask`; 0 when there is none. Inline:
    // the matcher asks once per record of every walk.
    int32_t NextNode(int32_t mask, int32_t kind) const {
        if (!repeated && kind >= 0 && kind < kIndexedKinds) {
            // The only transition on this kind; a kind without one has no pattern open.
            const Slot& only = byKind[kind];
            return (only.mask & mask) != 0 ? only.next : 0;
        }
        for (int32_t i = 0; i < count; ++i) {
            if (slots[i].kind == kind && (slots[i].mask & mask) != 0) {
                return slots[i].next;
            }
        }
        return 0;
    }
    int32_t TransitionCount() const { return count; }
    // The kinds below 32 on which a transition open to a pattern of `mask` leaves this node, as
    // bits (bit k for kind k).
    uint32_t KindsOpenTo(int32_t mask) const {
        uint32_t kinds = 0;
        for (int32_t i = 0; i < count; ++i) {
            if ((slots[i].mask & mask) != 0 && slots[i].kind >= 0 && slots[i].kind < 32) {
                kinds |= uint32_t{1} << slots[i].kind;
            }
        }
        return kinds;
    }

private:
    struct Slot {
        int32_t kind;
        int32_t next;
        int32_t mask;
    };

    // Kinds below this (every RK_ kind) find their transition in byKind.
    static constexpr int32_t kIndexedKinds = 16;
    void Index();

    int32_t accept;
    int32_t count;
    Slot* slots;                 // the transitions in the order they are tried
    Slot byKind[kIndexedKinds];  // the transition on each kind; no pattern open for none
    bool repeated;               // a kind has two slots: NextNode tries them in order
};

// The automaton's nodes, numbered 0 to kNodeCount - 1 (1 is the start; a number without a node
// holds null). Empty until Build, which a conversion calls once its source is to be read.
class Automaton {
public:
    Automaton() = default;
    ~Automaton() { Free(); }
    Automaton(const Automaton&) = delete;
    Automaton& operator=(const Automaton&) = delete;

    // Makes the nodes of the fixed transition table; a second build replaces the first.
    void Build();
    // Null before Build.
    Node* const* Nodes() const { return nodes; }
    int32_t NodeCount() const { return kNodeCount; }

private:
    // Deletes every node and the node table; the table is none afterwards.
    void Free();

    Node** nodes = nullptr;
};
