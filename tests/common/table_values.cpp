/*
 * Copies out each point's value by index, which keeps the table's order.
 */
#include "common/table_values.h"

#include "calibrate/calibration.h"

std::vector<double> Values(const CalibrationTable& table) {
    std::vector<double> values;
    for (int32_t i = 0; i < table.Count(); ++i) {
        values.push_back(table.PointAt(i)->value);
    }
    return values;
}
