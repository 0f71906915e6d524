// The calibration stages: the extent of the drawing, the plot frame, the powers of ten of the
// axes, and the calibration points from the numbered tick labels.
#include "calibrate/calibrator.h"

#include <cmath>    // isfinite, pow
#include <cstdint>  // int32_t, INT32_MAX
#include <limits>   // quiet_NaN: the factor of a label that cannot be read

#include "recognise/automaton.h"  // the PAT_ bits and the records of each pattern
#include "recognise/matcher.h"
#include "scan/record.h"  // SplitTokens, SameText: the words of a label's line
#include "scan/record_ring.h"
#include "support/byte_reader.h"  // the text of a label that was not read as one
#include "support/messages.h"     // my_ConsistencyFailure

namespace {

// 10 to the n. Up to 10^22 every power is exact in a double, so the result (and the division
// for a negative n) is the nearest double on every platform; beyond that pow decides.
double PowerOfTen(int32_t n) {
    if (n < -22 || n > 22) {
        return std::pow(10.0, static_cast<double>(n));
    }
    const int32_t magnitude = n < 0 ? -n : n;
    double power = 1.0;
    for (int32_t i = 0; i < magnitude; ++i) {
        power *= 10.0;
    }
    return n < 0 ? 1.0 / power : power;
}

// The scale factor of a power-of-ten label at the head, its `record` the label.
double ScaleAtHead(const RecordRing* buffer, int32_t record) {
    DrawRecord label;
    buffer->Peek(record, label);
    return PowerOfTen(label.x);
}

// How far a tick label may lie from the line through the first and the last label of its
// axis, as a share of their span. GSAS rounds each tick to a whole device unit, which keeps
// the labels of its plots within 0.05 % of the line; a label that misses by more than this is
// not the number of its tick, and a line drawn through it would shift or stretch every value
// of the axis.
constexpr double kLabelMiss = 0.01;

// An axis whose labels give a line, whose line maps the whole drawing from `low` to `high`
// to values a double holds, and whose every label lies on that line.
bool AxisCalibrates(const CalibrationTable& table, int32_t low, int32_t high) {
    return table.HasLine() && table.MapsFinitely(low, high) && table.FitsItsLine(kLabelMiss);
}

// The words that open a power-of-ten label, "(X10\u 3 ) s" or "( X 10 E -3 ) s", in the line
// that begins at `offset`. The classifier reads such a line as a label only when an integer of
// 32 bits follows them.
bool OpensAsPowerOfTen(ByteReader& source, int32_t offset) {
    char line[kTokenSize];
    char words[kTokenSlots][kTokenSize];
    if (!source.SeekTo(offset) || source.ReadLine(line, kTokenSize) <= 0) {
        return false;
    }
    const int count = SplitTokens(line, words);
    return count >= 4 && SameText(words[0], "(") &&
           (SameText(words[1], "X") || SameText(words[1], "x")) && SameText(words[2], "10") &&
           (SameText(words[3], "E") || SameText(words[3], "e") || SameText(words[3], "u"));
}

// Where an axis's power of ten was read from, and where a label of it was found that could
// not be read: byte offsets of the labels' moves, INT32_MAX for none.
struct ExponentLabels {
    int32_t readX = INT32_MAX;
    int32_t readY = INT32_MAX;
    int32_t unreadX = INT32_MAX;
    int32_t unreadY = INT32_MAX;
};

// Finds, from the head on, the first power-of-ten label of each axis that is placed as one
// (X: M FONT TEXT right of the diagonal; Y: M FONT GCT ROT TEXT GR left of it) but whose text
// was not read as one, before the label read for that axis. The head ends anywhere.
void FindUnreadExponents(RecordRing& buffer, const char* sourcePath, ExponentLabels& labels) {
    ByteReader source;  // opened at the first look-alike: most plots hold none
    auto unread = [&](const DrawRecord& text) {
        return text.kind == RK_OTHER && (source.IsOpen() || source.Open(sourcePath)) &&
               OpensAsPowerOfTen(source, text.offset);
    };
    for (;;) {
        buffer.SkipTowardsFont();  // every such label selects its font at its second record
        if (buffer.Held() == 0) {
            break;
        }
        const DrawRecord& move = buffer.At(0);
        const bool beforeX = move.offset < labels.readX && labels.unreadX == INT32_MAX;
        const bool beforeY = move.offset < labels.readY && labels.unreadY == INT32_MAX;
        if (!beforeX && !beforeY) {
            break;
        }
        const int32_t held = buffer.Held();
        if (move.kind == RK_MOVETO && held >= kXExponentRecords && buffer.At(1).kind == RK_FONT) {
            if (beforeX && move.x > move.y && unread(buffer.At(kXExponentRecord))) {
                labels.unreadX = move.offset;
            } else if (beforeY && move.x < move.y && held >= kYExponentRecords &&
                       buffer.At(2).kind == RK_GCT && buffer.At(3).kind == RK_ROTATE &&
                       buffer.At(kYExponentRecords - 1).kind == RK_GR &&
                       unread(buffer.At(kYExponentRecord))) {
                labels.unreadY = move.offset;
            }
        }
        if (buffer.Consume(1) == 0) {
            break;
        }
    }
}

}  // namespace

Calibrator::Calibrator(RecordRing& ring, Matcher& matcher, ShapeFrame& shapes,
                       const char* sourcePath)
    : ring(ring), matcher(matcher), shapes(shapes), sourcePath(sourcePath) {}

const RECT& Calibrator::Bounds() const {
    return shapes.bounds;
}

const RECT& Calibrator::Frame() const {
    return shapes.frame;
}

BoundsResult Calibrator::FindBounds() {
    RecordRing* buffer = &ring;
    RECT* rect = &shapes.bounds;
    // The one classifying read has measured the moves and line-tos of a buffer at its first
    // record; anything but a drawing of some extent is left to the reading below.
    RECT kept{};
    int32_t points = 0;
    if (buffer->KeptExtent(kept, points) && points >= 3 && kept.left < kept.right &&
        kept.bottom < kept.top) {
        *rect = kept;
        if (!matcher.Rewind()) {
            my_ConsistencyFailure("Error in oExtractor::FindBoundInOldFormat( RECT * rect )\n");
        }
        return BoundsResult::BOUNDS_FOUND;
    }
    points = 0;
    DrawRecord r;
    while (buffer->PopRecord(r.kind, r.x, r.y, r.value, r.offset)) {
        if (r.kind == RK_MOVETO || r.kind == RK_LINETO) {
            ExtendRect(*rect, points++, r.x, r.y);
        } else if (r.kind == RK_EOF) {
            if (points == 0) {
                return BoundsResult::BOUNDS_NO_DRAWING;
            }
            if (points < 3 || rect->left >= rect->right || rect->bottom >= rect->top) {
                return BoundsResult::BOUNDS_FAILED;
            }
            if (!matcher.Rewind()) {
                my_ConsistencyFailure("Error in oExtractor::FindBoundInOldFormat( RECT * rect )\n");
            }
            return BoundsResult::BOUNDS_FOUND;
        }
    }
    return BoundsResult::BOUNDS_FAILED;  // the records ended without the end of the source
}

int Calibrator::FindFrame() {
    // The buffer is at the start, where the bounds stage left it.
    const int found = matcher.FindPattern(PAT_FRAME);
    matcher.Rewind();
    return found == PAT_FRAME ? 1 : 0;
}

int Calibrator::FindExponents() {
    RecordRing* buffer = &ring;
    // Each axis takes the first label confirmed for it, and one read finds both: the two
    // patterns part at their third record, so no head begins both, and as a find consumes
    // nothing, the search for the other axis goes on from the very next record.
    matcher.Rewind();
    xScale = 1.0;
    yScale = 1.0;
    ExponentLabels labels;
    for (int32_t wanted = PAT_X_EXPONENT | PAT_Y_EXPONENT; wanted != 0;) {
        const int found = matcher.FindPattern(wanted);
        if (found == PAT_X_EXPONENT) {
            xScale = ScaleAtHead(buffer, kXExponentRecord);
            labels.readX = buffer->At(0).offset;
        } else if (found == PAT_Y_EXPONENT) {
            yScale = ScaleAtHead(buffer, kYExponentRecord);
            labels.readY = buffer->At(0).offset;
        } else {
            break;
        }
        wanted &= ~found;
        if (wanted != 0 && buffer->Consume(1) == 0) {
            break;
        }
    }
    // An axis whose first power-of-ten label cannot be read has no factor: ignoring the label
    // would make every value of the axis wrong by it. NaN makes its calibration fail.
    if (matcher.Rewind()) {
        FindUnreadExponents(*buffer, sourcePath, labels);
        if (labels.unreadX != INT32_MAX) {
            xScale = std::numeric_limits<double>::quiet_NaN();
        }
        if (labels.unreadY != INT32_MAX) {
            yScale = std::numeric_limits<double>::quiet_NaN();
        }
    }
    matcher.Rewind();
    return (xScale != 0.0 ? 1 : 0) + (yScale != 0.0 ? 1 : 0);
}

int Calibrator::CollectTickLabels() {
    RecordRing* buffer = &ring;
    // Every confirmed tick label adds its tick's device coordinate and its printed number times
    // its axis's power of ten; 0 as soon as a value repeats on an axis. Both axes are found in
    // one read: an X label (M L ST M L ST M FONT LABEL) and a Y label (M L ST M L ST M FONT GCT
    // ROT LABEL GR) part at their ninth record, and neither holds the opening M L ST M L of a
    // label anywhere but at its first record, so no label of one axis begins inside one of the
    // other, and stepping over each find whole passes over no label of either.
    // The buffer is at the start, where the exponent stage left it.
    if (!std::isfinite(xScale) || !std::isfinite(yScale)) {
        return 0;  // a power of ten beyond a double, or one that cannot be read
    }
    DrawRecord tick, label;
    for (;;) {
        const int found = matcher.FindPattern(PAT_X_TICK_LABEL | PAT_Y_TICK_LABEL);
        if (found != PAT_X_TICK_LABEL && found != PAT_Y_TICK_LABEL) {
            break;
        }
        const bool alongX = found == PAT_X_TICK_LABEL;
        buffer->Peek(0, tick);
        buffer->Peek(alongX ? kXTickLabelRecord : kYTickLabelRecord, label);
        const double value = label.value * (alongX ? xScale : yScale);
        if (!std::isfinite(value)) {
            return 0;  // a label's value beyond a double
        }
        const int added =
            alongX ? calibration.AddX(value, tick.x) : calibration.AddY(value, tick.y);
        shapes.calibrated = calibration.IsValid();
        if (!added) {
            return 0;
        }
        buffer->Consume(alongX ? kXTickLabelRecords : kYTickLabelRecords);
    }
    matcher.Rewind();
    // Every value a pass makes is a point of the drawing, which lies within the bounds.
    if (!AxisCalibrates(calibration.XTable(), shapes.bounds.left, shapes.bounds.right) ||
        !AxisCalibrates(calibration.YTable(), shapes.bounds.bottom, shapes.bounds.top)) {
        return 0;
    }
    return calibration.IsValid();
}
