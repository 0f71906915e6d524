// zelk-fuzz-seeds DIR: writes the fuzz targets' seed corpus (fuzz/corpus) with the plot writer.
//
// Small plots that still reach every stage of a conversion: both dialects, every element the
// writer draws, both line ends, blank and over-long lines, a book of pages, a page that is no
// plot and a plot without its frame. A dozen points per curve keep each file a few kilobytes,
// since libFuzzer mutates whole inputs and a short one is tried many more times a second.
#include <cmath>  // sin
#include <cstdio>
#include <string>
#include <vector>

#include "tools/plot.h"

namespace {

using gsasplot::Dialect;
using gsasplot::Options;
using gsasplot::Plot;
using gsasplot::Point;

constexpr int kPoints = 12;

Options Small(Dialect dialect) {
    Options o;
    o.x = {10.0, 70.0, 0};
    o.y = {-3000.0, 12000.0, 3};
    o.dialect = dialect;
    o.x_name = "2-Theta, deg";
    o.y_name = "Counts";
    return o;
}

// Crosses (or dots), a calculated and a difference curve, one row of ticks, a zero line and,
// unless `bare`, a note of each kind.
void Draw(Plot& plot, bool dots, bool bare) {
    std::vector<Point> observed, calculated, difference;
    for (int i = 0; i < kPoints; ++i) {
        const double x = 12.0 + 5.0 * i;
        const double y = 5000.0 + 4000.0 * std::sin(i / 2.0);
        observed.push_back({x, y + 120.0});
        calculated.push_back({x, y});
        difference.push_back({x, -2000.0 + 150.0 * std::sin(i / 1.5)});
    }
    if (dots) {
        plot.add_dots(observed);
    } else {
        plot.add_crosses(observed);
    }
    plot.add_curve(calculated);
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    plot.add_reflections({20.86, 26.64, 36.54, 50.14}, -800.0, "Quartz");
    plot.add_zero_line();
    if (!bare) {
        plot.add_note({30.0, 9500.0}, "12.5");
        plot.add_note({45.0, 9000.0}, "7", true);
    }
}

// One plot of the elements Draw adds, written as dir/name.
bool WriteSeed(const std::string& dir, const char* name, const Options& options, bool dots,
               bool bare) {
    Plot plot(options);
    Draw(plot, dots, bare);
    if (!plot.write(dir + "/" + name)) {
        std::fprintf(stderr, "zelk-fuzz-seeds: %s: %s\n", name, plot.error().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zelk-fuzz-seeds DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    Options zelk = Small(Dialect::ZELK);
    zelk.title = "Quartz, CuKa";
    bool ok = WriteSeed(dir, "zelk.ps", zelk, false, false);

    // From high X down, a blank line every seventh, over-long lines, CR LF, a legend.
    Options reversed = Small(Dialect::ZELK);
    reversed.right_to_left = true;
    reversed.blank_every = 7;
    reversed.long_lines = true;
    reversed.line_end = gsasplot::LineEnd::CRLF;
    reversed.legend = true;
    reversed.frame_vertical_first = true;
    ok = WriteSeed(dir, "zelk-reversed-crlf.ps", reversed, false, true) && ok;

    Options gsas = Small(Dialect::GSAS);
    gsas.title = "Quartz";
    gsas.subtitle = "Lambda 1.5406 A";
    ok = WriteSeed(dir, "gsas.ps", gsas, false, false) && ok;

    // POWPLOT's dot mode, in colour, as encapsulated PostScript.
    Options dots = Small(Dialect::GSAS);
    dots.colour = true;
    dots.encapsulated = true;
    ok = WriteSeed(dir, "gsas-dots-colour.eps", dots, true, true) && ok;

    // A printer file: a plot, a page that is no plot, and a plot whose frame is missing.
    gsasplot::Book book;
    Draw(book.add_page(Small(Dialect::GSAS)), false, true);
    Options titles = Small(Dialect::GSAS);
    titles.title = "Histogram 1";
    titles.faults.titles_only = true;
    book.add_page(titles);
    Options frameless = Small(Dialect::GSAS);
    frameless.faults.no_frame = true;
    Draw(book.add_page(frameless), true, true);
    if (!book.write(dir + "/gsas-book.ps")) {
        std::fprintf(stderr, "zelk-fuzz-seeds: gsas-book.ps: %s\n", book.error().c_str());
        ok = false;
    }
    ok = gsasplot::WriteNotAPlot(dir + "/not-a-plot.ps") && ok;
    return ok ? 0 : 1;
}
