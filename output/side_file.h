// The files written beside a table from its conversion (the JSON record, the CIF): opened under
// a temporary name, and named only when whole, with the reason for the front end otherwise.
#pragma once

#include <cstdint>  // int32_t
#include <string>

#include "curves/curve_file.h"

class TextStream;

// Opens `out` to replace `path`; `what` names the file in a problem ("the record", "the CIF").
// 1 when open; 0 with the reason, the file's name and the system's words, in `problem`.
int OpenSideFile(TextStream& out, const char* path, const char* what, std::string& problem);
// Puts the written file under its name: 1, or 0 with the reason in `problem`.
int CommitSideFile(TextStream& out, const char* path, const char* what, std::string& problem);

// The header's name of the curve at `index` of a category holding `count`: its label, numbered
// from 1 when the category holds more than one ("REF2"), as the table names its column.
std::string ColumnName(const char* label, int32_t count, int32_t index);

// Calls `visit` (x, y) for each point of the curve in its order, the values as the table shows
// them; 0 when the curve cannot be read.
template <typename Visit>
int ForEachPoint(CurveFile& curve, Visit visit) {
    if (!curve.OpenFile(CurveFile::READ)) {
        return 0;
    }
    double x = 0, y = 0;
    for (int got; (got = curve.ReadPoint(x, y)) != CurveFile::END_OF_FILE;) {
        if (got == CurveFile::POINT_READ) {
            visit(x, y);
        } else if (got == CurveFile::NOT_OPEN) {
            break;
        }
    }
    curve.Close();
    return 1;
}
