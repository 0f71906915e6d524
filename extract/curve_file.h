// CurveFile: one extracted curve, kept point by point in a temporary file of its own.
#pragma once

#include <cstdint>  // int32_t

#include "support/rects.h"        // dRECT
#include "support/byte_reader.h"  // the read-back stream
#include "support/text_stream.h"  // the write stream

// The category of a curve: the plot element it was extracted from.
enum CurveCategoryId : int32_t {
    CAT_EXP = 0,
    CAT_THE = 1,
    CAT_DIF = 2,
    CAT_REF = 3,
    CAT_AUX = 4,
    CAT_PLOT = 5,
    CAT_ZLINE = 6,
    CAT_END = 7,
};

// The direction in which X runs along a curve, and along all curves of a file.
enum XDirection : int32_t {
    DIR_UNKNOWN = 0,     // no X step other than zero seen yet
    DIR_INCREASING = 1,  // every step zero or positive, at least one positive
    DIR_DECREASING = 2,  // every step zero or negative, at least one negative
    DIR_MIXED = 3,       // steps of both signs; final
};

// Stores l, r, b, t in that order; a null rectangle is a consistency failure.
void my_SetRect(dRECT* rect, const double l, const double r, const double b, const double t);

class CurveFile {
public:
    enum Mode { WRITE, READ };

    // ReadPoint results.
    static constexpr int POINT_READ = 13;
    static constexpr int END_OF_FILE = 0;  // also where a file cut short or damaged stops
    // A point appended with a value whose six-digit text reads back as no finite number ("nan",
    // "inf", "-inf"): it is passed over, the points after it stay.
    static constexpr int NO_POINT = 2;
    static constexpr int NOT_OPEN = 12;

    // Creates the (empty) temporary file at once under a new unique name; without a name the
    // curve can hold no points.
    explicit CurveFile(int32_t category);
    // Closes and deletes the temporary file.
    ~CurveFile();
    CurveFile(const CurveFile&) = delete;
    CurveFile& operator=(const CurveFile&) = delete;

    // WRITE empties the file and the bounds; READ starts at the first point. 1 when open. A
    // curve whose writing failed (a full disk) is refused for reading: it lacks points.
    int OpenFile(Mode mode);
    int IsOpen() const;
    int Close();
    // 1 when the point was written; 0 (nothing changes) when the file is not open for writing.
    // The bounds and the direction take the values as given; the file keeps each value as its
    // six-digit text reads back, which is what the table shows.
    int AppendPoint(double x, double y);
    // POINT_READ, END_OF_FILE, NO_POINT (that point is consumed) or NOT_OPEN. The values are
    // those the six-digit texts of the values appended read back as. Either may be overwritten
    // whatever the result.
    int ReadPoint(double& x, double& y);

    double Top() const { return bounds.t; }  // the sort key of the curve collection
    int32_t Direction() const { return direction; }
    int32_t Category() const { return category; }
    // 1 when the curve is kept (possibly in another category), 0 when it is to be discarded.
    int Reclassify(const dRECT& frame);

    const dRECT& Bounds() const { return bounds; }
    int32_t PointCount() const { return pointCount; }
    const char* TempName() const { return tempName; }  // null when no name could be made

    // The file is a run of records of one size, one per point appended, in the order appended
    // (laid out in curve_file.cpp): a kind byte, X and Y as their six-digit texts read back, and
    // a line feed.
    static constexpr int kValueBytes = 10;  // the 64 bits of a double, 7 to a byte
    static constexpr int kRecordSize = 1 + 2 * kValueBytes + 1;

private:
    // Records go to the writer this many at a time (some 4 KB per curve).
    static constexpr int kHeldRecords = 180;

    void HandOverHeld();
    int ReadDamaged();

    int32_t category;
    dRECT bounds;
    char* tempName;     // new[]'d by my_MakeTempFile
    TextStream writer;  // open only between OpenFile (WRITE) and Close
    // Records appended and not yet handed to the writer, and room for the terminating zero that
    // the writer's text needs.
    char held[kHeldRecords * kRecordSize + 1];
    int32_t heldBytes;
    ByteReader reader;    // open only between OpenFile (READ) and Close
    int32_t writeFailed;  // 1 when a write of the last writing was lost
    int32_t everWritten;  // 1 once the file was opened for writing: it may hold points
    int32_t pointCount;   // points appended since the last OpenFile
    int32_t direction;
    int32_t firstStepSign;  // sign of the first X step that was not zero; 0 until there is one
    double lastX;           // X from which the next step is measured; frozen once mixed
};
