// The sample plots committed in examples/, and a large plot for benchmarks and abort tests.
#pragma once

#include <cstddef>  // size_t
#include <string>
#include <vector>

namespace gsasplot {

// The file names WriteExamples writes, in the order it writes them.
const std::vector<std::string>& ExampleNames();

// Writes every example into an existing directory; false (with a reason) on the first failure.
bool WriteExamples(const std::string& directory, std::string& error);

// A full plot of `points` observed points, with calculated and difference curves, two rows of
// reflection ticks and a zero line; streamed, so that millions of lines cost no memory.
bool WriteLargePlot(const std::string& path, std::size_t points, std::string& error);

}  // namespace gsasplot
