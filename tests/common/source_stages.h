// The recognition and calibration stages over a source text written for one test: its record
// ring open, the automaton built, a matcher and a calibrator over them.
#pragma once

#include <cstdint>  // int32_t
#include <string>

#include "calibrate/calibrator.h"
#include "common/testing.h"  // TempDir
#include "recognise/automaton.h"
#include "recognise/matcher.h"
#include "scan/record.h"  // DrawRecord
#include "scan/record_ring.h"

class SourceStages {
public:
    // Writes the source as plot.ps in a directory of its own; a source that does not open
    // fails the test.
    explicit SourceStages(const std::string& source);

    RecordRing* Buffer() { return &ring; }
    Matcher& Matching() { return matcher; }
    Calibrator& Calibrating() { return calibrator; }
    ShapeFrame& Shapes() { return shapes; }
    // The record at that distance from the head of the record ring; zeros when not held.
    DrawRecord Head(int32_t distance = 0);

    // What the calibration stages would have left for the shape tests: the frame (also as the
    // bounds), and calibrated axes.
    void SetFrame(const RECT& frame);
    void Calibrate() { shapes.calibrated = true; }

private:
    TempDir dir;
    std::string path;
    RecordRing ring;
    Automaton automaton;
    ShapeFrame shapes;
    Matcher matcher;
    Calibrator calibrator;
};
