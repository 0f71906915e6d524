// The plot drawn larger in two ranges, and the factor of each point.
#include "tools/scaled_plot.h"

#include <cmath>  // exp, sin

namespace {

// Three peaks on a slope, one in each part of the plot.
double Profile(double x) {
    // The background falls from 280 at X 10 to 120 at X 90, and each peak adds the same 1500 to
    // it, so the counts at the peak centres differ only by the slope.
    double y = 300.0 - 2.0 * x;
    for (const double centre : {30.0, 50.0, 70.0}) {
        y += 1500.0 * std::exp(-(x - centre) * (x - centre) / 0.08);
    }
    return y;
}

}  // namespace

double ScaleFactorAt(const ScaledPlot& plot, double x) {
    double factor = 1;
    for (const gsasplot::ScaleRange& range : plot.ranges) {
        // The last range that starts at or before x wins, so the ranges must be in ascending
        // order: with 40 (x2) and 60 (x4), X 40 gives 2 and X 70 gives 4.
        factor = x >= range.from ? range.factor : factor;
    }
    return factor;
}

bool WriteScaledPlot(const std::string& path, ScaledPlot& plot, std::string& problem) {
    gsasplot::Options options;
    options.dialect = gsasplot::Dialect::GSAS;
    options.frame = {235, 433, 2946, 1912};
    options.x = {10.0, 90.0, 0, 10.0};
    options.y = {-2000.0, 7000.0, 3, 1000.0};
    options.scale_ranges = plot.ranges;
    plot.observed.clear();
    plot.calculated.clear();
    plot.difference.clear();
    for (int i = 0; i <= 3200; ++i) {
        // Computed from i rather than by adding up steps, so that rounding does not build up; i =
        // 3200 gives 90.
        const double x = 10.0 + 0.025 * i;
        const double calculated = Profile(x);
        const double observed = calculated + 0.05 * calculated * std::sin(i * 2.1);
        plot.calculated.push_back({x, calculated});
        plot.observed.push_back({x, observed});
        plot.difference.push_back({x, plot.zero + observed - calculated});
    }
    gsasplot::Plot drawn(options);
    drawn.add_crosses(plot.observed);
    drawn.add_curve(plot.calculated);
    drawn.add_zero_line(plot.zero);
    drawn.add_curve(plot.difference, gsasplot::Role::DIFFERENCE);
    drawn.add_reflections({30.0, 50.0, 70.0}, -400.0, "");
    if (!drawn.write(path)) {
        problem = drawn.error();
        return false;
    }
    // Reached only after a successful write: on a refusal truth and spans keep their former
    // values, while the three point lists are already refilled.
    plot.truth = drawn.truth();
    plot.spans = drawn.spans();
    return true;
}
