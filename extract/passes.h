// The extraction passes: each reads the calibrated plot from its first record and files the
// curves of its elements in the store; then the scale ranges are read, and divided back.
#pragma once

#include <cstdint>  // int32_t
#include <string>
#include <vector>

#include "extract/scale_ranges.h"  // ScaleRange

class AxisCalibration;
class RecordRing;
class CurveMemory;
class CurveStore;
class Matcher;
struct ShapeFrame;

class Passes {
public:
    // Over the records of `ring` found through `matcher`, mapped through `calibration` within
    // the frame of `shapes`; the curves go into `store`, keeping their points in `memory`.
    // `sourcePath` is read again for the title's scale ranges; `outputFormat` says whether they
    // are divided back (FORMAT_UNSCALE). All must outlive the passes.
    Passes(RecordRing& ring, Matcher& matcher, const ShapeFrame& shapes,
           const AxisCalibration& calibration, CurveStore& store, CurveMemory& memory,
           const char* sourcePath, int32_t outputFormat)
        : ring(ring),
          matcher(matcher),
          shapes(shapes),
          calibration(calibration),
          store(store),
          curveMemory(memory),
          sourcePath(sourcePath),
          outputFormat(outputFormat) {}

    // Each pass gives the number of curves it filed (extract/passes.cpp).
    int ExtractMarkers();
    int ExtractCurves();
    int ExtractTicks();
    int ExtractNotes();
    int ExtractZeroLine();

    // The scale ranges (extract/scaling.cpp): read from the title; with FORMAT_UNSCALE, the
    // observed, calculated and difference curves divided back by the factor of their range.
    int ReadScaleRanges();
    int UnscaleCurves();
    // The same whatever the format asks: for a file beside the table that holds counts (the
    // CIF) when the table holds the values as drawn.
    int DivideBackCurves();
    // The ranges the title gave; empty when it gave none or they were not read yet.
    const std::vector<ScaleRange>& ScaleRanges() const { return scaleRanges; }
    // What the passes found, in words, for a user who asks (-v): one line each, without a line
    // end, in the order the passes ran.
    const std::vector<std::string>& Diagnostics() const { return diagnostics; }

private:
    // The notes pass's two searches, and the notes it holds back (extract/passes.cpp).
    class NoteSearches;
    class WaitingNotes;

    // Files the note the notes pass found at the head (a tick label found with them is passed
    // over): a note of the first form at once, one of the second in `later`.
    void FileNote(int32_t found, NoteSearches& searches, WaitingNotes& later);

    RecordRing& ring;
    Matcher& matcher;
    const ShapeFrame& shapes;
    const AxisCalibration& calibration;
    CurveStore& store;
    CurveMemory& curveMemory;
    const char* sourcePath;
    int32_t outputFormat;
    std::vector<ScaleRange> scaleRanges;
    std::vector<std::string> diagnostics;
};
