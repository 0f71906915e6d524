// A converter over a source text written for one test, its automaton built and its source open.
#pragma once

#include <cstdint>  // int32_t
#include <memory>   // unique_ptr
#include <string>

#include "common/testing.h"     // TempDir
#include "extract/extractor.h"  // oExtractor
#include "scan/record.h"        // DrawRecord

class SourceConverter {
public:
    // Writes the source as plot.ps in a directory of its own; a source that does not open
    // fails the test.
    explicit SourceConverter(const std::string& source);

    oExtractor* operator->() { return converter.get(); }
    // The record at that distance from the head of the record buffer; zeros when not held.
    DrawRecord Head(int32_t distance = 0);

    // What the calibration stages would have left for the shape tests: the frame (also as the
    // bounds), and a calibration of both axes. The shape tests ask only whether there is one.
    void SetFrame(const RECT& frame);
    void Calibrate();

private:
    TempDir dir;
    std::unique_ptr<oExtractor> converter;
};
