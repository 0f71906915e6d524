// zelk-plot: writes the sample GSAS-style plots, or one large plot for benchmarks.
//
//   zelk-plot --examples DIR     the sample plots (examples/ of the source tree)
//   zelk-plot --large N FILE     a plot of N observed points, with curves, ticks and zero line
//   zelk-plot --scaled FILE      a plot GSAS drew larger from X 40 on (x2) and from 60 on (x4)
#include <charconv>  // from_chars
#include <cstdio>    // fprintf
#include <cstring>   // strcmp, strlen
#include <string>

#include "tools/examples.h"
#include "tools/scaled_plot.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: zelk-plot --examples DIR\n"
                 "       zelk-plot --large N FILE\n"
                 "       zelk-plot --scaled FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (argc == 3 && std::strcmp(argv[1], "--examples") == 0) {
        if (!gsasplot::WriteExamples(argv[2], error)) {
            std::fprintf(stderr, "zelk-plot: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--scaled") == 0) {
        ScaledPlot plot;
        if (!WriteScaledPlot(argv[2], plot, error)) {
            std::fprintf(stderr, "zelk-plot: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--large") == 0) {
        std::size_t points = 0;
        const char* end = argv[2] + std::strlen(argv[2]);
        const auto parsed = std::from_chars(argv[2], end, points);
        if (parsed.ec != std::errc() || parsed.ptr != end) {
            return Usage();
        }
        if (!gsasplot::WriteLargePlot(argv[3], points, error)) {
            std::fprintf(stderr, "zelk-plot: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    return Usage();
}
