// The scale ranges of a conversion: read from the plot's title, and divided back on request.
#include "extract/passes.h"

#include <cmath>  // fabs

#include "calibrate/calibration.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/scale_ranges.h"
#include "output/output_format.h"  // FORMAT_UNSCALE
#include "recognise/matcher.h"
#include "scan/record_ring.h"
#include "scan/shown_string.h"    // ReadShownString
#include "support/byte_reader.h"  // the title's line as written

namespace {

// A title line of GSAS's is some 70 bytes: a longer line is no title of its.
constexpr int kTitleBytes = 256;

// The ranges of the text shown by the line at `offset`, when it says them.
bool RangesShownAt(ByteReader& source, int32_t offset, std::vector<ScaleRange>& ranges) {
    char line[kTitleBytes];
    std::string text;
    return source.SeekTo(offset) && source.ReadLine(line, kTitleBytes) > 0 &&
           ReadShownString(line, text) && ParseScaleRanges(text, ranges);
}

// The Y of the zero line nearest the middle of a difference curve: the value its points are
// drawn about. 0 when the plot has no zero line.
int ZeroLineOf(const CurveStore& store, const CurveFile& difference, double& base) {
    const DataRect& bounds = difference.Bounds();
    const double middle = (bounds.b + bounds.t) / 2;
    int found = 0;
    for (int32_t i = 0; i < store.CurveCount(CAT_ZLINE); ++i) {
        const double y = store.CurveAt(CAT_ZLINE, i)->Top();  // a zero line is level
        if (found == 0 || std::fabs(y - middle) < std::fabs(base - middle)) {
            base = y;
            found = 1;
        }
    }
    return found;
}

// Puts `curve` in the place of the curve it was made from; 1 when it took its place.
int Replace(CurveStore& store, int32_t category, int32_t index, CurveFile* curve) {
    if (store.ReplaceCurve(category, index, curve)) {
        return 1;
    }
    delete curve;
    return 0;
}

// The first reading of a curve's points, for the factors of its ranges; 0 when it cannot be
// read, and it then stays as it is.
int Survey(CurveFile& curve, RangeStarts& starts) {
    if (!curve.OpenFile(CurveFile::READ)) {
        return 0;
    }
    double x = 0, y = 0;
    int32_t index = 0;
    for (int got; (got = curve.ReadPoint(x, y)) != CurveFile::END_OF_FILE;) {
        if (got == CurveFile::POINT_READ) {
            starts.See(index++, x, y);
        }
    }
    curve.Close();
    return 1;
}

// The surveyed curve with each point divided back by the factor it was drawn with.
CurveFile* DividedBack(CurveFile& curve, const RangeStarts& starts, CurveMemory& memory) {
    CurveFile* divided = new CurveFile(curve.Category(), &memory);
    divided->OpenFile(CurveFile::WRITE);
    curve.OpenFile(CurveFile::READ);
    double x = 0, y = 0;
    int32_t index = 0;
    for (int got; (got = curve.ReadPoint(x, y)) != CurveFile::END_OF_FILE;) {
        if (got == CurveFile::POINT_READ) {
            divided->AppendPoint(x, starts.DividedBack(index++, x, y));
        }
    }
    curve.Close();
    divided->Close();
    return divided;
}

// Where a curve is held in the collection.
struct Place {
    int32_t category;
    int32_t index;  // -1: none
};

// The curve whose smoothness places each range's start: the calculated profile with the most
// points, else the observed one.
Place GuideOf(const CurveStore& store) {
    for (const int32_t category : {CAT_THE, CAT_EXP}) {
        Place guide{category, -1};
        for (int32_t i = 0; i < store.CurveCount(category); ++i) {
            if (guide.index < 0 || store.CurveAt(category, i)->PointCount() >
                                       store.CurveAt(category, guide.index)->PointCount()) {
                guide.index = i;
            }
        }
        if (guide.index >= 0) {
            return guide;
        }
    }
    return Place{CAT_END, -1};
}

}  // namespace

int Passes::ReadScaleRanges() {
    scaleRanges.clear();
    ByteReader source;
    if (!source.Open(sourcePath)) {
        return 0;
    }
    // A text is shown right after its font is chosen: "Cf  39 sf", "(Scaling: ...) s".
    matcher.Rewind();
    for (DrawRecord font, shown; !ring.IsExhausted(); ring.Consume(1)) {
        ring.SkipTowardsFont();
        if (ring.Peek(0, font) > 1 && font.kind == RK_FONT && ring.Peek(1, shown) > 0 &&
            shown.kind == RK_OTHER && RangesShownAt(source, shown.offset, scaleRanges)) {
            break;
        }
    }
    return static_cast<int>(scaleRanges.size());
}

int Passes::UnscaleCurves() {
    return (outputFormat & FORMAT_UNSCALE) != 0 ? DivideBackCurves() : 0;
}

int Passes::DivideBackCurves() {
    const RECT& frame = shapes.frame;
    if (scaleRanges.empty()) {
        return 0;
    }
    const int32_t width = frame.right - frame.left;
    const double xUnit =
        width != 0 ? (calibration.MapX(frame.right) - calibration.MapX(frame.left)) / width : 0;
    const auto startsOf = [&](const CurveFile& curve, double base) {
        return RangeStarts(scaleRanges, xUnit, curve.Direction() == DIR_DECREASING, base);
    };
    const Place guidePlace = GuideOf(store);
    if (guidePlace.index < 0) {
        return 0;
    }
    CurveFile& guideCurve = *store.CurveAt(guidePlace.category, guidePlace.index);
    RangeStarts guide = startsOf(guideCurve, 0);
    if (!Survey(guideCurve, guide)) {
        return 0;
    }
    guide.Settle();
    int divided = 0;
    for (const int32_t category : {CAT_EXP, CAT_THE, CAT_DIF}) {
        for (int32_t i = 0; i < store.CurveCount(category); ++i) {
            CurveFile& curve = *store.CurveAt(category, i);
            // A difference is drawn about its zero line, which stays where it is drawn; without
            // one its distances are not known, and it stays as drawn.
            double base = 0;
            if (&curve == &guideCurve || (category == CAT_DIF && !ZeroLineOf(store, curve, base))) {
                continue;
            }
            RangeStarts starts = startsOf(curve, base);
            if (Survey(curve, starts)) {
                starts.SettleLike(guide);
                divided += Replace(store, category, i, DividedBack(curve, starts, curveMemory));
            }
        }
    }
    // The guide last: the others were placed by it as it was drawn.
    divided += Replace(store, guidePlace.category, guidePlace.index,
                       DividedBack(guideCurve, guide, curveMemory));
    return divided;
}
