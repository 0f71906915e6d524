// The pattern automaton: its nodes and the fixed transition table the converter walks.
#include "recognise/automaton.h"

#include "scan/record.h"       // RK_ kinds
#include "support/messages.h"  // my_ConsistencyFailure

// Turns a constant table of numbered states into heap-allocated nodes that the matcher walks
// record by record. Build creates each node with a fixed number of slots, fills them through
// SetDest and stores the node under its number; transitions name their target by number, not by
// pointer. Every SetDest rebuilds the per-kind index, so that NextNode can usually answer with one
// lookup instead of a scan. The automaton owns its nodes, each node owns its slots, and Free must
// release both before a rebuild.
Node::Node(int32_t transitionCount)
    : accept(0),
      count(transitionCount > 0 ? transitionCount : 0),
      slots(nullptr),
      byKind{},
      repeated(false) {
    if (count > 0) {
        // The parentheses zero the slots: a mask of 0 shares no bit with any search, so an
        // unfilled slot is never followed.
        slots = new Slot[count]();
    }
    Index();
}

Node::~Node() {
    delete[] slots;
}

int Node::SetDest(int32_t slot, int32_t kind, int32_t next, int32_t mask) {
    if (slot < 0 || slot >= count) {
        my_ConsistencyFailure("Error in Node::SetDest()\n");
    }
    slots[slot] = {kind, next, mask};
    // The whole index is redone because the overwritten slot may have been the one indexed for its
    // old kind.
    Index();
    return 1;
}

void Node::Index() {
    // Mask 0 makes NextNode return 0 for a kind that gets no slot below.
    for (Slot& k : byKind) {
        k = {0, 0, 0};
    }
    bool seen[kIndexedKinds] = {};
    // Must start afresh on each call: once Build has filled the first slot of a three-slot node,
    // the other two still share kind 0 and set the flag, which would otherwise stick.
    repeated = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = slots[i].kind;
        if (k < 0 || k >= kIndexedKinds) {
            // Such a kind has no entry in byKind; NextNode finds it by scanning the slots.
            continue;
        }
        if (seen[k]) {
            repeated = true;  // one entry per kind cannot hold both: they are tried in order
        } else {
            byKind[k] = slots[i];
            seen[k] = true;
        }
    }
}

namespace {

struct Transition {
    int32_t kind;
    int32_t next;
    int32_t mask;
};

// Build reads `transitions` entries of `slots`, so the count must not exceed 3. `accept` holds a
// single bit, since MatchAt switches on the whole value to choose the shape test.
struct NodeLayout {
    int32_t number;
    int32_t transitions;
    Transition slots[3];
    int32_t accept;
};

// Masks of the shared paths, named by the patterns that may follow them.
constexpr int32_t kFontPaths = PAT_Y_EXPONENT | PAT_X_EXPONENT | PAT_ROTATED_NOTE | PAT_NOTE;
constexpr int32_t kRotatedPaths = PAT_Y_EXPONENT | PAT_ROTATED_NOTE;
constexpr int32_t kBoxPaths = PAT_POLYLINE | PAT_FRAME;
constexpr int32_t kStrokePaths = PAT_TICK | PAT_POLYLINE | PAT_X_TICK_LABEL | PAT_Y_TICK_LABEL |
                                 PAT_CROSS | PAT_CROSS_RUN | PAT_LINE;
constexpr int32_t kLinePaths = kStrokePaths | PAT_FRAME;
// PAT_LINE is absent because node 11, where these paths begin, already accepts it: a search for
// lines alone goes 1, 2, 10, 11 and has nowhere further to go.
constexpr int32_t kAfterLine =
    PAT_TICK | PAT_X_TICK_LABEL | PAT_Y_TICK_LABEL | PAT_CROSS | PAT_CROSS_RUN;
// PAT_TICK drops out in the same way, being accepted at node 12 after M L ST M.
constexpr int32_t kAfterTick = PAT_X_TICK_LABEL | PAT_Y_TICK_LABEL | PAT_CROSS | PAT_CROSS_RUN;
constexpr int32_t kTickLabels = PAT_X_TICK_LABEL | PAT_Y_TICK_LABEL;
constexpr int32_t kDotPaths = PAT_DOT | PAT_DOT_RUN;

// Every node in ascending order; the numbers missing here (0, 9, 39) stay empty. Node 1 starts
// every walk, and every drawing pattern of a GSAS plot begins with a move. The dots (nodes 52
// to 58) are reached only through a relative line-to, which no other pattern holds, so they
// change no walk over a plot drawn without them.
const NodeLayout kLayout[] = {
    {1, 1, {{RK_MOVETO, 2, PAT_ALL}}, 0},
    {2, 3, {{RK_FONT, 3, kFontPaths}, {RK_LINETO, 10, kLinePaths}, {RK_RLINETO, 52, kDotPaths}}, 0},
    {3,
     3,
     {{RK_EXP_LABEL, 4, PAT_X_EXPONENT}, {RK_GCT, 5, kRotatedPaths}, {RK_LABEL, 31, PAT_NOTE}},
     0},
    {4, 0, {}, PAT_X_EXPONENT},
    {5, 1, {{RK_ROTATE, 6, kRotatedPaths}}, 0},
    {6, 2, {{RK_EXP_LABEL, 7, PAT_Y_EXPONENT}, {RK_LABEL, 22, PAT_ROTATED_NOTE}}, 0},
    {7, 1, {{RK_GR, 8, PAT_Y_EXPONENT}}, 0},
    {8, 0, {}, PAT_Y_EXPONENT},
    {10, 2, {{RK_LINETO, 40, kBoxPaths}, {RK_ST, 11, kStrokePaths}}, 0},
    {11, 1, {{RK_MOVETO, 12, kAfterLine}}, PAT_LINE},
    {12, 1, {{RK_LINETO, 13, kAfterTick}}, PAT_TICK},
    {13, 1, {{RK_ST, 14, kAfterTick}}, 0},
    {14, 1, {{RK_MOVETO, 15, kAfterTick}}, 0},
    {15, 2, {{RK_FONT, 16, kTickLabels}, {RK_MOVETO, 45, PAT_CROSS_RUN}}, PAT_CROSS},
    {16, 2, {{RK_GCT, 18, PAT_Y_TICK_LABEL}, {RK_LABEL, 17, PAT_X_TICK_LABEL}}, 0},
    {17, 0, {}, PAT_X_TICK_LABEL},
    {18, 1, {{RK_ROTATE, 19, PAT_Y_TICK_LABEL}}, 0},
    {19, 1, {{RK_LABEL, 20, PAT_Y_TICK_LABEL}}, 0},
    {20, 1, {{RK_GR, 21, PAT_Y_TICK_LABEL}}, 0},
    {21, 0, {}, PAT_Y_TICK_LABEL},
    {22, 1, {{RK_GR, 23, PAT_ROTATED_NOTE}}, 0},
    {23, 1, {{RK_MOVETO, 24, PAT_ROTATED_NOTE}}, 0},
    {24, 1, {{RK_LINETO, 25, PAT_ROTATED_NOTE}}, 0},
    {25, 1, {{RK_ST, 26, PAT_ROTATED_NOTE}}, 0},
    {26, 1, {{RK_MOVETO, 27, PAT_ROTATED_NOTE}}, 0},
    {27, 1, {{RK_LINETO, 28, PAT_ROTATED_NOTE}}, 0},
    {28, 1, {{RK_ST, 29, PAT_ROTATED_NOTE}}, 0},
    {29, 1, {{RK_MOVETO, 30, PAT_ROTATED_NOTE}}, 0},
    {30, 0, {}, PAT_ROTATED_NOTE},
    {31, 1, {{RK_MOVETO, 32, PAT_NOTE}}, 0},
    {32, 1, {{RK_LINETO, 33, PAT_NOTE}}, 0},
    {33, 1, {{RK_ST, 34, PAT_NOTE}}, 0},
    {34, 1, {{RK_MOVETO, 35, PAT_NOTE}}, 0},
    {35, 1, {{RK_LINETO, 36, PAT_NOTE}}, 0},
    {36, 1, {{RK_ST, 37, PAT_NOTE}}, 0},
    {37, 1, {{RK_MOVETO, 38, PAT_NOTE}}, 0},
    {38, 0, {}, PAT_NOTE},
    {40, 1, {{RK_LINETO, 41, kBoxPaths}}, 0},
    {41, 1, {{RK_LINETO, 42, kBoxPaths}}, 0},
    {42, 2, {{RK_LINETO, 44, PAT_POLYLINE}, {RK_ST, 43, PAT_FRAME}}, 0},
    {43, 0, {}, PAT_FRAME},
    {44, 0, {}, PAT_POLYLINE},
    {45, 1, {{RK_LINETO, 46, PAT_CROSS_RUN}}, 0},
    {46, 1, {{RK_ST, 47, PAT_CROSS_RUN}}, 0},
    {47, 1, {{RK_MOVETO, 48, PAT_CROSS_RUN}}, 0},
    {48, 1, {{RK_LINETO, 49, PAT_CROSS_RUN}}, 0},
    {49, 1, {{RK_ST, 50, PAT_CROSS_RUN}}, 0},
    {50, 1, {{RK_MOVETO, 51, PAT_CROSS_RUN}}, 0},
    {51, 0, {}, PAT_CROSS_RUN},
    {52, 1, {{RK_ST, 53, kDotPaths}}, 0},
    {53, 1, {{RK_MOVETO, 54, kDotPaths}}, 0},
    {54, 1, {{RK_MOVETO, 55, PAT_DOT_RUN}}, PAT_DOT},
    {55, 1, {{RK_RLINETO, 56, PAT_DOT_RUN}}, 0},
    {56, 1, {{RK_ST, 57, PAT_DOT_RUN}}, 0},
    {57, 1, {{RK_MOVETO, 58, PAT_DOT_RUN}}, 0},
    {58, 0, {}, PAT_DOT_RUN},
};

}  // namespace

void Automaton::Free() {
    if (nodes == nullptr) {
        return;
    }
    for (int32_t i = 0; i < kNodeCount; ++i) {
        delete nodes[i];
    }
    delete[] nodes;
    // Lets Free run again, from Build or the destructor, without deleting twice.
    nodes = nullptr;
}

void Automaton::Build() {
    Free();
    nodes = new Node*[kNodeCount];
    // new[] leaves the pointers unset; the numbers without a layout must be null for Free and for
    // the matcher's null test.
    for (int32_t i = 0; i < kNodeCount; ++i) {
        nodes[i] = nullptr;
    }
    for (const NodeLayout& layout : kLayout) {
        Node* node = new Node(layout.transitions);
        // The layout's numbers must stay below kNodeCount; the highest, 58, just fits its 59
        // entries.
        nodes[layout.number] = node;
        for (int32_t slot = 0; slot < layout.transitions; ++slot) {
            const Transition& t = layout.slots[slot];
            // A target may not exist yet: node 2 names node 52 long before that is made.
            node->SetDest(slot, t.kind, t.next, t.mask);
        }
        if (layout.accept != 0) {
            node->SetAccept(layout.accept);
        }
    }
}
