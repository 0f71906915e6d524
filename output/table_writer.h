// The writer of a conversion's output table, reading the curves of its store.
#pragma once

#include <cstdint>  // int32_t
#include <string>

#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY

class HeldFile;
class CurveStore;
class CurveCursor;
class TextStream;

class TableWriter {
public:
    explicit TableWriter(const CurveStore& curves) : curves(curves) {}

    // 1 written; -1 mixed X directions; -2 output not opened, not completely written, or not
    // put in place; -3 a curve not read; -4 the user asked to abort while it was written. The
    // table takes its name only when whole; a failure deletes the name (an abort leaves it).
    int WriteTable(const char* outputPath, int32_t outputFormat);
    // The same, refusing with -2 an output path that names the source itself, so that a source
    // already called "*.txt" is never opened for writing. Given `held`, a whole table stays
    // under its temporary name, handed to `held` for the caller to put in place.
    int WriteTable(const char* outputPath, int32_t outputFormat, const char* sourcePath,
                   HeldFile* held = nullptr);
    // Why the last WriteTable gave -2, when more can be said than the log's line; else empty.
    const std::string& OutputProblem() const { return outputProblem; }
    // The header row of the format's layout; with FORMAT_CSV the clean names ("X", "EXP_X"),
    // separated by tabs that a CSV stream writes as commas. Returns the number of curves named.
    int WriteHeader(TextStream& stream, int32_t outputFormat);
    int32_t GetFileOrientation(CurveCursor* cursors);
    double NextRowX(int32_t orientation, CurveCursor* cursors);

private:
    // The header and the rows of an open table: 1, or the result of WriteTable that failed.
    int WriteBody(TextStream& out, int32_t outputFormat);

    const CurveStore& curves;
    std::string outputProblem;
};
