// The pattern automaton: every transition of every node, the walks of the shared paths, and
// the guard of SetDest.
#include <gtest/gtest.h>

#include <algorithm>  // find_if
#include <array>
#include <vector>

#include "recognise/automaton.h"
#include "scan/record.h"

namespace {

// The automaton as GSAS's drawing sequences require it, written out independently of the
// production table: node, accepted pattern, and each slot as kind, next node, decimal mask.
struct Slot {
    int32_t kind;
    int32_t next;
    int32_t mask;
};
struct ExpectedNode {
    int32_t number;
    int32_t accept;
    std::vector<Slot> slots;
};

const std::vector<ExpectedNode>& ExpectedTable() {
    static const std::vector<ExpectedNode> table = {
        {1, 0, {{RK_MOVETO, 2, 16383}}},
        {2, 0, {{RK_FONT, 3, 240}, {RK_LINETO, 10, 3855}, {RK_RLINETO, 52, 12288}}},
        {3, 0, {{RK_EXP_LABEL, 4, 32}, {RK_GCT, 5, 80}, {RK_LABEL, 31, 128}}},
        {4, 32, {}},
        {5, 0, {{RK_ROTATE, 6, 80}}},
        {6, 0, {{RK_EXP_LABEL, 7, 16}, {RK_LABEL, 22, 64}}},
        {7, 0, {{RK_GR, 8, 16}}},
        {8, 16, {}},
        {10, 0, {{RK_LINETO, 40, 1026}, {RK_ST, 11, 2831}}},
        {11, 2048, {{RK_MOVETO, 12, 781}}},
        {12, 1, {{RK_LINETO, 13, 780}}},
        {13, 0, {{RK_ST, 14, 780}}},
        {14, 0, {{RK_MOVETO, 15, 780}}},
        {15, 256, {{RK_FONT, 16, 12}, {RK_MOVETO, 45, 512}}},
        {16, 0, {{RK_GCT, 18, 8}, {RK_LABEL, 17, 4}}},
        {17, 4, {}},
        {18, 0, {{RK_ROTATE, 19, 8}}},
        {19, 0, {{RK_LABEL, 20, 8}}},
        {20, 0, {{RK_GR, 21, 8}}},
        {21, 8, {}},
        {22, 0, {{RK_GR, 23, 64}}},
        {23, 0, {{RK_MOVETO, 24, 64}}},
        {24, 0, {{RK_LINETO, 25, 64}}},
        {25, 0, {{RK_ST, 26, 64}}},
        {26, 0, {{RK_MOVETO, 27, 64}}},
        {27, 0, {{RK_LINETO, 28, 64}}},
        {28, 0, {{RK_ST, 29, 64}}},
        {29, 0, {{RK_MOVETO, 30, 64}}},
        {30, 64, {}},
        {31, 0, {{RK_MOVETO, 32, 128}}},
        {32, 0, {{RK_LINETO, 33, 128}}},
        {33, 0, {{RK_ST, 34, 128}}},
        {34, 0, {{RK_MOVETO, 35, 128}}},
        {35, 0, {{RK_LINETO, 36, 128}}},
        {36, 0, {{RK_ST, 37, 128}}},
        {37, 0, {{RK_MOVETO, 38, 128}}},
        {38, 128, {}},
        {40, 0, {{RK_LINETO, 41, 1026}}},
        {41, 0, {{RK_LINETO, 42, 1026}}},
        {42, 0, {{RK_LINETO, 44, 2}, {RK_ST, 43, 1024}}},
        {43, 1024, {}},
        {44, 2, {}},
        {45, 0, {{RK_LINETO, 46, 512}}},
        {46, 0, {{RK_ST, 47, 512}}},
        {47, 0, {{RK_MOVETO, 48, 512}}},
        {48, 0, {{RK_LINETO, 49, 512}}},
        {49, 0, {{RK_ST, 50, 512}}},
        {50, 0, {{RK_MOVETO, 51, 512}}},
        {51, 512, {}},
        // GSAS's dot mode: M RLINETO ST M, and a run of two.
        {52, 0, {{RK_ST, 53, 12288}}},
        {53, 0, {{RK_MOVETO, 54, 12288}}},
        {54, 4096, {{RK_MOVETO, 55, 8192}}},
        {55, 0, {{RK_RLINETO, 56, 8192}}},
        {56, 0, {{RK_ST, 57, 8192}}},
        {57, 0, {{RK_MOVETO, 58, 8192}}},
        {58, 8192, {}},
    };
    return table;
}

constexpr int32_t kLastKind = RK_RLINETO;  // kinds run 0..14

class AutomatonTest : public ::testing::Test {
protected:
    // The automaton needs no source.
    AutomatonTest() { automaton.Build(); }

    const Node* At(int32_t number) const { return automaton.Nodes()[number]; }

    // Follows the kinds from the start node under the mask; returns the node where the walk
    // stopped and how many kinds it took.
    std::pair<int32_t, size_t> Walk(int32_t mask, const std::vector<int32_t>& kinds) const {
        int32_t node = 1;
        size_t taken = 0;
        for (int32_t kind : kinds) {
            const int32_t next = At(node)->NextNode(mask, kind);
            if (next == 0) {
                break;
            }
            node = next;
            ++taken;
        }
        return {node, taken};
    }

    Automaton automaton;
};

TEST_F(AutomatonTest, NodeTableHas59SlotsWithOnly0And9And39Empty) {
    ASSERT_NE(automaton.Nodes(), nullptr);
    ASSERT_EQ(automaton.NodeCount(), 59);
    std::array<bool, 59> present{};
    for (const ExpectedNode& e : ExpectedTable()) {
        present[e.number] = true;
    }
    for (int32_t n = 0; n < 59; ++n) {
        EXPECT_EQ(At(n) != nullptr, present[n]) << "node " << n;
    }
    EXPECT_FALSE(present[0] || present[9] || present[39]);
}

// Every kind under every single pattern bit, on every node: the next node must be that of the
// first slot of the written-out table whose kind matches and whose mask holds the bit.
TEST_F(AutomatonTest, EveryTransitionOfEveryNodeMatchesTheTable) {
    for (const ExpectedNode& e : ExpectedTable()) {
        const Node* node = At(e.number);
        ASSERT_NE(node, nullptr) << "node " << e.number;
        EXPECT_EQ(node->TransitionCount(), static_cast<int32_t>(e.slots.size()))
            << "node " << e.number;
        EXPECT_EQ(node->GetAccept(), e.accept) << "node " << e.number;
        for (int32_t kind = 0; kind <= kLastKind; ++kind) {
            for (int32_t bit = 1; bit <= PAT_DOT_RUN; bit <<= 1) {
                int32_t expected = 0;
                for (const Slot& s : e.slots) {
                    if (s.kind == kind && (s.mask & bit) != 0) {
                        expected = s.next;
                        break;
                    }
                }
                EXPECT_EQ(node->NextNode(bit, kind), expected)
                    << "node " << e.number << " kind " << kind << " bit " << bit;
            }
            EXPECT_EQ(node->NextNode(0, kind), 0) << "node " << e.number << " kind " << kind;
        }
    }
}

constexpr int32_t M = RK_MOVETO, L = RK_LINETO, ST = RK_ST, FONT = RK_FONT, GCT = RK_GCT,
                  ROT = RK_ROTATE, LABEL = RK_LABEL, EXP = RK_EXP_LABEL, GR = RK_GR,
                  RL = RK_RLINETO;

// Each pattern's record sequence, fed under its own bit alone, ends on a node accepting it.
TEST_F(AutomatonTest, EachPatternSequenceReachesItsAcceptingNode) {
    struct Case {
        int32_t bit;
        std::vector<int32_t> kinds;
    };
    const std::vector<Case> cases = {
        {PAT_TICK, {M, L, ST, M}},
        {PAT_POLYLINE, {M, L, L, L, L, L}},
        {PAT_X_TICK_LABEL, {M, L, ST, M, L, ST, M, FONT, LABEL}},
        {PAT_Y_TICK_LABEL, {M, L, ST, M, L, ST, M, FONT, GCT, ROT, LABEL, GR}},
        {PAT_Y_EXPONENT, {M, FONT, GCT, ROT, EXP, GR}},
        {PAT_X_EXPONENT, {M, FONT, EXP}},
        {PAT_ROTATED_NOTE, {M, FONT, GCT, ROT, LABEL, GR, M, L, ST, M, L, ST, M}},
        {PAT_NOTE, {M, FONT, LABEL, M, L, ST, M, L, ST, M}},
        {PAT_CROSS, {M, L, ST, M, L, ST, M}},
        {PAT_CROSS_RUN, {M, L, ST, M, L, ST, M, M, L, ST, M, L, ST, M}},
        {PAT_FRAME, {M, L, L, L, L, ST}},
        {PAT_LINE, {M, L, ST}},
        {PAT_DOT, {M, RL, ST, M}},
        {PAT_DOT_RUN, {M, RL, ST, M, M, RL, ST, M}},
    };
    for (const Case& c : cases) {
        const auto [node, taken] = Walk(c.bit, c.kinds);
        EXPECT_EQ(taken, c.kinds.size()) << "pattern " << c.bit;
        EXPECT_EQ(At(node)->GetAccept(), c.bit) << "pattern " << c.bit;
        // The count the matcher, the stages and the passes step by is the sequence's length.
        EXPECT_EQ(PatternRecords(c.bit), static_cast<int32_t>(c.kinds.size()))
            << "pattern " << c.bit;
    }
    // The fields read inside a match are records of the kinds they are read for.
    struct Field {
        int32_t bit;
        int32_t at;
        int32_t kind;
    };
    const Field fields[] = {
        {PAT_TICK, kTickMarkRecord, M},
        {PAT_X_TICK_LABEL, kXTickLabelRecord, LABEL},
        {PAT_Y_TICK_LABEL, kYTickLabelRecord, LABEL},
        {PAT_X_EXPONENT, kXExponentRecord, EXP},
        {PAT_Y_EXPONENT, kYExponentRecord, EXP},
        {PAT_CROSS, kCrossCentreRecord, M},
        {PAT_NOTE, kNoteLabelRecord, LABEL},
        {PAT_NOTE, kNoteCentreRecord, M},
        {PAT_NOTE, kNoteLabelRecords, M},
        {PAT_ROTATED_NOTE, kRotatedNoteLabelRecord, LABEL},
        {PAT_ROTATED_NOTE, kRotatedNoteCentreRecord, M},
        {PAT_ROTATED_NOTE, kRotatedNoteLabelRecords, M},
        {PAT_DOT, kDotStepRecord, RL},
        {PAT_DOT, kDotCentreRecord, M},
    };
    for (const Field& f : fields) {
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [&f](const Case& k) { return k.bit == f.bit; });
        ASSERT_NE(c, cases.end());
        ASSERT_LT(static_cast<size_t>(f.at), c->kinds.size()) << "pattern " << f.bit;
        EXPECT_EQ(c->kinds[static_cast<size_t>(f.at)], f.kind)
            << "pattern " << f.bit << " record " << f.at;
    }
}

// A search for patterns that each select a font goes from font record to font record: every
// sequence the automaton accepts for such a pattern has the font record where the pattern says,
// and a pattern said to hold none accepts no sequence with a font record.
TEST_F(AutomatonTest, EveryAcceptedSequenceHoldsItsPatternsFontRecord) {
    for (int32_t bit = 1; bit <= PAT_ALL; bit <<= 1) {
        const int32_t font = PatternFontRecord(bit);
        int accepted = 0;
        // Every walk from the start under the pattern's bit alone, kind by kind.
        struct Step {
            int32_t node;
            std::vector<int32_t> kinds;
        };
        std::vector<Step> open = {{1, {}}};
        while (!open.empty()) {
            const Step step = open.back();
            open.pop_back();
            if (At(step.node)->GetAccept() == bit) {
                ++accepted;
                const auto first = std::find(step.kinds.begin(), step.kinds.end(), FONT);
                const int32_t at = first == step.kinds.end()
                                       ? -1
                                       : static_cast<int32_t>(first - step.kinds.begin());
                EXPECT_EQ(at, font) << "pattern " << bit;
            }
            ASSERT_LT(step.kinds.size(), 40u) << "pattern " << bit << ": a walk without end";
            for (int32_t kind = 0; kind < 16; ++kind) {
                const int32_t next = At(step.node)->NextNode(bit, kind);
                if (next > 0) {
                    Step longer = step;
                    longer.node = next;
                    longer.kinds.push_back(kind);
                    open.push_back(longer);
                }
            }
        }
        EXPECT_GT(accepted, 0) << "pattern " << bit;
    }
}

TEST_F(AutomatonTest, MasksSteerTheSharedPaths) {
    EXPECT_EQ(At(1)->NextNode(4095, RK_MOVETO), 2);
    EXPECT_EQ(At(2)->NextNode(16, RK_LINETO), 0);  // 3855 lacks the Y exponent
    EXPECT_EQ(At(15)->NextNode(4, RK_MOVETO), 0);
    EXPECT_EQ(At(15)->NextNode(512, RK_MOVETO), 45);
    EXPECT_EQ(At(15)->NextNode(8, RK_FONT), 16);

    struct Case {
        int32_t mask;
        std::vector<int32_t> kinds;
        int32_t stopsAt;
        size_t taken;
    };
    const std::vector<Case> walks = {
        {512, {M, L, ST, M, L, ST, M, M, L, ST, M, L, ST, M}, 51, 14},
        {256, {M, L, ST, M, L, ST, M, M, L, ST, M, L, ST, M}, 15, 7},
        {1024, {M, L, L, L, L, L}, 42, 5},  // a frame needs the stroke as sixth record
        {2, {M, L, L, L, L, L}, 44, 6},
        {2, {M, L, L, L, L, ST}, 42, 5},
        {2048, {M, L, ST, M}, 11, 3},  // a segment alone does not go on into a tick
        {4095, {M, RK_OTHER, L}, 2, 1},
        {4095, {M, RK_PAIR}, 2, 1},
        {4095, {M, L, RK_EOF}, 10, 2},
        {4095, {M, L, RK_NONE}, 10, 2},
        {4095, {L, M}, 1, 0},  // every pattern begins with a move
        // The dot paths are taken on a relative line-to only, and only under their bits: the
        // twelve older patterns walk as they always did.
        {4095, {M, RL}, 2, 1},
        {PAT_DOT, {M, RL, ST, M, M}, 54, 4},
        {PAT_DOT_RUN, {M, RL, ST, M, M, L}, 55, 5},
        {PAT_ALL, {M, L, ST, M, RL}, 12, 4},
    };
    for (const Case& c : walks) {
        const auto [node, taken] = Walk(c.mask, c.kinds);
        EXPECT_EQ(node, c.stopsAt) << "mask " << c.mask;
        EXPECT_EQ(taken, c.taken) << "mask " << c.mask;
    }
}

TEST(NodeTest, FreshNodeAcceptsNothingAndSetDestFillsTheSlot) {
    Node node(2);
    EXPECT_EQ(node.GetAccept(), 0);
    EXPECT_EQ(node.SetDest(1, RK_ST, 7, 6), 1);
    EXPECT_EQ(node.SetDest(0, RK_ST, 5, 1), 1);
    EXPECT_EQ(node.NextNode(2, RK_ST), 7);      // slot 0's mask lacks bit 2
    EXPECT_EQ(node.NextNode(4 | 1, RK_ST), 5);  // slot 0 comes first
    node.SetAccept(PAT_FRAME);
    EXPECT_EQ(node.GetAccept(), PAT_FRAME);
    EXPECT_EQ(Node(0).NextNode(PAT_ALL, RK_MOVETO), 0);
}

TEST(NodeDeathTest, SetDestOutsideTheSlotsEndsTheProcess) {
    const char* message = "^Error in Node::SetDest\\(\\)\n$";
    struct Case {
        int32_t transitions;
        int32_t slot;
    };
    for (const Case c : {Case{3, 3}, Case{3, -1}, Case{0, 0}, Case{1, 100}}) {
        EXPECT_EXIT(
            {
                Node node(c.transitions);
                node.SetDest(c.slot, RK_MOVETO, 2, PAT_ALL);
            },
            ::testing::ExitedWithCode(1), message)
            << "count " << c.transitions << " slot " << c.slot;
    }
}

}  // namespace
