/*
 * Picks round tick values for an axis, stores each label as an integer mantissa with a count of
 * decimals, and converts between axis values and device coordinates. MakeTicks checks the axis,
 * chooses a step, then places each label through AxisPlacement::Device. LabelLine goes the other
 * way, from a device coordinate back to a value. The ticks may be used only after MakeTicks
 * returns true, since a late failure leaves a partial list.
 */
#include "tools/axis.h"

#include <cmath>  // floor, ceil, log10, pow, fabs, llround

namespace gsasplot {

namespace {

double PowerOfTen(int n) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) {
        p *= 10.0;  // exact up to 10^22
    }
    return p;
}

// The tick distance in printed units: 1, 2 or 5 times a power of ten, for six to ten ticks.
double NiceStep(double span) {
    // A span of 65 gives raw 9.29 and magnitude 1; 1, 2 and 5 all stay below 0.75 * raw = 6.96, so
    // the step becomes 10.
    const double raw = span / 7.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0}) {
        if (f * magnitude >= raw * 0.75) {
            return f * magnitude;
        }
    }
    return 10.0 * magnitude;
}

}  // namespace

double Decimal::Value() const {
    // Both operands are exact, so the one rounding of the division gives the nearest double.
    return static_cast<double>(mantissa) / PowerOfTen(decimals);
}

std::string Decimal::Text() const {
    const bool negative = mantissa < 0;
    std::string digits = std::to_string(negative ? -mantissa : mantissa);
    if (decimals > 0) {
        // Zeros are added until one digit stands before the point: mantissa 5 with 2 decimals
        // becomes "005", then "0.05".
        if (static_cast<int>(digits.size()) <= decimals) {
            digits.insert(0, static_cast<std::size_t>(decimals + 1) - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    return negative ? "-" + digits : digits;
}

bool ParseDecimal(const std::string& text, Decimal& out) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i = negative ? 1 : 0;
    int64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9' && digits < 15) {
            mantissa = mantissa * 10 + (c - '0');
            ++digits;
            decimals += point ? 1 : 0;
        } else {
            return false;
        }
    }
    if (digits == 0) {
        return false;
    }
    out.mantissa = negative ? -mantissa : mantissa;
    out.decimals = decimals;
    return true;
}

double AxisPlacement::Ideal(double value) const {
    return low + (value - axis.min) / (axis.max - axis.min) * length;
}

bool AxisPlacement::Device(double value, int32_t& out) const {
    const double d = Ideal(value);
    // Written as a negation so that NaN fails too; the bound keeps the cast within int32_t.
    if (!(std::fabs(d) <= 1e9)) {
        return false;
    }
    out = static_cast<int32_t>(std::llround(d));
    return true;
}

bool MakeTicks(const AxisPlacement& place, std::vector<Tick>& ticks, std::string& why) {
    ticks.clear();
    const Axis& axis = place.axis;
    if (!(axis.max > axis.min) || axis.exponent < -30 || axis.exponent > 30) {
        why = "an axis needs min < max and an exponent within +-30";
        return false;
    }
    const double factor = std::pow(10.0, axis.exponent);
    const double low = axis.min / factor;
    const double high = axis.max / factor;
    const double step = axis.step > 0 ? axis.step / factor : NiceStep(high - low);
    // Smallest number of decimals that prints the step exactly.
    int decimals = 0;
    while (decimals < 9 && std::fabs(step * PowerOfTen(decimals) -
                                     std::round(step * PowerOfTen(decimals))) > 1e-6) {
        ++decimals;
    }
    const double scale = PowerOfTen(decimals);
    // The step as an integer count of the last printed decimal: 0.05 needs two decimals, so the
    // stride is 5.
    const int64_t stride = std::llround(step * scale);
    if (stride <= 0) {
        why = "the tick step is too small for nine decimals";
        return false;
    }
    // Ticks are whole multiples of the stride, so no error accumulates; the 1e-9 keeps an end tick
    // that rounding pushed just outside. From 15 to 80 with stride 10, k runs from 2 to 8.
    const int64_t first = static_cast<int64_t>(std::ceil(low * scale / stride - 1e-9));
    const int64_t last = static_cast<int64_t>(std::floor(high * scale / stride + 1e-9));
    if (last - first > 200) {
        why = "an axis would carry more than 200 labelled ticks";
        return false;
    }
    for (int64_t k = first; k <= last; ++k) {
        Tick tick;
        tick.label = Decimal{k * stride, decimals};
        if (!place.Device(tick.label.Value() * factor, tick.device)) {
            why = "a tick lies too far from the page";
            return false;
        }
        ticks.push_back(tick);
    }
    if (ticks.size() < 2) {
        why = "an axis carries fewer than two labelled ticks";
        return false;
    }
    return true;
}

// The two device ends must differ. With 20 at 100 and 80 at 700, x = 200 is farther from 700,
// giving 80 - 60 * 500 / 600 = 30.
double LabelLine::Map(double x) const {
    if (std::fabs(lastDevice - x) > std::fabs(firstDevice - x)) {
        return lastValue + (firstValue - lastValue) * (lastDevice - x) / (lastDevice - firstDevice);
    }
    return firstValue + (lastValue - firstValue) * (firstDevice - x) / (firstDevice - lastDevice);
}

}  // namespace gsasplot
