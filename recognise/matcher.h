// The matcher: the walk over the automaton, the search through the source, and the shape tests
// that confirm a pattern by the device coordinates of its records.
#pragma once

#include <cstdint>  // int32_t

#include "support/rects.h"  // RECT

class Automaton;
class RecordRing;

// What the shape tests hold a pattern against, as the calibration stages leave it.
struct ShapeFrame {
    RECT bounds{};  // the extent of the drawing
    RECT frame{};   // the plot's frame; a confirmed or refused frame pattern is written here
    // Both axes calibrated: ticks, crosses and dots are confirmed only then.
    bool calibrated = false;
};

class Matcher {
public:
    // Over the records of `ring`, walking `automaton` (built or not: without nodes nothing
    // matches), with the frame and calibration of `shapes`; all three must outlive it.
    Matcher(RecordRing& ring, const Automaton& automaton, ShapeFrame& shapes)
        : ring(ring), automaton(automaton), shapes(shapes) {}

    // The pattern of `mask` that the records from the head form and its shape test confirms,
    // as its bit; 0 for none. The head stays where it was.
    int MatchAt(int32_t mask);
    // The first pattern of `mask` from the head on, the head left at its first record; 0 when
    // the records end first.
    int FindPattern(int32_t mask);
    // Back to the first record; whether that worked.
    bool Rewind();

    // The shape tests, each on the records from the head: whether they form the pattern.
    bool TickCheck();
    bool XTickLabelCheck();
    bool YTickLabelCheck();
    bool XScaleCheck();
    bool YScaleCheck();
    bool NoteCheck();
    bool RotatedNoteCheck();
    bool CrossCheck();
    bool CrossRunCheck();
    bool DotCheck();
    bool DotRunCheck();
    // The frame pattern of `source` against `boundsRect`; its rectangle goes into `frameRect`
    // whether or not it covers enough of the bounds.
    bool FrameCheck(RecordRing* source, const RECT* boundsRect, RECT* frameRect);

private:
    RecordRing& ring;
    const Automaton& automaton;
    ShapeFrame& shapes;
};
