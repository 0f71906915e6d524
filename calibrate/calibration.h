// Calibration of the two axes: device coordinates to data values through the tick labels.
#pragma once

#include <cstdint>  // int32_t

#include "support/rects.h"

struct CalibrationPoint {
    double value;   // data value: label number times the axis's power of ten
    double device;  // device coordinate of the tick along the same axis
};

// The points of one axis, sorted by strictly increasing value.
class CalibrationTable {
public:
    CalibrationTable();
    ~CalibrationTable();
    CalibrationTable(const CalibrationTable&) = delete;
    CalibrationTable& operator=(const CalibrationTable&) = delete;

    int32_t FindValue(double v, int& found) const;
    int AddPoint(double value, double device);
    int ValueAt(double device, double& value) const;
    int DeviceAt(double value, double& device) const;
    bool IsValid() const { return valid; }
    int32_t Count() const { return count; }
    // The point at a sorted position, or null outside 0..count-1.
    const CalibrationPoint* PointAt(int32_t index) const;
    // Whether the table is valid, the values of its end points and their difference are
    // finite, and the end points lie on different device coordinates: only then is its map a
    // line.
    bool HasLine() const;
    // Whether the line maps the device coordinates `low` and `high` (and so every coordinate
    // between them) to finite values whose difference is finite too.
    bool MapsFinitely(double low, double high) const;
    // Whether every point's value lies within `share` of the end points' span from the value
    // the line gives at its device coordinate: labels that agree with the line drawn through
    // the first and the last of them. False for a table without a line.
    bool FitsItsLine(double share) const;

private:
    bool valid;
    int32_t count;
    CalibrationPoint** points;  // grown through my_realloc in steps of 20
};

class AxisCalibration {
public:
    int AddX(double value, double device);
    int AddY(double value, double device);
    double MapX(double x) const;
    double MapY(double y) const;
    double MapYToDevice(double y) const;
    void MapRect(DataRect& out, const RECT& in) const;
    bool IsValid() const { return valid; }
    const CalibrationTable& XTable() const { return xTable; }
    const CalibrationTable& YTable() const { return yTable; }

private:
    bool valid = false;
    CalibrationTable xTable;
    CalibrationTable yTable;
};
