// The curve collection of one conversion, and the writer of its output table.
#pragma once

#include <cstdint>  // int32_t
#include <string>

#include "extract/curve_file.h"    // CurveFile, the CAT_ ids
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY

class TextStream;

struct CurveCategoryEntry {
    int32_t id;
    char label[20];
};
// Column order of the output table; ends at the entry with id CAT_END.
extern const CurveCategoryEntry CurveCategory[];

class HeldFile;
class OUTPort;

class IFileCamp {
public:
    explicit IFileCamp(const CurveCategoryEntry* table);
    ~IFileCamp();
    IFileCamp(const IFileCamp&) = delete;
    IFileCamp& operator=(const IFileCamp&) = delete;

    int AddCurve(CurveFile* curve);
    // Takes `curve` in place of the curve at that index of its category, which is deleted. The
    // place stays, whatever the new curve's Top, so that its column keeps its name and order.
    // 0, nothing changed, when there is no such curve.
    int ReplaceCurve(int32_t category, int32_t index, CurveFile* curve);
    int CurveCount(int32_t category) const;
    int32_t Total() const { return total; }
    int FindSlot(int32_t category, const CurveFile* curve, int& found) const;
    // The curve at an index of a category, in ascending Top; null outside the held ones.
    CurveFile* CurveAt(int32_t category, int32_t index) const;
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
    int32_t GetFileOrientation(OUTPort* cursors);
    double NextRowX(int32_t orientation, OUTPort* cursors);

private:
    // The header and the rows of an open table: 1, or the result of WriteTable that failed.
    int WriteBody(TextStream& out, int32_t outputFormat);

    const CurveCategoryEntry* table;
    int32_t total;
    int32_t categoryCount;
    CurveFile*** curves;  // per category, sorted by ascending Top; grown in steps of 5
    int32_t* counts;
    std::string outputProblem;
};
