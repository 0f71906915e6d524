// The powder CIF of a profile plot, NAME.cif beside its table: one data block holding the
// radiation, the profile (X, observed and calculated intensities) and the reflection positions
// of each phase, under the classic data names of the IUCr's core and powder dictionaries.
#pragma once

#include <string>

#include "output/plot_description.h"

class CurveStore;

// Why the plot gives no CIF ("its kind is Normal Probability Plot, not a profile"), or empty
// when it gives one: a profile whose X is a quantity the powder dictionary names and which
// has observed points.
std::string CifRefusal(const PlotDescription& description, const CurveStore& curves);

// Writes the CIF of a plot that CifRefusal accepts, from the curves as they stand: their
// intensities must be divided back already where GSAS drew them larger. Numbers are the
// table's six-digit texts (X in microseconds for a time of flight, which the plot gives in
// milliseconds); a profile point that one of the curves lacks is "?". 1 when written; 0 with
// the reason (no line end) in `problem`. The file takes its name only when whole.
int WriteCif(const char* path, const PlotDescription& description, const CurveStore& curves,
             std::string& problem);
