// The walk over the automaton, the search through the source and the shape tests that
// confirm a pattern by the device coordinates of its records.
#include "recognise/matcher.h"

#include <cstdint>  // int32_t

#include "recognise/automaton.h"
#include "recognise/geometry.h"
#include "scan/record_ring.h"
#include "support/messages.h"  // my_ConsistencyFailure

namespace {

// Size limits of the shape tests, as shares of the frame's width or height.
constexpr double kTickShare = 0.05;      // a reflection tick, inclusive
constexpr double kAxisTickShare = 0.1;   // one stroke of an axis tick, strict
constexpr double kCrossArmShare = 0.05;  // one arm of a data-point cross, strict

// Records 0 to n-1 from the head; 0 when the buffer holds fewer.
bool PeekRecords(const RecordRing* buffer, int32_t n, DrawRecord* out) {
    for (int32_t i = 0; i < n; ++i) {
        if (buffer->Peek(i, out[i]) == 0) {
            return false;
        }
    }
    return true;
}

// min(b, c) < a < max(b, c)
bool StrictlyBetween(int32_t a, int32_t b, int32_t c) {
    return (b < a && a < c) || (c < a && a < b);
}

// a < min(b, c) or a > max(b, c)
bool StrictlyOutside(int32_t a, int32_t b, int32_t c) {
    return (a < b && a < c) || (a > b && a > c);
}

double Width(const RECT& r) {
    return static_cast<double>(r.right) - r.left;
}
double Height(const RECT& r) {
    return static_cast<double>(r.top) - r.bottom;
}

// The coordinates of records 0 to 4 (M L ST M L), the two strokes of an axis tick.
bool PeekStrokes(const RecordRing* buffer, int32_t x[5], int32_t y[5]) {
    DrawRecord r[5];
    if (!PeekRecords(buffer, 5, r)) {
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        x[i] = r[i].x;
        y[i] = r[i].y;
    }
    return true;
}

// The two strokes of an axis tick, records 0-1 and 3-4: on one line across the axis
// (`across` all equal), not overlapping, one touching each frame edge `low` and `high` along
// the axis, each shorter than a tenth of the frame's `span` that way.
bool AxisTickStrokes(const int32_t across[5], const int32_t along[5], int32_t low, int32_t high,
                     double span) {
    if (across[0] != across[1] || across[0] != across[3] || across[0] != across[4]) {
        return false;
    }
    if (!StrictlyOutside(along[3], along[0], along[1]) ||
        !StrictlyOutside(along[4], along[0], along[1])) {
        return false;
    }
    if (MinOf4(along[0], along[1], along[3], along[4]) != low ||
        MaxOf4(along[0], along[1], along[3], along[4]) != high) {
        return false;
    }
    return Share(Distance(along[0], along[1]), span) < kAxisTickShare &&
           Share(Distance(along[3], along[4]), span) < kAxisTickShare;
}

// Whether a confirmed cross follows the `labelRecords` records of a note's label. The head
// goes back to the label whatever the outcome.
bool CrossAfterLabel(Matcher& matcher, RecordRing& buffer, int32_t labelRecords) {
    buffer.SavePosition();
    buffer.Consume(labelRecords);
    const int found = matcher.MatchAt(PAT_CROSS);
    buffer.RestorePosition();
    return found == PAT_CROSS;
}

// Whether the head holds two markers in a row, each of `records` records and confirmed by
// `check`. The head goes back where it was whatever the outcome.
bool TwoInARow(Matcher& matcher, RecordRing& buffer, bool (Matcher::*check)(), int32_t records) {
    buffer.SavePosition();
    if (!(matcher.*check)()) {
        buffer.RestorePosition();
        return false;
    }
    buffer.Consume(records);
    const bool second = (matcher.*check)();
    buffer.RestorePosition();
    return second;
}

// The move that places a power-of-ten label; the buffer must hold the `needed` records of the
// label's pattern.
DrawRecord ExponentMove(const RecordRing* buffer, int needed, const char* failure) {
    DrawRecord move{};
    const int held = buffer != nullptr ? buffer->Peek(0, move) : 0;
    if (held < needed) {
        my_ConsistencyFailure(failure);
    }
    return move;
}

// Record kinds are small numbers; a set of them fits in one word (as RecordRing::DropUnless takes
// it).
constexpr int32_t kKindBits = 32;

// The kinds on which a walk leaves the start node (node 1) for a pattern of `mask`, as bits.
// Every kind is in the set when the start node accepts by itself, so that no walk is skipped.
uint32_t StartKinds(Node* const* nodes, int32_t mask) {
    if (nodes == nullptr || nodes[1] == nullptr) {
        return 0;  // no walk finds anything
    }
    const Node& start = *nodes[1];
    if ((start.GetAccept() & mask) != 0) {
        return ~uint32_t{0};
    }
    return start.KindsOpenTo(mask);
}

// Whether every pattern of the mask selects a font within the records the buffer can lead a
// search to, so that a search may go from font record to font record.
bool HoldFonts(int32_t mask) {
    if (mask == 0) {
        return false;
    }
    for (int32_t bit = 1; bit <= PAT_ALL; bit <<= 1) {
        const int32_t font = PatternFontRecord(bit);
        if ((mask & bit) != 0 && (font < 0 || font > RecordRing::kFontLeadRecords)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int Matcher::MatchAt(int32_t mask) {
    Node* const* nodes = automaton.Nodes();
    if (nodes == nullptr) {
        return 0;
    }
    const int32_t nodeCount = automaton.NodeCount();
    RecordRing* buffer = &ring;
    auto confirm = [this](int32_t pattern) -> bool {
        switch (pattern) {
            case PAT_TICK:
                return TickCheck();
            case PAT_POLYLINE:
                return true;
            case PAT_X_TICK_LABEL:
                return XTickLabelCheck();
            case PAT_Y_TICK_LABEL:
                return YTickLabelCheck();
            case PAT_Y_EXPONENT:
                return YScaleCheck();
            case PAT_X_EXPONENT:
                return XScaleCheck();
            case PAT_ROTATED_NOTE:
                return RotatedNoteCheck();
            case PAT_NOTE:
                return NoteCheck();
            case PAT_CROSS:
                return CrossCheck();
            case PAT_CROSS_RUN:
                return CrossRunCheck();
            case PAT_FRAME:
                return FrameCheck(&ring, &shapes.bounds, &shapes.frame);
            case PAT_LINE:
                return true;
            case PAT_DOT:
                return DotCheck();
            case PAT_DOT_RUN:
                return DotRunCheck();
            default:
                return false;
        }
    };
    const Node* current = nodes[1];
    int32_t held = buffer->Held();
    for (int32_t i = 0;; ++i) {
        if (i >= held) {
            return 0;
        }
        // Taken before a shape test runs: a test that looks further ahead moves the ring.
        const int32_t kind = buffer->At(i).kind;
        // An accepting node is tested once the record after its pattern has been read.
        const int32_t accepted = current->GetAccept();
        if ((accepted & mask) != 0) {
            if (confirm(accepted)) {
                return accepted;
            }
            held = buffer->Held();  // the ring was read again from the same record on
        }
        const int32_t node = current->NextNode(mask, kind);
        if (node <= 0 || node >= nodeCount || nodes[node] == nullptr) {
            return 0;
        }
        current = nodes[node];
    }
}

int Matcher::FindPattern(int32_t mask) {
    RecordRing* buffer = &ring;
    // A walk from a record whose kind leaves the start node for none of the patterns ends at
    // its first step, finding nothing; such records (the line-tos and strokes of a curve, most
    // of a plot) are dropped without one.
    const uint32_t starts = StartKinds(automaton.Nodes(), mask);
    const bool nearFonts = HoldFonts(mask);
    while (!buffer->IsExhausted()) {
        if (nearFonts) {
            buffer->SkipTowardsFont();
        }
        buffer->DropUnless(starts);
        if (buffer->Held() > 0) {
            const int32_t kind = buffer->At(0).kind;
            if (kind >= 0 && kind < kKindBits && (starts >> kind & 1) == 0) {
                if (buffer->Consume(1) == 0) {
                    return 0;
                }
                continue;
            }
        }
        const int found = MatchAt(mask);
        if ((found & mask) != 0) {
            return found;
        }
        // Nothing dropped while the end is not read: the source can no longer be read, and
        // searching on would never end.
        if (buffer->Consume(1) == 0) {
            return 0;
        }
    }
    return 0;
}

bool Matcher::Rewind() {
    return ring.SeekTo(0) != 0;
}

bool Matcher::TickCheck() {
    DrawRecord r[kTickRecords];  // M L ST M
    if (!PeekRecords(&ring, kTickRecords, r)) {
        return false;
    }
    if (!shapes.calibrated) {
        return false;
    }
    if (r[0].x != r[1].x || r[0].x != r[3].x) {
        return false;
    }
    if (!(r[0].y > shapes.frame.bottom && r[1].y > shapes.frame.bottom)) {
        return false;
    }
    if (!StrictlyBetween(r[3].y, r[0].y, r[1].y)) {
        return false;
    }
    return Distance(r[0].y, r[1].y) <= kTickShare * Height(shapes.frame);
}

bool Matcher::XTickLabelCheck() {
    int32_t x[5], y[5];
    if (!PeekStrokes(&ring, x, y)) {
        return false;
    }
    return AxisTickStrokes(x, y, shapes.frame.bottom, shapes.frame.top, Height(shapes.frame));
}

bool Matcher::YTickLabelCheck() {
    int32_t x[5], y[5];
    if (!PeekStrokes(&ring, x, y)) {
        return false;
    }
    return AxisTickStrokes(y, x, shapes.frame.left, shapes.frame.right, Width(shapes.frame));
}

bool Matcher::XScaleCheck() {
    const DrawRecord move =
        ExponentMove(&ring, kXExponentRecords, "error in XScaleCheck\n");  // M FONT EXP
    return move.x > move.y;
}

bool Matcher::YScaleCheck() {
    // M FONT GCT ROT EXP GR
    const DrawRecord move = ExponentMove(&ring, kYExponentRecords, "error in YScaleCheck\n");
    return move.x < move.y;
}

// A note is a label followed by a cross.
bool Matcher::NoteCheck() {
    return CrossAfterLabel(*this, ring, kNoteLabelRecords);
}

bool Matcher::RotatedNoteCheck() {
    return CrossAfterLabel(*this, ring, kRotatedNoteLabelRecords);
}

bool Matcher::CrossCheck() {
    DrawRecord r[kCrossRecords];  // M L ST M L ST M
    if (!PeekRecords(&ring, kCrossRecords, r)) {
        return false;
    }
    if (!shapes.calibrated) {
        return false;
    }
    const double w = Width(shapes.frame);
    const double h = Height(shapes.frame);
    // Vertical arm first: 0-1 vertical, 3-4 horizontal, the closing move on the crossing.
    if (r[0].x == r[1].x && r[3].y == r[4].y && StrictlyBetween(r[0].x, r[3].x, r[4].x) &&
        StrictlyBetween(r[3].y, r[0].y, r[1].y) && r[6].x == r[0].x && r[6].y == r[3].y &&
        PointInRect(shapes.frame, r[6].x, r[6].y) &&
        Share(Distance(r[3].x, r[4].x), w) < kCrossArmShare &&
        Share(Distance(r[0].y, r[1].y), h) < kCrossArmShare) {
        return true;
    }
    // Horizontal arm first. Its vertical extent is taken from the horizontal arm to the first
    // end of the vertical arm: half the arm of a symmetric cross.
    if (r[0].y == r[1].y && r[3].x == r[4].x && StrictlyBetween(r[0].y, r[3].y, r[4].y) &&
        StrictlyBetween(r[3].x, r[0].x, r[1].x) && r[6].y == r[0].y && r[6].x == r[3].x &&
        PointInRect(shapes.frame, r[6].x, r[6].y) &&
        Share(Distance(r[0].x, r[1].x), w) < kCrossArmShare &&
        Share(Distance(r[0].y, r[3].y), h) < kCrossArmShare) {
        return true;
    }
    return false;
}

bool Matcher::CrossRunCheck() {
    return TwoInARow(*this, ring, &Matcher::CrossCheck, kCrossRecords);
}

bool Matcher::DotCheck() {
    DrawRecord r[kDotRecords];  // M RLINETO ST M
    if (!PeekRecords(&ring, kDotRecords, r)) {
        return false;
    }
    if (!shapes.calibrated) {
        return false;
    }
    const DrawRecord& step = r[kDotStepRecord];
    const DrawRecord& centre = r[kDotCentreRecord];
    // The step is held to the size of a cross's arm, so that no longer stroke passes for a dot.
    return centre.x == r[0].x && centre.y == r[0].y &&
           PointInRect(shapes.frame, centre.x, centre.y) &&
           Share(Distance(0, step.x), Width(shapes.frame)) < kCrossArmShare &&
           Share(Distance(0, step.y), Height(shapes.frame)) < kCrossArmShare;
}

bool Matcher::DotRunCheck() {
    return TwoInARow(*this, ring, &Matcher::DotCheck, kDotRecords);
}

bool Matcher::FrameCheck(RecordRing* source, const RECT* boundsRect, RECT* frameRect) {
    DrawRecord r[5];  // the move and the four line-tos; record 5 is the stroke
    if (source == nullptr || boundsRect == nullptr || frameRect == nullptr ||
        !PeekRecords(source, 5, r)) {
        return false;
    }
    if (r[0].y == r[1].y && r[0].y == r[4].y && r[2].y == r[3].y && r[0].x == r[3].x &&
        r[0].x == r[4].x && r[1].x == r[2].x) {
        // Horizontal edge first, then up or down, back, and closing on the start.
        RectFromCorners(*frameRect, r[0].x, r[0].y, r[1].x, r[2].y);
    } else if (r[0].y == r[3].y && r[0].y == r[4].y && r[1].y == r[2].y && r[0].x == r[1].x &&
               r[0].x == r[4].x && r[2].x == r[3].x) {
        // Vertical edge first.
        RectFromCorners(*frameRect, r[0].x, r[0].y, r[2].x, r[1].y);
    } else {
        return false;
    }
    // The candidate stays in the frame rectangle whether or not it covers enough.
    return FrameCoverCheck(*boundsRect, *frameRect);
}
