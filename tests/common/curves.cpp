// Curves and conversions made for one test.
#include "common/curves.h"

#include <gtest/gtest.h>

#include <cstring>  // memcpy

#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/converter.h"
#include "support/number_text.h"  // FormatReal
#include "support/text_stream.h"

std::string Text(double value) {
    char text[kNumberTextSize];
    FormatReal(value, text);
    return text;
}

// Stricter than comparing values: 0.0 and -0.0 differ here, and a NaN equals another with the same
// bits.
uint64_t Bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

CurveFile* NewCurve(int32_t category, CurveMemory* memory) {
    return memory != nullptr ? new CurveFile(category, memory) : new CurveFile(category);
}

// EXPECT_EQ, because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one. So after a failed open the points are still appended and the curve is still
// returned.
CurveFile* MakeCurve(int32_t category, const CurvePoints& points, CurveMemory* memory) {
    CurveFile* curve = NewCurve(category, memory);
    EXPECT_EQ(curve->OpenFile(CurveFile::WRITE), 1);
    for (const auto& p : points) {
        curve->AppendPoint(p.first, p.second);
    }
    curve->Close();
    return curve;
}

// A failed ASSERT_EQ leaves only this function: the test is marked failed, but its caller runs on.
void AddCurve(CurveStore& store, int32_t category, const CurvePoints& points) {
    ASSERT_EQ(store.AddCurve(MakeCurve(category, points)), 1);
}

// Working on a copy keeps the table out of the original's directory. The log is gathered in
// memory, and everything wanted from the converter is copied into the result before the converter
// goes out of scope.
ExampleConversion ConvertCopy(const std::string& original, const TempDir& dir,
                              const std::string& name, int32_t format) {
    const std::string source = dir.file(name);
    WriteFileBytes(source, ReadFileBytes(original));
    ExampleConversion c;
    TextStream log;
    log.OpenInMemory(TextStream::TEXT);
    Converter converter(source.c_str(), nullptr, format);
    c.result = converter.Convert(nullptr, log);
    c.log = log.TakeText();
    c.table = ReadFileBytes(converter.OutputPath());
    c.failure = converter.Failure().reason;
    c.svgProblem = converter.SvgProblem();
    return c;
}

ExampleConversion ConvertExampleCopy(const TempDir& dir, const std::string& name, int32_t format) {
    return ConvertCopy(ZELK_SOURCE_DIR "/examples/quartz-corundum.ps", dir, name, format);
}
