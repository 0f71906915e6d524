// The five extraction passes: every confirmed plot element becomes a curve in data units.
#include "extract/passes.h"

#include <algorithm>  // min, max, sort, unique, lower_bound, upper_bound
#include <cmath>      // fabs
#include <string>     // the marker pass's diagnostic line

#include "calibrate/calibration.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "recognise/automaton.h"  // PAT_ bits
#include "recognise/geometry.h"   // PointInRect, Share, Distance
#include "recognise/matcher.h"
#include "scan/record_ring.h"
#include "support/heap.h"  // my_GrowForOne, my_malloc, my_free: what a pass holds back

namespace {

// A horizontal segment longer than this share of the data's reach (below) is the zero line.
constexpr double kZeroLineShare = 0.75;
// Where the plot has a zero line, the difference curve is the curve drawn around it: with
// points on both sides of the line, and the middle of its points no further from the line than
// this share of the frame's height. On GSAS's own plots the middle of a difference curve lies
// within 0.18 % of the frame's height of its zero line (3.5 device units of 1912, in a zoom of
// 40 points), that of a calculated curve 11 % or more away (217 units), every point above it.
constexpr double kAroundShare = 0.02;
// Curves held until the pass has seen the whole source, the zero lines it found there.
constexpr int32_t kHeldGrowth = 8;

// "1 curve" or "2 curves".
std::string Curves(int count) {
    return std::to_string(count) + (count == 1 ? " curve" : " curves");
}

// What the marker pass found: the runs of crosses or dots, as the observed points (EXP) and as
// the points that reach below zero (PLOT).
std::string MarkedPointsText(int observed, int belowZero) {
    return "marked points: " + Curves(observed) + " of observed points (EXP), " +
           Curves(belowZero) + " reaching below zero (PLOT)";
}

// Keeps a marker run or a polyline from running back in device X: every step must share the
// sign of the first step that was not zero.
struct DirectionRule {
    int32_t appended = 0;
    int64_t previousX = 0;  // 64 bits: the step of two 32-bit coordinates always fits
    int64_t firstStep = 0;

    // Whether a point at device X x keeps the rule; it then counts as appended. A point that
    // would turn the curve back is refused, and nothing is taken from it.
    bool Admit(int32_t x) {
        if (appended == 0) {
            previousX = x;
            firstStep = 0;
        }
        const int64_t step = x - previousX;
        if (firstStep == 0) {
            firstStep = step;
        }
        if ((step > 0 && firstStep < 0) || (step < 0 && firstStep > 0)) {
            return false;
        }
        previousX = x;
        ++appended;
        return true;
    }
};

// The curve keeps its points in the conversion's memory while they fit there.
CurveFile* StartCurve(int32_t category, CurveMemory& memory) {
    CurveFile* curve = new CurveFile(category, &memory);
    curve->OpenFile(CurveFile::WRITE);  // a failed open leaves the curve without points
    return curve;
}

// The collection refuses a curve whose Top repeats one of its category; such a curve goes.
void AddCurve(CurveStore* store, CurveFile* curve) {
    curve->Close();
    if (store->AddCurve(curve) == 0) {
        delete curve;
    }
}

// The plot's observed points, its crosses and dots, whether filed as EXP or as PLOT: whether it
// has any that span some X, and that span in data units.
struct ObservedPoints {
    bool any;
    double span;
};

ObservedPoints ObservedSpan(const CurveStore* store) {
    bool found = false;
    double left = 0, right = 0;
    for (int32_t category : {CAT_EXP, CAT_PLOT}) {
        for (int32_t i = 0; i < store->CurveCount(category); ++i) {
            const DataRect& b = store->CurveAt(category, i)->Bounds();
            if (b.l > b.r) {
                continue;  // the empty bounds of a curve whose points were lost
            }
            left = found ? std::min(left, b.l) : b.l;
            right = found ? std::max(right, b.r) : b.r;
            found = true;
        }
    }
    return {found && right > left, right - left};
}

// What the width of a drawn curve and the length of a zero line are measured against. GSAS
// draws both across its data, which need not fill the frame (a plot range wider than the
// data): where the plot has observed points, their span, or that of the widest element of the
// kind measured where that is wider (so that a few crosses in a corner do not make every
// longer stroke a curve); where it has none, the frame. `widest` is that of the kind, in data
// units.
double Reach(const ObservedPoints& observed, const DataRect& frameData, double widest) {
    return observed.any ? std::max(observed.span, widest) : frameData.r - frameData.l;
}

// The level segments that a search found and that may be zero lines, in source order, and
// which of them are: those longer than kZeroLineShare of the reach.
class ZeroLines {
public:
    ZeroLines(const ObservedPoints& observed, const RECT& frame, const AxisCalibration& calibration)
        : observed(observed), frame(frame), calibration(calibration) {}
    ~ZeroLines() { my_free(held); }
    ZeroLines(const ZeroLines&) = delete;
    ZeroLines& operator=(const ZeroLines&) = delete;

    // Holds the segment a-b when it is level, strictly inside the frame's height and long
    // enough against the reach at its shortest (the observed points' span, or the frame).
    void Consider(const DrawRecord& a, const DrawRecord& b) {
        const Segment s{a.x, b.x, a.y, false};
        if (a.y == b.y && frame.bottom < a.y && a.y < frame.top && LongEnough(s, observed.span)) {
            my_GrowForOne(held, count, kHeldGrowth);
            held[count++] = s;
        }
    }
    // Decides which segments held are zero lines, once the search has seen them all.
    void Judge() {
        double widest = 0;
        for (int32_t i = 0; i < count; ++i) {
            widest = std::max(widest, DataLength(held[i]));
        }
        for (int32_t i = 0; i < count; ++i) {
            held[i].zero = LongEnough(held[i], std::max(observed.span, widest));
        }
    }
    int32_t Count() const { return count; }
    bool IsZeroLine(int32_t i) const { return held[i].zero; }
    // Device coordinates of segment i: its ends' X and its Y.
    int32_t X0(int32_t i) const { return held[i].x0; }
    int32_t X1(int32_t i) const { return held[i].x1; }
    int32_t Y(int32_t i) const { return held[i].y; }
    // The heights of the zero lines in data units, ascending and each once, into `levels`
    // (my_malloc'd, null for none; the caller frees it); returns their number.
    int32_t Levels(double*& levels) const;

private:
    struct Segment {
        int32_t x0, x1, y;
        bool zero;  // set once judged a zero line
    };
    double DataLength(const Segment& s) const {
        return std::fabs(calibration.MapX(s.x0) - calibration.MapX(s.x1));
    }
    // Without observed points the share is taken in device units against the frame, as it
    // always was; with them, in data units against `reach`.
    bool LongEnough(const Segment& s, double reach) const {
        const double share = observed.any
                                 ? Share(DataLength(s), reach)
                                 : Share(Distance(s.x0, s.x1), Distance(frame.left, frame.right));
        return share > kZeroLineShare;
    }

    const ObservedPoints observed;
    const RECT frame;
    const AxisCalibration& calibration;
    Segment* held = nullptr;
    int32_t count = 0;
};

int32_t ZeroLines::Levels(double*& levels) const {
    levels = nullptr;
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (held[i].zero) {
            my_GrowForOne(levels, n, kHeldGrowth);
            levels[n++] = calibration.MapY(held[i].y);
        }
    }
    std::sort(levels, levels + n);
    return static_cast<int32_t>(std::unique(levels, levels + n) - levels);
}

// Whether the curve is drawn around one of the zero lines at the data heights `levels`
// (ascending): it has points on both sides of the line, and fewer than half its points lie
// more than `band` below it, and fewer than half more than `band` above it (the middle of its
// points lies within `band` of it). One reading of the curve counts for every line.
bool DrawnAroundOne(CurveFile* curve, const double* levels, int32_t count, double band) {
    const DataRect& bounds = curve->Bounds();
    // The lines strictly between the curve's lowest and highest points: first to end - 1.
    const int32_t first =
        static_cast<int32_t>(std::upper_bound(levels, levels + count, bounds.b) - levels);
    const int32_t end =
        static_cast<int32_t>(std::lower_bound(levels, levels + count, bounds.t) - levels);
    if (first >= end || curve->OpenFile(CurveFile::READ) != 1) {
        return false;
    }
    // Per line, the points more than `band` below and above it, as steps along the lines: a
    // point is below every line from some line on, and above every line up to some line.
    const uint32_t slots = static_cast<uint32_t>(end - first) + 1;
    int64_t* below = static_cast<int64_t*>(my_malloc(slots * sizeof(int64_t)));
    int64_t* above = static_cast<int64_t*>(my_malloc(slots * sizeof(int64_t)));
    for (uint32_t k = 0; k < slots; ++k) {
        below[k] = above[k] = 0;
    }
    int64_t points = 0;
    double x = 0, y = 0;
    for (int read; (read = curve->ReadPoint(x, y)) != CurveFile::END_OF_FILE &&
                   read != CurveFile::NOT_OPEN;) {
        if (read != CurveFile::POINT_READ) {
            continue;
        }
        ++points;
        const double* from = std::upper_bound(levels + first, levels + end, y + band);
        const double* to = std::lower_bound(levels + first, levels + end, y - band);
        below[from - (levels + first)] += 1;  // below the lines from `from` on
        above[0] += 1;                        // above the lines before `to`
        above[to - (levels + first)] -= 1;
    }
    curve->Close();
    bool around = false;
    int64_t belowRun = 0, aboveRun = 0;
    for (int32_t k = 0; k < end - first && !around; ++k) {
        belowRun += below[k];
        aboveRun += above[k];
        around = 2 * belowRun < points && 2 * aboveRun < points;
    }
    my_free(below);
    my_free(above);
    return around;
}

// Where some curve is drawn around one of the plot's zero lines, that curve is the difference
// curve and every other a calculated one: a zoom or a plot of I/Io need not reach zero, and
// its difference curve lies above it. Where none is, each curve keeps the category Reclassify
// gave it by how far below zero it reaches.
void FileByZeroLines(CurveFile** curves, int32_t count, const ZeroLines& lines,
                     const DataRect& frameData) {
    double* levels = nullptr;
    const int32_t levelCount = lines.Levels(levels);
    const double band = kAroundShare * std::fabs(frameData.t - frameData.b);
    bool any = false;
    bool* around = static_cast<bool*>(my_malloc((static_cast<uint32_t>(count) + 1) * sizeof(bool)));
    for (int32_t i = 0; i < count; ++i) {
        around[i] = DrawnAroundOne(curves[i], levels, levelCount, band);
        any = any || around[i];
    }
    for (int32_t i = 0; i < count && any; ++i) {
        curves[i]->FileUnder(around[i] ? CAT_DIF : CAT_THE);
    }
    my_free(around);
    my_free(levels);
}

// Every note is a curve of its own, of one point.
void AddNote(CurveStore* store, CurveMemory& memory, double x, double value) {
    CurveFile* curve = StartCurve(CAT_AUX, memory);
    curve->AppendPoint(x, value);
    AddCurve(store, curve);
}

// The two forms of a note, plain and rotated.
struct NoteForm {
    int32_t pattern;
    int32_t tickLabel;  // the axis tick label that ends like this note's label
    int32_t labelAt;    // distance of the label record
    int32_t centreAt;   // distance of the move to the cross's crossing point
};
constexpr NoteForm kNoteForms[] = {
    {PAT_NOTE, PAT_X_TICK_LABEL, kNoteLabelRecord, kNoteCentreRecord},
    {PAT_ROTATED_NOTE, PAT_Y_TICK_LABEL, kRotatedNoteLabelRecord, kRotatedNoteCentreRecord},
};
constexpr int32_t kEveryNotePattern =
    PAT_NOTE | PAT_X_TICK_LABEL | PAT_ROTATED_NOTE | PAT_Y_TICK_LABEL;

}  // namespace

int Passes::ExtractMarkers() {
    const RECT& frame = shapes.frame;
    // Observed points are crosses, or the dots of GSAS's dot mode; a run is of one kind.
    struct MarkerForm {
        int32_t run;
        bool (Matcher::*check)();
        int32_t records;
        int32_t centreAt;  // the move to the point
    };
    static const MarkerForm forms[] = {
        {PAT_CROSS_RUN, &Matcher::CrossCheck, kCrossRecords, kCrossCentreRecord},
        {PAT_DOT_RUN, &Matcher::DotCheck, kDotRecords, kDotCentreRecord},
    };
    DataRect frameData;
    calibration.MapRect(frameData, frame);
    matcher.Rewind();
    for (int32_t found; (found = matcher.FindPattern(PAT_CROSS_RUN | PAT_DOT_RUN)) != 0;) {
        const MarkerForm& form = found == PAT_CROSS_RUN ? forms[0] : forms[1];
        CurveFile* curve = StartCurve(CAT_EXP, curveMemory);
        DirectionRule rule;
        while ((matcher.*form.check)()) {
            DrawRecord centre;
            ring.Peek(form.centreAt, centre);
            if (!rule.Admit(centre.x)) {
                break;  // this marker stays at the head and may begin the next run
            }
            curve->AppendPoint(calibration.MapX(centre.x), calibration.MapY(centre.y));
            ring.Consume(form.records);
        }
        curve->Close();
        curve->Reclassify(frameData);  // a marker curve is always kept, perhaps as CAT_PLOT
        AddCurve(&store, curve);
    }
    const int exp = store.CurveCount(CAT_EXP);
    const int plot = store.CurveCount(CAT_PLOT);
    diagnostics.push_back(MarkedPointsText(exp, plot));
    return plot + exp;
}

int Passes::ExtractCurves() {
    const RECT& frame = shapes.frame;
    DataRect frameData;
    calibration.MapRect(frameData, frame);
    const ObservedPoints observed = ObservedSpan(&store);
    // A curve is judged once the whole source is read: its width against the widest curve,
    // its category against the zero lines, which GSAS may draw after it. One read finds both;
    // what is too short against the reach at its shortest goes at once.
    const double shortestReach = Reach(observed, frameData, 0.0);
    CurveFile** held = nullptr;
    int32_t heldCount = 0;
    ZeroLines lines(observed, frame, calibration);
    matcher.Rewind();
    for (int found; (found = matcher.FindPattern(PAT_POLYLINE | PAT_LINE)) != 0;) {
        if (found == PAT_LINE) {
            DrawRecord a, b;
            ring.Peek(0, a);
            ring.Peek(1, b);
            lines.Consider(a, b);
            ring.Consume(kLineRecords);  // no polyline begins inside a segment
            continue;
        }
        CurveFile* curve = StartCurve(CAT_THE, curveMemory);
        DirectionRule rule;
        DrawRecord r;
        // The first record is the move the search found; every later one must be a line-to
        // until the stroke. A polyline is kept whole or dropped whole, never split.
        while (ring.Peek(0, r) > 0) {
            if (rule.appended > 0 && r.kind == RK_ST) {
                curve->Close();
                if (CurveFile::WideEnough(curve->Bounds().r - curve->Bounds().l, shortestReach)) {
                    my_GrowForOne(held, heldCount, kHeldGrowth);
                    held[heldCount++] = curve;
                    curve = nullptr;
                }
                ring.Consume(1);
                break;
            }
            if (rule.appended > 0 && r.kind != RK_LINETO) {
                break;
            }
            if (!PointInRect(frame, r.x, r.y)) {
                ring.Consume(1);
                break;
            }
            if (!rule.Admit(r.x)) {
                break;
            }
            curve->AppendPoint(calibration.MapX(r.x), calibration.MapY(r.y));
            ring.Consume(1);
        }
        delete curve;  // null when held; otherwise it is discarded, a narrow one too
    }

    double widest = 0;
    for (int32_t i = 0; i < heldCount; ++i) {
        widest = std::max(widest, held[i]->Bounds().r - held[i]->Bounds().l);
    }
    // A rectangle of the frame's height as wide as the reach.
    DataRect reference = frameData;
    reference.r = frameData.l + Reach(observed, frameData, widest);
    int32_t kept = 0;
    for (int32_t i = 0; i < heldCount; ++i) {
        if (held[i]->Reclassify(observed.any ? reference : frameData) == 0) {
            delete held[i];  // narrower than the data curves
        } else {
            held[kept++] = held[i];
        }
    }
    lines.Judge();
    FileByZeroLines(held, kept, lines, frameData);
    for (int32_t i = 0; i < kept; ++i) {
        AddCurve(&store, held[i]);
    }
    my_free(held);
    return store.CurveCount(CAT_DIF) + store.CurveCount(CAT_THE);
}

int Passes::ExtractTicks() {
    matcher.Rewind();
    // The second stroke of a cross drawn horizontal arm first, with the move to its centre, has
    // the very records and shape of a tick. Searching for crosses too and stepping over each
    // one keeps data points from turning into rows of reflections.
    for (;;) {
        const int found = matcher.FindPattern(PAT_TICK | PAT_CROSS);
        if (found == PAT_CROSS) {
            ring.Consume(kCrossRecords);
            continue;
        }
        if (found != PAT_TICK) {
            break;
        }
        CurveFile* curve = StartCurve(CAT_REF, curveMemory);
        DrawRecord r0, r1, r3;
        ring.Peek(0, r0);
        ring.Peek(1, r1);
        ring.Peek(kTickMarkRecord, r3);
        // A row of ticks shares exactly these device Y values.
        const int32_t top = r0.y, end = r1.y, mark = r3.y;
        curve->AppendPoint(calibration.MapX(r0.x), calibration.MapY(r3.y));
        ring.Consume(kTickRecords);
        while (matcher.MatchAt(PAT_TICK) == PAT_TICK) {
            ring.Peek(0, r0);
            ring.Peek(1, r1);
            ring.Peek(kTickMarkRecord, r3);
            if (r0.y != top || r1.y != end || r3.y != mark) {
                break;  // a tick of another row starts the next curve
            }
            curve->AppendPoint(calibration.MapX(r3.x), calibration.MapY(r3.y));
            ring.Consume(kTickRecords);
        }
        AddCurve(&store, curve);
    }
    return store.CurveCount(CAT_REF);
}

// The search for each form: the patterns it looks for, unless it is passing over a find of its
// own, record by record.
class Passes::NoteSearches {
public:
    int32_t Mask() const { return MaskOf(0) | MaskOf(1); }
    // Whether both forms are searched for at the head.
    bool BothSearch() const { return Mask() == kEveryNotePattern; }
    // The form whose search made the find, which it now passes over; `index` is its number.
    const NoteForm& Claim(int32_t found, int32_t& index) {
        index = (found & MaskOf(0)) != 0 ? 0 : 1;
        passing[index] = PatternRecords(found);
        return kNoteForms[index];
    }
    // The head has moved on one record.
    void StepOn() {
        for (int32_t& records : passing) {
            records -= records > 0 ? 1 : 0;
        }
    }

private:
    int32_t MaskOf(int32_t form) const {
        return passing[form] == 0 ? kNoteForms[form].pattern | kNoteForms[form].tickLabel : 0;
    }

    int32_t passing[2] = {0, 0};  // records of a search's last find still to step over
};

// The notes of the second form, which wait until the read ends, in the order found.
class Passes::WaitingNotes {
public:
    WaitingNotes() = default;
    ~WaitingNotes() { my_free(points); }
    WaitingNotes(const WaitingNotes&) = delete;
    WaitingNotes& operator=(const WaitingNotes&) = delete;

    void Hold(double x, double value) {
        my_GrowForOne(points, count, kGrowth);
        points[count++] = {x, value};
    }
    void AddTo(CurveStore* store, CurveMemory& memory) const {
        for (int32_t i = 0; i < count; ++i) {
            AddNote(store, memory, points[i].x, points[i].value);
        }
    }

private:
    // A note's point: the X of its cross in data units and its label's number.
    struct NotePoint {
        double x;
        double value;
    };
    static constexpr int32_t kGrowth = 16;

    NotePoint* points = nullptr;
    int32_t count = 0;
};

int Passes::ExtractNotes() {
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
    NoteSearches searches;
    WaitingNotes later;
    matcher.Rewind();
    for (;;) {
        const int32_t mask = searches.Mask();
        // With both searching, whole stretches without a find go at once; a head cannot begin
        // patterns of both forms, as no pattern of one is a prefix of one of the other.
        const bool both = searches.BothSearch();
        const int found = both ? matcher.FindPattern(mask) : mask != 0 ? matcher.MatchAt(mask) : 0;
        if (both && found == 0) {
            break;  // the source is exhausted
        }
        if (found != 0) {
            FileNote(found, searches, later);
        }
        if (ring.Consume(1) == 0) {
            break;
        }
        searches.StepOn();
    }
    later.AddTo(&store, curveMemory);
    return store.CurveCount(CAT_AUX);
}

void Passes::FileNote(int32_t found, NoteSearches& searches, WaitingNotes& later) {
    int32_t index = 0;
    const NoteForm& form = searches.Claim(found, index);
    if (found != form.pattern) {
        return;  // a tick label, passed over
    }
    DrawRecord label, centre;
    ring.Peek(form.labelAt, label);
    ring.Peek(form.centreAt, centre);
    if (index == 0) {
        AddNote(&store, curveMemory, calibration.MapX(centre.x), label.value);
    } else {
        later.Hold(calibration.MapX(centre.x), label.value);
    }
}

int Passes::ExtractZeroLine() {
    const RECT& frame = shapes.frame;
    ZeroLines lines(ObservedSpan(&store), frame, calibration);
    matcher.Rewind();
    while (matcher.FindPattern(PAT_LINE) == PAT_LINE) {
        DrawRecord a, b;
        ring.Peek(0, a);
        ring.Peek(1, b);
        lines.Consider(a, b);
        ring.Consume(kLineRecords);
    }
    lines.Judge();
    for (int32_t i = 0; i < lines.Count(); ++i) {
        if (lines.IsZeroLine(i)) {
            CurveFile* curve = StartCurve(CAT_ZLINE, curveMemory);
            curve->AppendPoint(calibration.MapX(lines.X0(i)), calibration.MapY(lines.Y(i)));
            curve->AppendPoint(calibration.MapX(lines.X1(i)), calibration.MapY(lines.Y(i)));
            AddCurve(&store, curve);
        }
    }
    return store.CurveCount(CAT_ZLINE);
}
