// The writer of a conversion's output table, reading the curves of its store.
#pragma once

#include <cstdint>  // int32_t
#include <string>

#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY

class HeldFile;
class CurveStore;
class CurveCursor;
class TextStream;

// What WriteTable came to. The table takes its name only when whole; a failure deletes the
// name (an abort leaves it as it was).
enum class TableResult {
    TABLE_WRITTEN,
    TABLE_MIXED_DIRECTIONS,  // the curves' X run both ways, which no row order can follow
    TABLE_OUTPUT_FAILED,     // the table not opened, not completely written, or not put in place
    TABLE_CURVE_UNREAD,      // a curve's points could not be read back
    TABLE_ABORTED,           // the user asked to abort while it was written
};

// Why a whole table did not take its name, just after its my_CommitReplace failed, with the
// system's words.
std::string TablePlacingProblem();

class TableWriter {
public:
    explicit TableWriter(const CurveStore& curves) : curves(curves) {}

    // Writes the table of the store's curves under `outputPath`.
    TableResult WriteTable(const char* outputPath, int32_t outputFormat);
    // The same, refusing (TABLE_OUTPUT_FAILED) an output path that names the source itself, so
    // that a source already called "*.txt" is never opened for writing. Given `held`, a whole
    // table stays under its temporary name, handed to `held` for the caller to put in place.
    TableResult WriteTable(const char* outputPath, int32_t outputFormat, const char* sourcePath,
                           HeldFile* held = nullptr);
    // Why the last WriteTable gave TABLE_OUTPUT_FAILED, when more can be said than the log's
    // line; else empty.
    const std::string& OutputProblem() const { return outputProblem; }
    // The header row of the format's layout; with FORMAT_CSV the clean names ("X", "EXP_X"),
    // separated by tabs that a CSV stream writes as commas. Returns the number of curves named.
    int WriteHeader(TextStream& stream, int32_t outputFormat);
    int32_t GetFileOrientation(CurveCursor* cursors);
    double NextRowX(int32_t orientation, CurveCursor* cursors);

private:
    // The header and the rows of an open table: TABLE_WRITTEN, or why they were not written.
    TableResult WriteBody(TextStream& out, int32_t outputFormat);

    const CurveStore& curves;
    std::string outputProblem;
};
