// The calibration stages: the extent of the drawing, the plot frame, the powers of ten of the
// axes, and the calibration points from the numbered tick labels.
#include <cmath>    // isfinite, pow
#include <cstdint>  // int32_t

#include "recognise/automaton.h"
#include "extract/extractor.h"
#include "scan/buffer.h"
#include "support/messages.h"  // my_ConsistencyFailure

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
double ScaleAtHead(const BUffer* buffer, int32_t record) {
    DrawRecord label;
    buffer->Peek(record, label);
    return PowerOfTen(label.x);
}

// An axis whose labels give a line, and whose line maps the whole drawing from `low` to `high`
// to values a double holds.
bool AxisCalibrates(const CalibrationTable& table, int32_t low, int32_t high) {
    return table.HasLine() && table.MapsFinitely(low, high);
}

}  // namespace

int oExtractor::FindBoundInOldFormat(RECT* rect) {
    if (buffer == nullptr || rect == nullptr) {
        return -1;
    }
    // The one classifying read has measured the moves and line-tos of a buffer at its first
    // record; anything but a drawing of some extent is left to the reading below.
    RECT kept{};
    int32_t points = 0;
    if (buffer->KeptExtent(kept, points) && points >= 3 && kept.left < kept.right &&
        kept.bottom < kept.top) {
        *rect = kept;
        if (!Rewind()) {
            my_ConsistencyFailure("Error in oExtractor::FindBoundInOldFormat( RECT * rect )\n");
        }
        return 1;
    }
    points = 0;
    DrawRecord r;
    while (buffer->PopRecord(r.kind, r.x, r.y, r.value, r.offset)) {
        if (r.kind == RK_MOVETO || r.kind == RK_LINETO) {
            ExtendRect(*rect, points++, r.x, r.y);
        } else if (r.kind == RK_EOF) {
            if (points == 0) {
                return 0;
            }
            if (points < 3 || rect->left >= rect->right || rect->bottom >= rect->top) {
                return -1;
            }
            if (!Rewind()) {
                my_ConsistencyFailure("Error in oExtractor::FindBoundInOldFormat( RECT * rect )\n");
            }
            return 1;
        }
    }
    return -1;  // the records ended without the end of the source
}

int oExtractor::FindFrame() {
    // The buffer is at the start, where the bounds stage left it.
    const int found = FindPattern(PAT_FRAME);
    Rewind();
    return found == PAT_FRAME ? 1 : 0;
}

int oExtractor::FindExponents() {
    // Each axis takes the first label confirmed for it, and one read finds both: the two
    // patterns part at their third record, so no head begins both, and as a find consumes
    // nothing, the search for the other axis goes on from the very next record.
    Rewind();
    xScale = 1.0;
    yScale = 1.0;
    for (int32_t wanted = PAT_X_EXPONENT | PAT_Y_EXPONENT; wanted != 0;) {
        const int found = FindPattern(wanted);
        if (found == PAT_X_EXPONENT) {
            xScale = ScaleAtHead(buffer, kXExponentRecord);
        } else if (found == PAT_Y_EXPONENT) {
            yScale = ScaleAtHead(buffer, kYExponentRecord);
        } else {
            break;
        }
        wanted &= ~found;
        if (wanted != 0 && buffer->Consume(1) == 0) {
            break;
        }
    }
    Rewind();
    return (xScale != 0.0 ? 1 : 0) + (yScale != 0.0 ? 1 : 0);
}

int oExtractor::CollectTickLabels() {
    // Every confirmed tick label adds its tick's device coordinate and its printed number times
    // its axis's power of ten; 0 as soon as a value repeats on an axis. Both axes are found in
    // one read: an X label (M L ST M L ST M FONT LABEL) and a Y label (M L ST M L ST M FONT GCT
    // ROT LABEL GR) part at their ninth record, and neither holds the opening M L ST M L of a
    // label anywhere but at its first record, so no label of one axis begins inside one of the
    // other, and stepping over each find whole passes over no label of either.
    // The buffer is at the start, where the exponent stage left it.
    if (!std::isfinite(xScale) || !std::isfinite(yScale)) {
        return 0;  // a power of ten beyond a double
    }
    DrawRecord tick, label;
    for (;;) {
        const int found = FindPattern(PAT_X_TICK_LABEL | PAT_Y_TICK_LABEL);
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
        if (!added) {
            return 0;
        }
        buffer->Consume(alongX ? kXTickLabelRecords : kYTickLabelRecords);
    }
    Rewind();
    // Every value a pass makes is a point of the drawing, which lies within the bounds.
    if (!AxisCalibrates(calibration.XTable(), bounds.left, bounds.right) ||
        !AxisCalibrates(calibration.YTable(), bounds.bottom, bounds.top)) {
        return 0;
    }
    return calibration.IsValid();
}
