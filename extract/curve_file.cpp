// The temporary file of one curve: its points, bounds and X direction, written and read back.
#include "extract/curve_file.h"

#include <charconv>      // from_chars: a conversion that cannot see the locale
#include <cmath>         // isfinite, copysign, HUGE_VAL
#include <system_error>  // errc

#include "output/file_camp.h"    // CAT_ ids
#include "recognise/geometry.h"  // Sign
#include "scan/record.h"         // TrimBlanks
#include "support/files.h"       // my_MakeTempFile, my_DeleteFile
#include "support/messages.h"    // my_ConsistencyFailure

namespace {

// One line read back: at most 79 bytes of text and the terminator.
constexpr int kLineSize = 80;

// A curve whose lowest point lies more than this share of the frame's height below Y = 0 is a
// difference-type curve.
constexpr double kBelowZeroShare = 0.005;
// A drawn curve narrower than this share of the frame's width is not a data curve.
constexpr double kMinWidthShare = 0.75;

int IsDigit(char c) {
    return c >= '0' && c <= '9' ? 1 : 0;
}

int IsSeparator(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 ? 1 : 0;
}

// The power of ten just above the leading digit of a mantissa with exponent: positive for a
// value of 1 or more, far negative for a tiny one. Tells an overflow from an underflow when the
// conversion is out of range, where the two lie hundreds of powers of ten apart.
long Magnitude(const char* p, const char* end, long exponent) {
    while (p < end && *p == '0') {
        ++p;
    }
    long integerDigits = 0;
    while (p < end && *p != '.') {
        ++integerDigits;
        ++p;
    }
    if (integerDigits > 0) {
        return integerDigits + exponent;
    }
    long zeros = 0;
    for (++p; p < end && *p == '0'; ++p) {
        ++zeros;
    }
    return exponent - zeros;
}

// Converts the longest prefix of text that reads as a decimal real: an optional sign, digits
// with at most one decimal point and at least one digit, then an optional exponent ("e" or "E",
// an optional sign, digits). Returns the number of characters converted, 0 when none. A value
// too large for a double becomes an infinity of its sign, one too small a zero of its sign,
// as the C library's conversion does, but without looking at the locale.
int ScanReal(const char* text, double& out) {
    const char* p = text;
    const int negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    const char* mantissa = p;
    int digits = 0;
    int point = 0;
    while (IsDigit(*p) || (*p == '.' && !point)) {
        if (*p == '.') {
            point = 1;
        } else {
            ++digits;
        }
        ++p;
    }
    if (digits == 0) {
        return 0;
    }
    const char* mantissaEnd = p;
    const char* end = p;
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        const int expNegative = *q == '-';
        if (*q == '+' || *q == '-') {
            ++q;
        }
        if (IsDigit(*q)) {
            while (IsDigit(*q)) {
                if (exponent < 1000000) {  // saturate: far past any double's range
                    exponent = exponent * 10 + (*q - '0');
                }
                ++q;
            }
            end = q;
            exponent = expNegative ? -exponent : exponent;
        }
    }
    // from_chars takes a "-" but no "+".
    const char* first = *text == '+' ? text + 1 : text;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(first, end, value);
    if (r.ec == std::errc::result_out_of_range) {
        value = Magnitude(mantissa, mantissaEnd, exponent) > 0 ? HUGE_VAL : 0.0;
        value = negative ? -value : value;
    }
    out = value;
    return static_cast<int>(end - text);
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
        return writer.Open(tempName, TextStream::BINARY) ? 1 : 0;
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
    writer << x << "\t" << y << "\n";
    return 1;
}

int CurveFile::ReadPoint(double& x, double& y) {
    if (!reader.IsOpen()) {
        return NOT_OPEN;
    }
    char line[kLineSize];
    do {
        if (reader.AtEnd()) {
            return END_OF_FILE;
        }
        reader.ReadLine(line, kLineSize);
    } while (TrimBlanks(line) == 0);

    const char* p = line;
    int used = ScanReal(p, x);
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
    used = ScanReal(p, y);
    if (used == 0 || !std::isfinite(y)) {
        return BAD_LINE;
    }
    return p[used] == 0 ? POINT_READ : BAD_LINE;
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
