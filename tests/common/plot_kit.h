// Plots from the plot writer for the tests: the options of a titled powder plot, and a small
// refinement (observed crosses, the calculated and the difference curve, rows of reflection
// ticks, perhaps the zero line) written to a file.
#pragma once

#include <gtest/gtest.h>  // AssertionResult

#include <string>
#include <vector>

#include "tools/plot.h"

// A plot with a legend, a title and GSAS's axis names ("2-Theta, deg" and "Counts").
gsasplot::Options PowderOptions(const gsasplot::Axis& x, const gsasplot::Axis& y,
                                const std::string& title);

// One refinement's profile, each curve as the plot writer takes it.
struct Refinement {
    gsasplot::Axis x{0.0, 1.0}, y{0.0, 1.0};
    std::vector<gsasplot::Point> observed, calculated, difference;
    struct Phase {
        std::vector<double> ticks;
        double height = 0.0;
        std::string name;
    };
    std::vector<Phase> phases;
    bool zeroLine = false;
};

// Writes the refinement at `path` with the writer's default options but its axes; a failure
// holds the writer's reason.
::testing::AssertionResult WriteRefinement(const Refinement& refinement, const std::string& path);
