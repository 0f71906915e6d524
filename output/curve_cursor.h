// CurveCursor: a read cursor over one curve, feeding the output table one point at a time.
#pragma once

#include <cstdint>  // int32_t
#include <vector>

#include "support/number_text.h"  // FormatReal, kNumberTextSize

class CurveFile;
class TextStream;

// One row of the table, put together cell by cell and handed to the stream in one write.
class RowText {
public:
    explicit RowText(int32_t curves);  // room for a row of that many curves in either layout
    void Put(char c) { *end++ = c; }
    // As the stream writes a double.
    void Put(double value) { end += FormatReal(value, end); }
    // Writes the row to the stream and starts the next one.
    void WriteTo(TextStream& stream);

private:
    std::vector<char> bytes;
    char* end;
};

// Owns nothing: releasing a cursor only closes its curve's file.
class CurveCursor {
public:
    CurveCursor();
    ~CurveCursor();
    CurveCursor(const CurveCursor&) = delete;
    CurveCursor& operator=(const CurveCursor&) = delete;

    void SetCurve(CurveFile* c) { curve = c; }
    // Reopens the curve's file for reading from its first point; 0 when that fails.
    int OpenForRead();
    int32_t Direction() const;
    bool HasPending() const { return pending; }
    double PendingX() const { return pendingX; }
    // Reads the next point into the pending slot: 1 when one is now pending, 0 when a point was
    // already pending or the curve is exhausted. Records that hold no point are passed over.
    int Fetch();
    // An X-Y-X-Y cell pair: "x\ty" of the pending point (1), or a lone "\t" (0).
    int WritePair(RowText& row);
    // An X-Y-Y-Y cell: the pending Y when the pending X equals x exactly (1), else nothing (0).
    int WriteY(double x, RowText& row);

private:
    CurveFile* curve;
    bool atEnd;
    bool pending;
    double pendingX;
    double pendingY;
};
