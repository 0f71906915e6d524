// The temporary file of one curve: its points, bounds and X direction, written and read back.
#include "extract/curve_file.h"

#include <cmath>  // isfinite

#include "recognise/geometry.h"   // Sign
#include "scan/number_scan.h"     // ScanReal
#include "support/text.h"         // TrimBlanks
#include "support/files.h"        // my_MakeTempFile, my_DeleteFile
#include "support/messages.h"     // my_ConsistencyFailure
#include "support/number_text.h"  // FormatReal, as the write stream writes a double

namespace {

// One line read back: at most 79 bytes of text and the terminator.
constexpr int kLineSize = 80;

// A curve whose lowest point lies more than this share of the frame's height below Y = 0 is a
// difference-type curve.
constexpr double kBelowZeroShare = 0.005;
// A drawn curve narrower than this share of the frame's width is not a data curve.
constexpr double kMinWidthShare = 0.75;

int IsSeparator(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 ? 1 : 0;
}

}  // namespace

void my_SetRect(dRECT* rect, const double l, const double r, const double b, const double t) {
    if (rect == nullptr) {
        my_ConsistencyFailure(
            "Error in void my_SetRect( dRECT * rect, const double l, const double r, const "
            "double b, const double t )\n");
    }
    rect->l = l;
    rect->r = r;
    rect->b = b;
    rect->t = t;
}

CurveFile::CurveFile(int32_t cat)
    : category(cat),
      bounds{1.0, -1.0, 1.0, -1.0},
      tempName(my_MakeTempFile()),
      writeFailed(0),
      everWritten(0),
      pointCount(0),
      direction(DIR_UNKNOWN),
      firstStepSign(0),
      lastX(0.0) {}

CurveFile::~CurveFile() {
    Close();
    if (tempName != nullptr) {
        my_DeleteFile(tempName);  // a failure leaves a stray file; nothing else depends on it
        delete[] tempName;
    }
}

int CurveFile::OpenFile(Mode mode) {
    if (tempName == nullptr) {
        return 0;
    }
    Close();
    pointCount = 0;
    if (mode == WRITE) {
        my_SetRect(&bounds, 1.0, -1.0, 1.0, -1.0);
        writeFailed = 0;
        // The file is still as my_MakeTempFile made it until its first writing: empty.
        const int opened = everWritten ? writer.Open(tempName, TextStream::BINARY)
                                       : writer.OpenCreated(tempName, TextStream::BINARY);
        everWritten = 1;
        return opened ? 1 : 0;
    }
    if (writeFailed) {
        return 0;
    }
    return reader.Open(tempName) ? 1 : 0;
}

int CurveFile::IsOpen() const {
    return writer.IsOpen() || reader.IsOpen() ? 1 : 0;
}

int CurveFile::Close() {
    if (writer.IsOpen()) {
        writer.Close();
        writeFailed = writer.Failed();
    }
    reader.Close();
    return 1;
}

int CurveFile::AppendPoint(double x, double y) {
    if (!writer.IsOpen()) {
        return 0;
    }
    if (pointCount == 0) {
        my_SetRect(&bounds, x, x, y, y);
        lastX = x;
        firstStepSign = 0;
    } else {
        if (direction != DIR_MIXED) {
            // Every step is compared with the first step that was not zero.
            const int s = Sign(x - lastX);
            if (firstStepSign == 0) {
                firstStepSign = s;
                if (s == 1) {
                    direction = DIR_INCREASING;
                } else if (s == -1) {
                    direction = DIR_DECREASING;
                }
            } else if (s * firstStepSign < 0) {
                direction = DIR_MIXED;
            }
            lastX = x;
        }
        my_SetRect(&bounds, x < bounds.l ? x : bounds.l, x > bounds.r ? x : bounds.r,
                   y < bounds.b ? y : bounds.b, y > bounds.t ? y : bounds.t);
    }
    ++pointCount;
    // The line is put together here and written at once: one write per point instead of four.
    char line[2 * kNumberTextSize + 2];
    int n = FormatReal(x, line);
    line[n++] = '\t';
    n += FormatReal(y, line + n);
    line[n++] = '\n';
    line[n] = '\0';
    writer << line;
    return 1;
}

int CurveFile::ReadPoint(double& x, double& y) {
    if (!reader.IsOpen()) {
        return NOT_OPEN;
    }
    char line[kLineSize];
    int32_t length = 0;
    do {
        if (reader.AtEnd()) {
            return END_OF_FILE;
        }
        reader.ReadLine(line, kLineSize);
        length = TrimBlanks(line);
    } while (length == 0);

    const char* const end = line + length;  // the terminator TrimBlanks wrote
    const char* p = line;
    int used = ScanReal(p, end, true, x);
    if (used == 0 || !std::isfinite(x)) {
        return BAD_LINE;
    }
    p += used;
    if (!IsSeparator(*p)) {
        return BAD_LINE;  // the two numbers must be separated
    }
    while (IsSeparator(*p)) {
        ++p;
    }
    used = ScanReal(p, end, true, y);
    if (used == 0 || !std::isfinite(y)) {
        return BAD_LINE;
    }
    return p + used == end ? POINT_READ : BAD_LINE;
}

int CurveFile::Reclassify(const dRECT& frame) {
    const double height = frame.t - frame.b;
    const double width = frame.r - frame.l;
    if (category == CAT_EXP) {
        if (bounds.b < -kBelowZeroShare * height) {
            category = CAT_PLOT;
        }
    } else if (category == CAT_THE) {
        if ((bounds.r - bounds.l) / width < kMinWidthShare) {
            return 0;
        }
        if (bounds.b < -kBelowZeroShare * height) {
            category = CAT_DIF;
        }
    }
    return 1;
}
