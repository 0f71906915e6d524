/*
 * Writes the given text to a file, brings a converter to the point where its source is open, and
 * lets a test read its records or preset its state.
 */
#include "common/source_converter.h"

#include <gtest/gtest.h>

#include "scan/buffer.h"

SourceConverter::SourceConverter(const std::string& source) {
    const std::string path = dir.file("plot.ps");
    WriteFileBytes(path, source);
    converter = std::make_unique<oExtractor>(path.c_str(), nullptr, 0);
    converter->BuildAutomaton();
    EXPECT_EQ(converter->OpenSource(), 1);
}

DrawRecord SourceConverter::Head(int32_t distance) {
    // Zeroed first, so that the result is defined when Peek fills nothing in.
    DrawRecord r{};
    converter->Buffer()->Peek(distance, r);
    return r;
}

void SourceConverter::SetFrame(const RECT& frame) {
    converter->MutableFrame() = frame;
    converter->MutableBounds() = frame;
}

// Two distinct pairs per axis, (0, 0) and (1, 1000), are enough for a straight line.
void SourceConverter::Calibrate() {
    AxisCalibration& c = converter->MutableCalibration();
    c.AddX(0.0, 0.0);
    c.AddX(1.0, 1000.0);
    c.AddY(0.0, 0.0);
    c.AddY(1.0, 1000.0);
}
