/*
 * Simulates powder diffraction patterns and writes them as sample plots. Each sample describes its
 * peaks, width and background in a Profile, Simulate turns that into observed, calculated and
 * difference points, and Finish writes the plot and records what was drawn. The noise comes from
 * fixed seeds, so the order of random draws is part of each sample's content. WriteExamples runs
 * the samples in turn and stops at the first failure. WriteLargePlot bypasses the simulation and
 * computes its points on demand.
 */
#include "tools/examples.h"

#include <algorithm>  // max, sort
#include <cmath>      // exp, sqrt, tan, log
#include <cstdint>    // uint64_t

#include "tools/plot.h"

namespace gsasplot {

namespace {

// A reproducible noise source: xorshift64* and an Irwin-Hall sum of twelve uniforms, which
// uses only additions, so every platform draws the same numbers.
class Noise {
public:
    // The seed must not be zero: the shifts and XORs would keep the state at zero, and Gauss would
    // return -6 each time.
    explicit Noise(uint64_t seed) : state(seed) {}

    // Twelve uniforms on [0, 1) have mean 6 and variance 12 / 12 = 1, so subtracting 6 gives a
    // roughly normal value with unit spread, never more than 6 from zero.
    double Gauss() {
        double sum = 0;
        for (int i = 0; i < 12; ++i) {
            sum += Uniform();
        }
        return sum - 6.0;
    }

private:
    double Uniform() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The shift keeps the top 53 bits, which a double holds exactly; dividing by 2^53 gives a
        // value from 0 up to but not including 1.
        return static_cast<double>((state * 0x2545F4914F6CDD1DULL) >> 11) / 9007199254740992.0;
    }

    uint64_t state;
};

struct Peak {
    double position;  // in X units
    double height;    // relative
};

// Simulate reads the middle entry of `xs`, so it must not be empty. Width and background are plain
// function pointers, so they cannot carry state.
struct Profile {
    std::vector<double> xs;
    std::vector<Peak> peaks;
    double scale;               // counts of a peak of relative height 1
    double (*width)(double x);  // full width at half maximum at x
    double (*background)(double x);
};

// A pseudo-Voigt of peak value 1: half Lorentzian, half Gaussian.
double PseudoVoigt(double dx, double fwhm) {
    // At dx = fwhm / 2, q is 1 and each half contributes 0.25, so the sum is 0.5 there, as a full
    // width at half maximum requires.
    const double q = 4.0 * (dx / fwhm) * (dx / fwhm);
    return 0.5 / (1.0 + q) + 0.5 * std::exp(-std::log(2.0) * q);
}

// `gains` runs parallel to p.peaks and needs an entry for each peak; `shift` moves all peaks by
// the same distance in X.
double Model(const Profile& p, double x, double shift, const std::vector<double>& gains) {
    double y = p.background(x);
    for (std::size_t k = 0; k < p.peaks.size(); ++k) {
        const double f = p.width(p.peaks[k].position);
        // The cutoff ignores the shift, so the shifted and unshifted models include the same peaks
        // at a given x. At 40 widths q is 6400, and the tail dropped is below 0.0001 of the peak.
        if (std::fabs(x - p.peaks[k].position) < 40 * f) {
            y += p.scale * p.peaks[k].height * gains[k] *
                 PseudoVoigt(x - p.peaks[k].position - shift, f);
        }
    }
    return y;
}

// Where the examples report what they drew.
struct Sink {
    std::string directory;
    // Refers to the caller's string, which must outlive the Sink.
    std::string& error;
    std::vector<ExamplePlot>* written;
};

// Truth and spans are read after write, which fills them. On failure the plot's message is passed
// on and nothing is recorded.
bool Finish(Plot& plot, const std::string& name, Sink& out) {
    if (!plot.write(out.directory + "/" + name)) {
        out.error = plot.error();
        return false;
    }
    if (out.written != nullptr) {
        out.written->push_back(ExamplePlot{name, plot.truth(), plot.spans()});
    }
    return true;
}

// The three series share their X values index by index; `highest` is the largest observed count
// and sets the scale for offsets and axis limits.
struct Pattern {
    std::vector<Point> observed, calculated, difference;
    double highest = 0;
};

// Observed counts from a slightly different model than the calculated one, with counting
// noise; the difference is drawn `depth` times the highest count below zero, as GSAS draws it.
Pattern Simulate(const Profile& p, double depth, double counting, uint64_t seed) {
    Noise noise(seed);
    std::vector<double> truthGains, fitGains(p.peaks.size(), 1.0);
    for (std::size_t k = 0; k < p.peaks.size(); ++k) {
        // Gains are drawn before any point noise, so adding a peak changes the noise of the whole
        // pattern. A draw of 1.5 gives a gain of 1.06.
        truthGains.push_back(1.0 + 0.04 * noise.Gauss());
    }
    // The true peaks sit 4 % of a mid-range width above the calculated ones, which leaves a
    // visible misfit in the difference.
    const double shift = p.width(p.xs[p.xs.size() / 2]) * 0.04;
    Pattern out;
    for (double x : p.xs) {
        const double real = Model(p, x, shift, truthGains);
        // With `counting` at 1 the spread is the square root of the signal: 100 for 10000 counts.
        // The model must not go negative here.
        const double obs = real + std::sqrt(real * counting) * noise.Gauss();
        const double calc = Model(p, x, 0.0, fitGains);
        out.observed.push_back({x, obs});
        out.calculated.push_back({x, calc});
        out.difference.push_back({x, obs - calc});
        out.highest = std::max(out.highest, obs);
    }
    // A second pass is needed because the highest count is known only once all points exist.
    for (Point& q : out.difference) {
        q.y -= depth * out.highest;
    }
    return out;
}

// Each value comes from its index, so rounding does not build up, and the 1e-9 keeps the end
// point: 15 to 80 by 0.1 gives 651 values. `step` must be positive or the loop would not end.
std::vector<double> Steps(double from, double to, double step) {
    std::vector<double> xs;
    for (int i = 0; from + i * step <= to + 1e-9; ++i) {
        xs.push_back(from + i * step);
    }
    return xs;
}

// Reflection positions from low to high X, the order GSAS draws a row in.
std::vector<double> Positions(const std::vector<Peak>& peaks) {
    std::vector<double> xs;
    for (const Peak& p : peaks) {
        xs.push_back(p.position);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

// Cu K-alpha reflections (2-theta in degrees, relative height) of quartz and corundum.
const std::vector<Peak> kQuartz = {
    {20.86, 0.22}, {26.64, 1.00}, {36.54, 0.08}, {39.47, 0.08}, {40.29, 0.04}, {42.45, 0.06},
    {45.79, 0.04}, {50.14, 0.14}, {54.87, 0.04}, {55.33, 0.02}, {59.96, 0.09}, {64.04, 0.02},
    {67.74, 0.06}, {68.14, 0.07}, {68.31, 0.05}, {73.47, 0.02}, {75.66, 0.03}, {77.67, 0.01}};
const std::vector<Peak> kCorundum = {{25.58, 0.45}, {35.15, 1.00}, {37.78, 0.21}, {41.68, 0.02},
                                     {43.36, 0.66}, {46.18, 0.01}, {52.55, 0.34}, {57.50, 0.89},
                                     {59.74, 0.01}, {61.30, 0.14}, {66.52, 0.23}, {68.21, 0.27},
                                     {70.42, 0.01}, {74.30, 0.02}, {76.87, 0.29}, {77.23, 0.12}};

// The squared width is a quadratic in the tangent of half the angle, here in radians. It grows
// from about 0.25 degrees at 15 to 0.33 at 80.
double LabWidth(double twoTheta) {
    const double t = std::tan(twoTheta * 3.14159265358979 / 360.0);
    return std::sqrt(0.06 * t * t + 0.01 * t + 0.06);
}
double LabBackground(double twoTheta) {
    return 160.0 + 9000.0 / twoTheta;
}

Options LabOptions(const std::string& title, double highest) {
    Options o;
    o.x = {15.0, 80.0, 0};
    // The limits follow the highest count, because the writer rejects a cross outside the frame.
    // The space below zero holds the reflection rows and the lowered difference curve.
    o.y = {-0.3 * highest, 1.08 * highest, 3};
    o.title = title;
    o.x_name = "2-Theta, deg";
    o.y_name = "Counts";
    return o;
}

bool Quartz(Sink& out) {
    const Profile p{Steps(15.0, 80.0, 0.1), kQuartz, 9500.0, LabWidth, LabBackground};
    const Pattern d = Simulate(p, 0.17, 1.0, 7);
    Plot plot(LabOptions("Quartz SiO2  Hist 1  Lambda 1.5406 A  L-S cycle 42", d.highest));
    // Elements are drawn in the order they are added.
    plot.add_crosses(d.observed);
    plot.add_curve(d.calculated);
    plot.add_curve(d.difference, Role::DIFFERENCE);
    plot.add_reflections(Positions(kQuartz), -0.07 * d.highest, "Quartz");
    plot.add_zero_line();
    return Finish(plot, "quartz.ps", out);
}

bool QuartzCorundum(Sink& out) {
    std::vector<Peak> both;
    // `both` is not sorted by position, which does no harm: Model sums over the peaks in any
    // order.
    for (Peak q : kQuartz) {
        both.push_back({q.position, 0.6 * q.height});
    }
    for (Peak c : kCorundum) {
        both.push_back({c.position, 0.55 * c.height});
    }
    const Profile p{Steps(15.0, 80.0, 0.1), both, 9000.0, LabWidth, LabBackground};
    const Pattern d = Simulate(p, 0.21, 1.0, 11);
    Options o = LabOptions("Quartz + corundum  Hist 1  Lambda 1.5406 A  L-S cycle 18", d.highest);
    o.line_end = LineEnd::CRLF;
    o.legend = true;
    Plot plot(o);
    plot.add_crosses(d.observed);
    plot.add_curve(d.calculated);
    plot.add_curve(d.difference, Role::DIFFERENCE);
    // The rows at 6 % and 12 % of the highest count below zero lie above the difference curve's
    // baseline at 21 %.
    plot.add_reflections(Positions(kQuartz), -0.06 * d.highest, "Quartz");
    plot.add_reflections(Positions(kCorundum), -0.12 * d.highest, "Corundum");
    plot.add_zero_line();
    return Finish(plot, "quartz-corundum.ps", out);
}

// Silicon on a neutron time-of-flight bank: time in microseconds is 7476 times d in A.
const std::vector<Peak> kSilicon = {{3.1356, 1.00}, {1.9201, 0.60}, {1.6375, 0.35}, {1.3577, 0.09},
                                    {1.2459, 0.13}, {1.1086, 0.17}, {1.0452, 0.09}, {0.9600, 0.05},
                                    {0.9180, 0.07}, {0.8587, 0.05}, {0.8282, 0.03}, {0.7839, 0.015},
                                    {0.7605, 0.03}, {0.7257, 0.03}};

double TofWidth(double tof) {
    return 0.008 * tof;
}
double TofBackground(double tof) {
    return 0.018 + 0.03 * std::exp(-tof / 9000.0);
}

bool SiliconTof(Sink& out) {
    std::vector<Peak> peaks;
    for (Peak s : kSilicon) {
        // From spacing to time: 3.1356 becomes about 23442, inside the plotted range.
        peaks.push_back({7476.0 * s.position, s.height});
    }
    std::vector<double> xs;
    // The grid grows by 0.3 % a step while the peak width is 0.8 % of the time, so a peak gets the
    // same number of points across its width wherever it lies.
    for (double t = 5000.0; t <= 25000.0; t *= 1.003) {
        xs.push_back(t);
    }
    const Profile p{xs, peaks, 0.34, TofWidth, TofBackground};
    const Pattern d = Simulate(p, 0.13, 0.00004, 23);
    Options o;
    o.x = {5000.0, 25000.0, 3};
    // These limits are fixed, unlike those of LabOptions; a larger scale or more noise could put a
    // cross outside the frame and make the write fail.
    o.y = {-0.09, 0.42, -2};
    o.title =
        "Silicon NIST 640c  Hist 2  Bank 2  2-Theta 90.0  L-S cycle 7  Obsd. and Diff. Profiles";
    o.x_name = "TOF, microseconds";
    o.y_name = "Normalized intensity";
    // The series are still passed with rising time; the writer reverses them as it draws.
    o.right_to_left = true;
    Plot plot(o);
    plot.add_crosses(d.observed);
    plot.add_curve(d.calculated);
    plot.add_curve(d.difference, Role::DIFFERENCE);
    plot.add_reflections(Positions(peaks), -0.022, "Silicon");
    plot.add_zero_line();
    // Numbered marks over the four strongest reflections; the last two are rotated.
    const char* const numbers[] = {"1", "2", "3", "4"};
    for (int k = 0; k < 4; ++k) {
        const double x = peaks[k].position;
        double top = 0;
        for (const Point& q : d.observed) {
            // The window of 2 % either side is 2.5 peak widths, enough to find the top; the mark
            // then goes 0.025 above the highest cross in it.
            if (std::fabs(q.x - x) < 0.02 * x) {
                top = std::max(top, q.y);
            }
        }
        plot.add_note({x, top + 0.025}, numbers[k], k >= 2);
    }
    return Finish(plot, "silicon-tof.ps", out);
}

}  // namespace

// This list is kept by hand: a change to a file name or to the order in WriteExamples must be
// repeated here.
const std::vector<std::string>& ExampleNames() {
    static const std::vector<std::string> names = {"quartz.ps", "quartz-corundum.ps",
                                                   "silicon-tof.ps", "not-a-plot.ps"};
    return names;
}

bool WriteExamples(const std::string& directory, std::string& error,
                   std::vector<ExamplePlot>* written) {
    // An empty directory becomes ".", since the joined path would otherwise start at the root.
    Sink out{directory.empty() ? "." : directory, error, written};
    // Stops at the first sample that fails; files and records of the earlier ones remain.
    if (!Quartz(out) || !QuartzCorundum(out) || !SiliconTof(out)) {
        return false;
    }
    const std::string other = out.directory + "/not-a-plot.ps";
    if (!WriteNotAPlot(other)) {
        error = "cannot write " + other;
        return false;
    }
    if (written != nullptr) {
        written->push_back(ExamplePlot{"not-a-plot.ps", Truth(), {}});
    }
    return true;
}

bool WriteLargePlot(const std::string& path, std::size_t points, std::string& error) {
    // The writer refuses a curve of fewer than six points.
    if (points < 6) {
        error = "a large plot needs at least six points";
        return false;
    }
    const double n = static_cast<double>(points);
    // Bragg peaks every 1/40 of the range on a flat background, computed point by point.
    const auto signal = [n](std::size_t i) {
        // The phase runs from -0.5 to 0.5 within each fortieth of the range. With 4000 points the
        // first peak is at i = 50, with a height of 8300.
        const double phase = std::fmod(i * 40.0 / n, 1.0) - 0.5;
        return 300.0 + 8000.0 * std::exp(-phase * phase * 400.0);
    };
    Options o;
    o.x = {0.0, n, 0};
    o.y = {-3000.0, 9000.0, 3};
    o.title = "Large plot";
    // One device unit per point, so that every point keeps an X of its own.
    o.frame.width =
        static_cast<int32_t>(std::min<std::size_t>(std::max<std::size_t>(points, 9000), 100000000));
    // Without this the writer would store every drawn point for the truth, and memory would grow
    // with `points`.
    o.keep_truth = false;
    Plot plot(o);
    // The points are computed during plot.write, so `signal`, captured by reference, must still be
    // alive then.
    plot.add_crosses(Series(points, [&](std::size_t i) {
        return Point{static_cast<double>(i), signal(i) + ((i * 7919) % 200) - 100.0};
    }));
    plot.add_curve(Series(points, [&](std::size_t i) {
        return Point{static_cast<double>(i), signal(i)};
    }));
    plot.add_curve(Series(points,
                          [&](std::size_t i) {
                              // Observed minus calculated, lowered by 1500: the values run from
                              // -1600 to -1401.
                              return Point{static_cast<double>(i), ((i * 7919) % 200) - 1600.0};
                          }),
                   Role::DIFFERENCE);
    std::vector<double> ticks;
    for (int k = 0; k < 40; ++k) {
        // The middle of each fortieth, where `signal` peaks: 50 for the first of 4000 points.
        ticks.push_back((k + 0.5) * n / 40.0);
    }
    plot.add_reflections(ticks, -600.0, "Phase 1");
    plot.add_zero_line();
    if (!plot.write(path)) {
        error = plot.error();
        return false;
    }
    return true;
}

}  // namespace gsasplot
