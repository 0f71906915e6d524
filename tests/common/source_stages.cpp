/*
 * Puts a test's source on disk and opens the one record ring that the matcher and the calibrator
 * both work from.
 */
#include "common/source_stages.h"

#include <gtest/gtest.h>

#include "extract/converter.h"  // kRingSize: the look-ahead of a conversion

SourceStages::SourceStages(const std::string& source)
    : path(dir.file("plot.ps")),
      ring(path.c_str(), Converter::kRingSize),
      matcher(ring, automaton, shapes),
      calibrator(ring, matcher, shapes, path.c_str()) {
    // The ring was given only the path so far; the file has to be written before Open looks for
    // it.
    WriteFileBytes(path, source);
    automaton.Build();
    EXPECT_EQ(ring.Open(), 1);
}

DrawRecord SourceStages::Head(int32_t distance) {
    DrawRecord r{};
    ring.Peek(distance, r);
    return r;
}

void SourceStages::SetFrame(const RECT& frame) {
    shapes.frame = frame;
    shapes.bounds = frame;
}
