// The five extraction passes: every confirmed plot element becomes a curve in data units.
#include <string>  // the one diagnostic line of the marker pass

#include "extract/curve_file.h"
#include "output/file_camp.h"
#include "recognise/automaton.h"  // PAT_ bits
#include "extract/extractor.h"
#include "recognise/geometry.h"  // PointInRect, Share, Distance
#include "scan/buffer.h"
#include "support/heap.h"     // my_GrowForOne, my_free: the notes held back
#include "support/ui_seam.h"  // diagnostic

namespace {

// A horizontal segment longer than this share of the frame's width is the zero line.
constexpr double kZeroLineShare = 0.75;

// Keeps a marker run or a polyline from running back in device X: every step must share the
// sign of the first step that was not zero.
struct DirectionRule {
    int32_t appended = 0;
    int64_t previousX = 0;  // 64 bits: the step of two 32-bit coordinates always fits
    int64_t firstStep = 0;

    // 1 when a point at device X x keeps the rule, and it then counts as appended; 0 when it
    // would turn the curve back, and nothing is taken from it.
    int Admit(int32_t x) {
        if (appended == 0) {
            previousX = x;
            firstStep = 0;
        }
        const int64_t step = x - previousX;
        if (firstStep == 0) {
            firstStep = step;
        }
        if ((step > 0 && firstStep < 0) || (step < 0 && firstStep > 0)) {
            return 0;
        }
        previousX = x;
        ++appended;
        return 1;
    }
};

// The curve keeps its points in the conversion's memory while they fit there.
CurveFile* StartCurve(int32_t category, CurveMemory& memory) {
    CurveFile* curve = new CurveFile(category, &memory);
    curve->OpenFile(CurveFile::WRITE);  // a failed open leaves the curve without points
    return curve;
}

// The collection refuses a curve whose Top repeats one of its category; such a curve goes.
void AddCurve(IFileCamp* camp, CurveFile* curve) {
    curve->Close();
    if (camp->AddCurve(curve) == 0) {
        delete curve;
    }
}

// A note's point: the X of its cross in data units and its label's number.
struct NotePoint {
    double x;
    double value;
};
constexpr int32_t kNoteGrowth = 16;

// Every note is a curve of its own, of one point.
void AddNote(IFileCamp* camp, CurveMemory& memory, double x, double value) {
    CurveFile* curve = StartCurve(CAT_AUX, memory);
    curve->AppendPoint(x, value);
    AddCurve(camp, curve);
}

}  // namespace

int oExtractor::ExtractMarkers() {
    // Observed points are crosses, or the dots of GSAS's dot mode; a run is of one kind.
    struct MarkerForm {
        int32_t run;
        int (oExtractor::*check)();
        int32_t records;
        int32_t centreAt;  // the move to the point
    };
    static const MarkerForm forms[] = {
        {PAT_CROSS_RUN, &oExtractor::CrossCheck, kCrossRecords, kCrossCentreRecord},
        {PAT_DOT_RUN, &oExtractor::DotCheck, kDotRecords, kDotCentreRecord},
    };
    dRECT frameData;
    calibration.MapRect(frameData, frame);
    Rewind();
    for (int32_t found; (found = FindPattern(PAT_CROSS_RUN | PAT_DOT_RUN)) != 0;) {
        const MarkerForm& form = found == PAT_CROSS_RUN ? forms[0] : forms[1];
        CurveFile* curve = StartCurve(CAT_EXP, curveMemory);
        DirectionRule rule;
        while ((this->*form.check)()) {
            DrawRecord centre;
            buffer->Peek(form.centreAt, centre);
            if (!rule.Admit(centre.x)) {
                break;  // this marker stays at the head and may begin the next run
            }
            curve->AppendPoint(calibration.MapX(centre.x), calibration.MapY(centre.y));
            buffer->Consume(form.records);
        }
        curve->Close();
        curve->Reclassify(frameData);  // a marker curve is always kept, perhaps as CAT_PLOT
        AddCurve(camp, curve);
    }
    const int exp = camp->CurveCount(CAT_EXP);
    const int plot = camp->CurveCount(CAT_PLOT);
    const std::string line =
        "exp files = " + std::to_string(exp) + "  plot files = " + std::to_string(plot) + "\n";
    GetUiOps().diagnostic(line.c_str());
    return plot + exp;
}

int oExtractor::ExtractCurves() {
    dRECT frameData;
    calibration.MapRect(frameData, frame);
    Rewind();
    while (FindPattern(PAT_POLYLINE) == PAT_POLYLINE) {
        CurveFile* curve = StartCurve(CAT_THE, curveMemory);
        DirectionRule rule;
        DrawRecord r;
        // The first record is the move the search found; every later one must be a line-to
        // until the stroke. A polyline is kept whole or dropped whole, never split.
        while (buffer->Peek(0, r) > 0) {
            if (rule.appended > 0 && r.kind == RK_ST) {
                curve->Close();
                if (curve->Reclassify(frameData) == 0) {
                    delete curve;  // narrower than the data curves
                } else {
                    AddCurve(camp, curve);
                }
                curve = nullptr;
                buffer->Consume(1);
                break;
            }
            if (rule.appended > 0 && r.kind != RK_LINETO) {
                break;
            }
            if (!PointInRect(frame, r.x, r.y)) {
                buffer->Consume(1);
                break;
            }
            if (!rule.Admit(r.x)) {
                break;
            }
            curve->AppendPoint(calibration.MapX(r.x), calibration.MapY(r.y));
            buffer->Consume(1);
        }
        delete curve;  // null when the stroke ended it; otherwise it is discarded
    }
    return camp->CurveCount(CAT_DIF) + camp->CurveCount(CAT_THE);
}

int oExtractor::ExtractTicks() {
    Rewind();
    // The second stroke of a cross drawn horizontal arm first, with the move to its centre, has
    // the very records and shape of a tick. Searching for crosses too and stepping over each
    // one keeps data points from turning into rows of reflections.
    for (;;) {
        const int found = FindPattern(PAT_TICK | PAT_CROSS);
        if (found == PAT_CROSS) {
            buffer->Consume(kCrossRecords);
            continue;
        }
        if (found != PAT_TICK) {
            break;
        }
        CurveFile* curve = StartCurve(CAT_REF, curveMemory);
        DrawRecord r0, r1, r3;
        buffer->Peek(0, r0);
        buffer->Peek(1, r1);
        buffer->Peek(kTickMarkRecord, r3);
        // A row of ticks shares exactly these device Y values.
        const int32_t top = r0.y, end = r1.y, mark = r3.y;
        curve->AppendPoint(calibration.MapX(r0.x), calibration.MapY(r3.y));
        buffer->Consume(kTickRecords);
        while (MatchAt(PAT_TICK) == PAT_TICK) {
            buffer->Peek(0, r0);
            buffer->Peek(1, r1);
            buffer->Peek(kTickMarkRecord, r3);
            if (r0.y != top || r1.y != end || r3.y != mark) {
                break;  // a tick of another row starts the next curve
            }
            curve->AppendPoint(calibration.MapX(r3.x), calibration.MapY(r3.y));
            buffer->Consume(kTickRecords);
        }
        AddCurve(camp, curve);
    }
    return camp->CurveCount(CAT_REF);
}

int oExtractor::ExtractNotes() {
    // The label's number is the point's Y as printed: neither mapped nor scaled.
    //
    // The last records of an axis tick label have the very shape of a note's label: in GSAS's
    // black-and-white plots the first observed cross follows the last Y tick label directly,
    // and the two would read as a rotated note. The tick labels are searched for with the
    // notes, and each confirmed one is stepped over whole.
    //
    // The two forms are two searches, each stepping over its own finds whole, and the notes of
    // the first form reach the collection before those of the second. One read serves both:
    // the searches walk the records together, and a search that is passing over a find of its
    // own skips each record the other one still tests (a note's cross may end where a note of
    // the other form begins). The second form's notes wait until the read ends.
    struct NoteForm {
        int32_t pattern;
        int32_t tickLabel;  // the axis tick label that ends like this note's label
        int32_t labelAt;    // distance of the label record
        int32_t centreAt;   // distance of the move to the cross's crossing point
    };
    static const NoteForm forms[] = {
        {PAT_NOTE, PAT_X_TICK_LABEL, kNoteLabelRecord, kNoteCentreRecord},
        {PAT_ROTATED_NOTE, PAT_Y_TICK_LABEL, kRotatedNoteLabelRecord, kRotatedNoteCentreRecord},
    };
    struct Search {
        const NoteForm& form;
        int32_t passing;  // records of its last find still to step over; 0 while it searches
        int32_t Mask() const { return passing == 0 ? form.pattern | form.tickLabel : 0; }
    };
    Search searches[] = {{forms[0], 0}, {forms[1], 0}};
    const int32_t both = searches[0].Mask() | searches[1].Mask();
    NotePoint* later = nullptr;  // the second form's notes, in the order found
    int32_t laterCount = 0;
    Rewind();
    for (;;) {
        const int32_t mask = searches[0].Mask() | searches[1].Mask();
        // With both searching, whole stretches without a find go at once; a head cannot begin
        // patterns of both forms, as no pattern of one is a prefix of one of the other.
        const int found = mask == both ? FindPattern(mask) : mask != 0 ? MatchAt(mask) : 0;
        if (mask == both && found == 0) {
            break;  // the source is exhausted
        }
        if (found != 0) {
            Search& search = (found & searches[0].Mask()) != 0 ? searches[0] : searches[1];
            search.passing = PatternRecords(found);
            if (found == search.form.pattern) {
                DrawRecord label, centre;
                buffer->Peek(search.form.labelAt, label);
                buffer->Peek(search.form.centreAt, centre);
                if (&search == &searches[0]) {
                    AddNote(camp, curveMemory, calibration.MapX(centre.x), label.value);
                } else {
                    my_GrowForOne(later, laterCount, kNoteGrowth);
                    later[laterCount++] = {calibration.MapX(centre.x), label.value};
                }
            }
        }
        if (buffer->Consume(1) == 0) {
            break;
        }
        for (Search& search : searches) {
            search.passing -= search.passing > 0 ? 1 : 0;
        }
    }
    for (int32_t i = 0; i < laterCount; ++i) {
        AddNote(camp, curveMemory, later[i].x, later[i].value);
    }
    my_free(later);
    return camp->CurveCount(CAT_AUX);
}

int oExtractor::ExtractZeroLine() {
    Rewind();
    while (FindPattern(PAT_LINE) == PAT_LINE) {
        DrawRecord a, b;
        buffer->Peek(0, a);
        buffer->Peek(1, b);
        const double share = Share(Distance(a.x, b.x), Distance(frame.left, frame.right));
        if (a.y == b.y && frame.bottom < a.y && a.y < frame.top && share > kZeroLineShare) {
            CurveFile* curve = StartCurve(CAT_ZLINE, curveMemory);
            curve->AppendPoint(calibration.MapX(a.x), calibration.MapY(a.y));
            curve->AppendPoint(calibration.MapX(b.x), calibration.MapY(b.y));
            AddCurve(camp, curve);
        }
        buffer->Consume(kLineRecords);
    }
    return camp->CurveCount(CAT_ZLINE);
}
