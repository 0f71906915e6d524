// The calibration stages: the extent of the drawing, the plot frame, the powers of ten of the
// axes, and the calibration points from the numbered tick labels, in that order.
#pragma once

#include "calibrate/calibration.h"
#include "support/rects.h"

class RecordRing;
class Matcher;
struct ShapeFrame;

// What FindBounds came to.
enum class BoundsResult {
    BOUNDS_FOUND,
    BOUNDS_NO_DRAWING,  // no move or line-to at all
    // Fewer than three points, no extent both ways, or records that end before the source does.
    BOUNDS_FAILED,
};

class Calibrator {
public:
    // Over the records of `ring`, finding patterns through `matcher`; the bounds, the frame and
    // whether the axes are calibrated go into `shapes`, which the matcher's shape tests read.
    // `sourcePath` (the ring's source) is read again for a label the ring did not read as one.
    // All four must outlive it.
    Calibrator(RecordRing& ring, Matcher& matcher, ShapeFrame& shapes, const char* sourcePath);

    // The stages, each leaving the ring at its first record: BOUNDS_FOUND, or 1, when the
    // stage found what it looks for.
    BoundsResult FindBounds();
    int FindFrame();
    // The number of axes with a power of ten other than zero (a NaN for a label that cannot be
    // read counts).
    int FindExponents();
    int CollectTickLabels();

    const RECT& Bounds() const;
    const RECT& Frame() const;
    double XScale() const { return xScale; }
    double YScale() const { return yScale; }
    const AxisCalibration& Calibration() const { return calibration; }

private:
    RecordRing& ring;
    Matcher& matcher;
    ShapeFrame& shapes;
    const char* sourcePath;
    AxisCalibration calibration;
    double xScale = 0.0;
    double yScale = 0.0;
};
