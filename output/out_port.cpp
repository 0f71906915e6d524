// The read cursor of one curve in the table writer.
#include "output/out_port.h"

#include "extract/curve_file.h"
#include "support/text_stream.h"

OUTPort::OUTPort()
    : curve(nullptr), stream(nullptr), atEnd(1), pending(0), pendingX(0.0), pendingY(0.0) {}

OUTPort::~OUTPort() {
    if (curve != nullptr) {
        curve->Close();
    }
}

int OUTPort::OpenForRead() {
    if (curve == nullptr) {
        return 0;
    }
    if (curve->OpenFile(CurveFile::READ) == 0) {
        return 0;
    }
    atEnd = 0;
    pending = 0;
    return 1;
}

int32_t OUTPort::Direction() const {
    return curve != nullptr ? curve->Direction() : DIR_UNKNOWN;
}

int OUTPort::Fetch() {
    if (pending || atEnd || curve == nullptr) {
        return 0;
    }
    for (;;) {
        const int r = curve->ReadPoint(pendingX, pendingY);
        if (r == CurveFile::POINT_READ) {
            pending = 1;
            return 1;
        }
        if (r != CurveFile::BAD_LINE) {
            atEnd = 1;  // the end of the file, or a file no longer open
            return 0;
        }
        // A line that holds no point costs that line only: the curve's later points and the
        // rest of the table still come out.
    }
}

int OUTPort::WritePair() {
    if (!pending) {
        *stream << "\t";
        return 0;
    }
    *stream << pendingX << "\t" << pendingY;
    pending = 0;
    return 1;
}

int OUTPort::WriteY(double x) {
    if (!pending || pendingX != x) {
        return 0;
    }
    *stream << pendingY;
    pending = 0;
    return 1;
}
