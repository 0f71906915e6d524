// Curves and conversions made for one test: a written curve file, a collection filled with
// them, the text and bits of a value, and a conversion of a copy of an example with its own log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CurveFile;
class CurveMemory;
class CurveStore;
class TempDir;

using CurvePoints = std::vector<std::pair<double, double>>;

// A value as the table writes it (six significant digits), and the bits of a double: what a
// curve gives back is compared by both.
std::string Text(double value);
uint64_t Bits(double value);

// A new curve of the category with a file from the start, or, with `memory`, one that keeps its
// points there while they fit.
CurveFile* NewCurve(int32_t category, CurveMemory* memory = nullptr);
// Such a curve holding the points, closed after the writing.
CurveFile* MakeCurve(int32_t category, const CurvePoints& points, CurveMemory* memory = nullptr);
// The same curve, taken by the collection (a failure to make or take it fails the test).
void AddCurve(CurveStore& store, int32_t category, const CurvePoints& points);

// What the conversion of a copy of an example came to.
struct ExampleConversion {
    int result = -99;
    std::string log;  // its log block, CR LF line ends
    std::string table;
    std::string failure;
    std::string svgProblem;
};
// Converts a copy of the plot at `original` named `name` in `dir`, the table beside it.
ExampleConversion ConvertCopy(const std::string& original, const TempDir& dir,
                              const std::string& name, int32_t format);
// Converts a copy of examples/quartz-corundum.ps (two phases) named `name` in `dir`.
ExampleConversion ConvertExampleCopy(const TempDir& dir, const std::string& name, int32_t format);
