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
};
constexpr int32_t PAT_ALL = 4095;
constexpr int32_t kNodeCount = 52;  // node numbers 0..51; 1 is the start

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
