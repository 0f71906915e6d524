/*
 * Drives the plot writer for the tests in two separate ways: one function only fills in options
 * for a caller that makes its own plot, the other makes a plot from a whole refinement and writes
 * it, setting no option but the two axes.
 */
#include "common/plot_kit.h"

gsasplot::Options PowderOptions(const gsasplot::Axis& x, const gsasplot::Axis& y,
                                const std::string& title) {
    gsasplot::Options o;
    o.x = x;
    o.y = y;
    o.legend = true;
    o.title = title;
    o.x_name = "2-Theta, deg";
    o.y_name = "Counts";
    return o;
}

::testing::AssertionResult WriteRefinement(const Refinement& r, const std::string& path) {
    gsasplot::Options options;
    options.x = r.x;
    options.y = r.y;
    gsasplot::Plot plot(options);
    plot.add_crosses(r.observed);
    plot.add_curve(r.calculated);
    // The calculated curve above goes in with the default role; this one has to name its own.
    plot.add_curve(r.difference, gsasplot::Role::DIFFERENCE);
    for (const Refinement::Phase& phase : r.phases) {
        plot.add_reflections(phase.ticks, phase.height, phase.name);
    }
    if (r.zeroLine) {
        plot.add_zero_line();
    }
    if (!plot.write(path)) {
        return ::testing::AssertionFailure() << plot.error();
    }
    return ::testing::AssertionSuccess();
}
