// Calibration tables: the tick labels of each axis, and the straight-line map they give.
#include "calibrate/calibration.h"

#include <algorithm>         // max
#include <cmath>             // fabs, frexp, isfinite, ldexp
#include <cstring>           // memmove
#include <initializer_list>  // the values LargestExponent compares

#include "support/heap.h"             // my_GrowForOne, my_free
#include "support/sorted_position.h"  // SortedPosition

namespace {

// Turns tick labels into a linear map per axis. Points are inserted in order of value, and once a
// table holds two, its lowest and highest values fix the line used in both directions. Points
// between them do not bend it. Points must therefore be added before mapping, and a later point
// beyond either end changes the results.
constexpr int32_t kGrowth = 20;  // pointers added to the array at a time

// The straight line through (fromA, toA) and (fromB, toB) at `from`, anchored at the end that
// lies farther from it (at A when both are equally far).
double Line(double fromA, double toA, double fromB, double toB, double from) {
    if (std::fabs(fromB - from) > std::fabs(fromA - from)) {
        return toB + (toA - toB) * (fromB - from) / (fromB - fromA);
    }
    return toA + (toB - toA) * (fromA - from) / (fromA - fromB);
}

// The binary exponent of the largest magnitude among the values; 0 when all are zero.
int LargestExponent(std::initializer_list<double> values) {
    double largest = 0.0;
    for (const double v : values) {
        largest = std::max(largest, std::fabs(v));
    }
    int exponent = 0;
    std::frexp(largest, &exponent);
    return exponent;
}

// Line, also where its differences and products pass the largest double while its value does
// not (labels near 1e305 over thousands of device units). The line is then drawn again through
// its points scaled by powers of two, which keeps every bit of every step that neither
// overflows nor underflows, and its value scaled back: infinite only when the value itself lies
// beyond a double. A line that overflows nowhere keeps its own result, so ordinary plots keep
// every bit of their tables. An infinite denominator is the one overflow that can still give a
// finite result (a finite numerator over it gives 0).
double Interpolate(double fromA, double toA, double fromB, double toB, double from) {
    const double direct = Line(fromA, toA, fromB, toB, from);
    if (std::isfinite(direct) && std::isfinite(fromB - fromA)) {
        return direct;
    }
    if (!std::isfinite(fromA) || !std::isfinite(toA) || !std::isfinite(fromB) ||
        !std::isfinite(toB) || !std::isfinite(from)) {
        return direct;
    }
    const int fromShift = LargestExponent({fromA, fromB, from});
    const int toShift = LargestExponent({toA, toB});
    const double scaled = Line(std::ldexp(fromA, -fromShift), std::ldexp(toA, -toShift),
                               std::ldexp(fromB, -fromShift), std::ldexp(toB, -toShift),
                               std::ldexp(from, -fromShift));
    return std::ldexp(scaled, toShift);
}

}  // namespace

CalibrationTable::CalibrationTable() : valid(false), count(0), points(nullptr) {}

CalibrationTable::~CalibrationTable() {
    // The table owns each point, allocated with new, while the array itself is released with
    // my_free.
    for (int32_t i = 0; i < count; ++i) {
        delete points[i];
    }
    my_free(points);
}

int32_t CalibrationTable::FindValue(double v, int& found) const {
    return SortedPosition(
        count, v, [this](int32_t i) { return points[i]->value; }, found);
}

int CalibrationTable::AddPoint(double value, double device) {
    int found = 0;
    const int32_t at = FindValue(value, found);
    if (found) {
        return 0;
    }
    my_GrowForOne(points, count, kGrowth);
    std::memmove(points + at + 1, points + at,
                 static_cast<std::size_t>(count - at) * sizeof(CalibrationPoint*));
    points[at] = new CalibrationPoint{value, device};
    ++count;
    if (count >= 2) {
        valid = true;
    }
    return 1;
}

int CalibrationTable::ValueAt(double device, double& value) const {
    if (!valid) {
        return 0;
    }
    // First and last go by value, so device coordinates may fall as values rise.
    const CalibrationPoint& first = *points[0];
    const CalibrationPoint& last = *points[count - 1];
    value = Interpolate(first.device, first.value, last.device, last.value, device);
    return 1;
}

int CalibrationTable::DeviceAt(double value, double& device) const {
    if (!valid) {
        return 0;
    }
    const CalibrationPoint& first = *points[0];
    const CalibrationPoint& last = *points[count - 1];
    device = Interpolate(first.value, first.device, last.value, last.device, value);
    return 1;
}

const CalibrationPoint* CalibrationTable::PointAt(int32_t index) const {
    if (index < 0 || index >= count) {
        return nullptr;
    }
    return points[index];
}

bool CalibrationTable::HasLine() const {
    if (!valid) {
        return false;
    }
    const CalibrationPoint& first = *points[0];
    const CalibrationPoint& last = *points[count - 1];
    return std::isfinite(last.value - first.value) && first.device != last.device;
}

bool CalibrationTable::MapsFinitely(double low, double high) const {
    double lowValue = 0.0, highValue = 0.0;
    if (!HasLine() || !ValueAt(low, lowValue) || !ValueAt(high, highValue)) {
        return false;
    }
    return std::isfinite(highValue - lowValue);
}

bool CalibrationTable::FitsItsLine(double share) const {
    if (!HasLine()) {
        return false;
    }
    const double allowed = share * (points[count - 1]->value - points[0]->value);
    for (int32_t i = 0; i < count; ++i) {
        double onLine = 0.0;
        ValueAt(points[i]->device, onLine);
        // Written so that a NaN, which no comparison holds, does not fit.
        if (!(std::fabs(onLine - points[i]->value) <= allowed)) {
            return false;
        }
    }
    return true;
}

int AxisCalibration::AddX(double value, double device) {
    if (!xTable.AddPoint(value, device)) {
        return 0;
    }
    valid = xTable.IsValid() && yTable.IsValid();
    return 1;
}

int AxisCalibration::AddY(double value, double device) {
    if (!yTable.AddPoint(value, device)) {
        return 0;
    }
    valid = xTable.IsValid() && yTable.IsValid();
    return 1;
}

double AxisCalibration::MapX(double x) const {
    // ValueAt leaves its output alone when the table has under two points, so x comes back
    // unmapped.
    double value = x;
    xTable.ValueAt(x, value);
    return value;
}

double AxisCalibration::MapY(double y) const {
    double value = y;
    yTable.ValueAt(y, value);
    return value;
}

double AxisCalibration::MapYToDevice(double y) const {
    double device = y;
    yTable.DeviceAt(y, device);
    return device;
}

void AxisCalibration::MapRect(DataRect& out, const RECT& in) const {
    out.l = MapX(static_cast<double>(in.left));
    out.r = MapX(static_cast<double>(in.right));
    out.b = MapY(static_cast<double>(in.bottom));
    out.t = MapY(static_cast<double>(in.top));
}
