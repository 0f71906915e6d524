// The pattern automaton: twelve drawing patterns recognised by the kinds of their records.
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

// A dot: the move to the point, a step of a device unit or so, its stroke, and the move back
// to the point, which is where the point lies.
constexpr int32_t kDotRecords = 4;
constexpr int32_t kDotStepRecord = 1;
constexpr int32_t kDotCentreRecord = 3;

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
    int32_t NextNode(int32_t mask, int32_t kind) const;
    int32_t TransitionCount() const { return count; }

private:
    int32_t accept;
    int32_t count;
    int32_t* kinds;
    int32_t* nextNodes;
    int32_t* masks;
};
