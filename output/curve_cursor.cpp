// The read cursor of one curve in the table writer, and the row its cells go to.
#include "output/curve_cursor.h"

#include "curves/curve_file.h"
#include "support/text_stream.h"

RowText::RowText(int32_t curves)
    // At most two numbers and two tabs a curve, and the row's X, each number with the room its
    // writing takes; then the line end and the terminating zero that the stream's text needs.
    : bytes((static_cast<std::size_t>(curves) * 2 + 1) * (kNumberTextSize + 1) + 2),
      end(bytes.data()) {}

void RowText::WriteTo(TextStream& stream) {
    *end = '\0';
    stream << bytes.data();
    end = bytes.data();
}

CurveCursor::CurveCursor()
    : curve(nullptr), atEnd(true), pending(false), pendingX(0.0), pendingY(0.0) {}

CurveCursor::~CurveCursor() {
    if (curve != nullptr) {
        curve->Close();
    }
}

int CurveCursor::OpenForRead() {
    if (curve == nullptr) {
        return 0;
    }
    if (curve->OpenFile(CurveFile::READ) == 0) {
        return 0;
    }
    atEnd = false;
    pending = false;
    return 1;
}

int32_t CurveCursor::Direction() const {
    return curve != nullptr ? curve->Direction() : DIR_UNKNOWN;
}

int CurveCursor::Fetch() {
    if (pending || atEnd || curve == nullptr) {
        return 0;
    }
    for (;;) {
        const int r = curve->ReadPoint(pendingX, pendingY);
        if (r == CurveFile::POINT_READ) {
            pending = true;
            return 1;
        }
        if (r != CurveFile::NO_POINT) {
            atEnd = true;  // the end of the file, or a file no longer open
            return 0;
        }
        // A point whose text held no number costs that point only: the curve's later points
        // and the rest of the table still come out.
    }
}

int CurveCursor::WritePair(RowText& row) {
    if (!pending) {
        row.Put('\t');
        return 0;
    }
    row.Put(pendingX);
    row.Put('\t');
    row.Put(pendingY);
    pending = false;
    return 1;
}

int CurveCursor::WriteY(double x, RowText& row) {
    if (!pending || pendingX != x) {
        return 0;
    }
    row.Put(pendingY);
    pending = false;
    return 1;
}
