// The output table: every curve read back through its cursor and merged row by row.
#include "output/table_writer.h"

#include <cerrno>   // errno, EWOULDBLOCK, EIO
#include <cstring>  // strerror
#include <string>
#include <vector>

#include "curves/curve_store.h"
#include "output/curve_cursor.h"
#include "support/abort_flag.h"  // AbortRequested
#include "support/files.h"       // my_DeleteFile, my_ReplaceFailureText
#include "support/held_file.h"
#include "support/messages.h"  // my_ConsistencyFailure
#include "support/paths.h"     // SamePath
#include "support/test_points.h"
#include "support/text_stream.h"

namespace {

// A curve's label: its category's, numbered from 1 when the category holds more than one.
void WriteLabel(TextStream& stream, const char* label, int32_t count, int32_t index) {
    stream << label;
    if (count > 1) {
        stream << static_cast<int32_t>(index + 1);
    }
}

// How often a long table looks whether the user has asked to abort.
constexpr int32_t kRowsPerAbortCheck = 4096;

}  // namespace

int TableWriter::WriteHeader(TextStream& stream, int32_t outputFormat) {
    const bool xyxy = LayoutOf(outputFormat) == FORMAT_XYXY;
    const bool csv = (outputFormat & FORMAT_CSV) != 0;
    int named = 0;
    for (const CurveCategoryEntry* e = curves.Categories(); e->id != CAT_END; ++e) {
        const int32_t n = curves.CurveCount(e->id);
        for (int32_t i = 0; i < n; ++i) {
            if (csv) {
                // Clean names, "EXP_X\tEXP" or "X\tEXP": no blank, nothing after the last.
                stream << (named == 0 ? (xyxy ? "" : "X\t") : "\t");
                if (xyxy) {
                    WriteLabel(stream, e->label, n, i);
                    stream << "_X\t";
                }
            } else if (xyxy) {
                stream << (named == 0 ? "" : " \t") << "(X)  \t";
            } else {
                stream << (named == 0 ? "(X) \t" : " \t");
            }
            WriteLabel(stream, e->label, n, i);
            ++named;
        }
    }
    if (named == 0 && !xyxy) {
        stream << (csv ? "X" : "(X)");
    }
    stream << "\n";
    return named;
}

std::string TablePlacingProblem() {
    return "the table could not be put in place: " + my_ReplaceFailureText();
}

TableResult TableWriter::WriteTable(const char* outputPath, int32_t outputFormat) {
    return WriteTable(outputPath, outputFormat, nullptr);
}

TableResult TableWriter::WriteTable(const char* outputPath, int32_t outputFormat,
                                    const char* sourcePath, HeldFile* held) {
    outputProblem.clear();
    if (outputPath == nullptr || (sourcePath != nullptr && SamePath(outputPath, sourcePath))) {
        return TableResult::TABLE_OUTPUT_FAILED;
    }
    // The table is written under a temporary name and takes its own only when whole, so that no
    // ending leaves a partial table that could pass for the result, and an earlier table of
    // the same name stays until the new one replaces it.
    TextStream out;
    const TextStream::Translation translation =
        (outputFormat & FORMAT_CSV) != 0 ? TextStream::CSV : TextStream::TEXT;
    if (!out.OpenReplacing(outputPath, translation)) {
        outputProblem = errno == EWOULDBLOCK ? "the table is being written by another batch"
                                             : "cannot create " + std::string(outputPath) + ": " +
                                                   my_ReplaceFailureText();
        return TableResult::TABLE_OUTPUT_FAILED;
    }
    if (sourcePath != nullptr) {
        my_TestPoint(TEST_POINT_TABLE, sourcePath);
    }
    TableResult result = WriteBody(out, outputFormat);
    if (result == TableResult::TABLE_WRITTEN) {
        HeldFile own;
        if (out.Seal(held != nullptr ? *held : own) != 1) {
            result = TableResult::TABLE_OUTPUT_FAILED;  // a full disk cut the table short
            const int error = out.FailureErrno() != 0 ? out.FailureErrno() : EIO;
            outputProblem = "cannot write " + std::string(outputPath) + ": " + std::strerror(error);
        } else if (held == nullptr && own.Commit() != 1) {
            result = TableResult::TABLE_OUTPUT_FAILED;  // the rename was refused
            outputProblem = TablePlacingProblem();
        }
    }
    out.Close();  // deletes an uncommitted temporary file and lets the name go
    // A failed table leaves no table of that name behind, not even an earlier one, which could
    // pass for the result; an abort leaves the name as it was.
    if (result != TableResult::TABLE_WRITTEN && result != TableResult::TABLE_ABORTED) {
        my_DeleteFile(outputPath);
    }
    return result;
}

TableResult TableWriter::WriteBody(TextStream& out, int32_t outputFormat) {
    WriteHeader(out, outputFormat);
    std::vector<CurveCursor> cursors(static_cast<std::size_t>(curves.Total()));
    int32_t k = 0;
    for (const CurveCategoryEntry* e = curves.Categories(); e->id != CAT_END; ++e) {
        for (int32_t i = 0; i < curves.CurveCount(e->id); ++i, ++k) {
            cursors[k].SetCurve(curves.CurveAt(e->id, i));
            if (!cursors[k].OpenForRead()) {
                return TableResult::TABLE_CURVE_UNREAD;
            }
        }
    }
    const int32_t orientation = GetFileOrientation(cursors.data());
    if (orientation == DIR_MIXED) {
        return TableResult::TABLE_MIXED_DIRECTIONS;
    }
    const bool csv = (outputFormat & FORMAT_CSV) != 0;
    RowText text(curves.Total());
    for (int32_t row = 1;; ++row) {
        if (row % kRowsPerAbortCheck == 0 && AbortRequested()) {
            return TableResult::TABLE_ABORTED;
        }
        int pendingCount = 0;
        for (CurveCursor& cursor : cursors) {
            cursor.Fetch();
            pendingCount += cursor.HasPending();
        }
        if (pendingCount == 0) {
            return TableResult::TABLE_WRITTEN;
        }
        if (LayoutOf(outputFormat) == FORMAT_XYXY) {
            // A tab-separated row ends in an empty cell; a comma-separated one does not.
            const CurveCursor* last = csv ? &cursors.back() : nullptr;
            for (CurveCursor& cursor : cursors) {
                cursor.WritePair(text);
                if (&cursor != last) {
                    text.Put('\t');
                }
            }
        } else {
            const double x = NextRowX(orientation, cursors.data());
            text.Put(x);
            for (CurveCursor& cursor : cursors) {
                text.Put('\t');
                cursor.WriteY(x, text);
            }
        }
        text.Put('\n');
        text.WriteTo(out);
    }
}

int32_t TableWriter::GetFileOrientation(CurveCursor* cursors) {
    int32_t result = DIR_UNKNOWN;
    for (int32_t k = 0; k < curves.Total(); ++k) {
        const int32_t d = cursors[k].Direction();
        if (k == 0) {
            result = d;
        }
        switch (d) {
            case DIR_UNKNOWN:
                break;
            case DIR_INCREASING:
                if (result == DIR_DECREASING) {
                    return DIR_MIXED;
                }
                result = DIR_INCREASING;
                break;
            case DIR_DECREASING:
                if (result == DIR_INCREASING) {
                    return DIR_MIXED;
                }
                result = DIR_DECREASING;
                break;
            case DIR_MIXED:
                return DIR_MIXED;
            default:
                my_ConsistencyFailure("Error in IFileCamp::GetFileOrientation( OUTPort * oP )\n");
        }
    }
    return result;
}

double TableWriter::NextRowX(int32_t orientation, CurveCursor* cursors) {
    int have = 0;
    double candidate = 0.0;
    for (int32_t k = 0; k < curves.Total(); ++k) {
        if (!cursors[k].HasPending()) {
            continue;
        }
        const double x = cursors[k].PendingX();
        if (!have) {
            candidate = x;
            have = 1;
        } else if (orientation == DIR_DECREASING ? x > candidate : x < candidate) {
            candidate = x;
        }
    }
    return candidate;
}
