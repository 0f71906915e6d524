// CurveFile: one extracted curve, kept point by point in memory while it is small, else in a
// temporary file of its own.
#pragma once

#include <cstdint>  // int32_t

#include "support/byte_reader.h"  // the read-back stream
#include "support/rects.h"        // DataRect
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

// The sign of an X step: 1 when v > 0, 0 when v is zero of either sign, -1 otherwise (a NaN
// gives -1).
int Sign(double v);

// Stores l, r, b, t in that order; a null rectangle is a consistency failure.
void my_SetRect(DataRect* rect, const double l, const double r, const double b, const double t);

// The bytes of records that the curves of one conversion keep in memory together. Being the
// conversion's own, what its curves do never depends on other conversions running at once.
class CurveMemory {
public:
    static constexpr int32_t kLimit = 1 << 20;

    CurveMemory() : held(0) {}
    // Whether `bytes` more fit under the limit; they are then counted as held.
    bool Take(int32_t bytes);
    void Give(int32_t bytes) { held -= bytes; }
    int32_t Held() const { return held; }

private:
    int32_t held;
};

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
    // Keeps the records in memory, counted in `memory` (which must outlive the curve), up to
    // kMemoryBytes of them and while `memory` has room; the next record then makes the
    // temporary file, which takes the records held so far and those after them. A curve whose
    // file cannot be made or written loses its points, as a full disk takes them.
    CurveFile(int32_t category, CurveMemory* memory);
    // Closes and deletes the temporary file, if one was made, and gives the memory back.
    ~CurveFile();
    CurveFile(const CurveFile&) = delete;
    CurveFile& operator=(const CurveFile&) = delete;

    // WRITE empties the curve and the bounds; READ starts at the first point. 1 when open. A
    // curve whose writing failed (no file could be made, a full disk) is refused for reading:
    // it lacks points.
    int OpenFile(Mode mode);
    bool IsOpen() const;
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
    // Whether the curve is kept (possibly in another category) or to be discarded.
    // `frame` is the frame in data units, or a rectangle of its height as wide as what the
    // curve's width is measured against.
    bool Reclassify(const DataRect& frame);
    // Whether a drawn curve `width` wide is wide enough for a data curve against `reference`
    // (both in data units): Reclassify's width rule.
    static bool WideEnough(double width, double reference);
    // Files a kept drawn curve as a calculated (CAT_THE) or a difference curve (CAT_DIF), where
    // the curve pass judges it by the plot's zero line.
    void FileUnder(int32_t drawnCategory) { category = drawnCategory; }

    const DataRect& Bounds() const { return bounds; }
    int32_t PointCount() const { return pointCount; }
    // Null while the records are in memory, or when no file could be made.
    const char* TempName() const { return tempName; }

    // The records, in memory or in the file, are a run of one size, one per point appended, in
    // the order appended (laid out in curve_file.cpp): a kind byte, X and Y as their six-digit
    // texts read back, and a line feed.
    static constexpr int kValueBytes = 10;  // the 64 bits of a double, 7 to a byte
    static constexpr int kRecordSize = 1 + 2 * kValueBytes + 1;
    // The most bytes of records one curve keeps in memory.
    static constexpr int32_t kMemoryBytes = 64 * 1024;

private:
    // Records go to the writer this many at a time (some 4 KB per curve).
    static constexpr int kHeldRecords = 180;

    // Where the next record goes: kept in memory, or held for the writer (after moving to the
    // file, when memory has no room for it).
    char* RoomForRecord();
    void MoveToFile();
    void ForgetKept();
    void HandOverHeld();
    int ReadDamaged();

    int32_t category;
    DataRect bounds;
    char* tempName;     // new[]'d by my_MakeTempFile
    TextStream writer;  // open only between OpenFile (WRITE) and Close
    // Records appended and not yet handed to the writer, and room for the terminating zero that
    // the writer's text needs.
    char held[kHeldRecords * kRecordSize + 1];
    int32_t heldBytes;
    ByteReader reader;    // open only between OpenFile (READ) and Close
    CurveMemory* memory;  // null for a curve that has a file from the start
    // The records in memory (my_realloc'd, with room for a terminating zero), and while they
    // are read, the offset of the next one.
    char* kept;
    int32_t keptBytes;
    int32_t keptRoom;
    int32_t keptRead;
    bool inMemory;       // while the records of the last writing are all in kept
    bool writing;        // between OpenFile (WRITE) and Close
    bool readingKept;    // between OpenFile (READ) of a curve in memory and Close
    bool writeFailed;    // a write of the last writing was lost
    bool everWritten;    // the file was opened for writing once: it may hold points
    int32_t pointCount;  // points appended since the last OpenFile
    int32_t direction;
    int32_t firstStepSign;  // sign of the first X step that was not zero; 0 until there is one
    double lastX;           // X from which the next step is measured; frozen once mixed
};
