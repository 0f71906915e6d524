// The JSON record of a converted plot, NAME.json beside its table: the source and page, the
// words of the page and what they say, each axis's calibration and each column's extent.
#pragma once

#include <string>

#include "output/plot_description.h"

class CurveStore;

// Writes the record of `description` and of the curves the table was written from. Every real
// number goes through the table's six-digit text first, so that a figure that repeats one of
// the table's equals it as read; one that is no finite number is null. 1 when written; 0
// otherwise, with the reason (no line end) in `problem`. The file takes its name only when whole.
int WriteJson(const char* path, const PlotDescription& description, const CurveStore& curves,
              std::string& problem);

// The record's text, for WriteJson and the tests; LF line ends, two blanks of indent.
std::string JsonRecordText(const PlotDescription& description, const CurveStore& curves);
