// The sample plots committed in examples/, and a large plot for benchmarks and abort tests.
#pragma once

#include <cstddef>  // size_t
#include <string>
#include <vector>

#include "tools/plot.h"  // Truth, Span

namespace gsasplot {

// One written example, for tests that hold a converted sample against what was drawn.
struct ExamplePlot {
    std::string name;
    Truth truth;  // not readable for the file that is no plot
    std::vector<Span> spans;
};

// The file names WriteExamples writes, in the order it writes them.
const std::vector<std::string>& ExampleNames();

// Writes every example into an existing directory; false (with a reason) on the first failure.
// `written`, when given, receives each example's truth and spans.
bool WriteExamples(const std::string& directory, std::string& error,
                   std::vector<ExamplePlot>* written = nullptr);

// A full plot of `points` observed points, with calculated and difference curves, two rows of
// reflection ticks and a zero line; streamed, so that millions of lines cost no memory.
bool WriteLargePlot(const std::string& path, std::size_t points, std::string& error);

}  // namespace gsasplot
