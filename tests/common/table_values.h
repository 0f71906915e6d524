// The label values a calibration table holds, in its order, for comparing with a list.
#pragma once

#include <vector>

class CalibrationTable;

std::vector<double> Values(const CalibrationTable& table);
