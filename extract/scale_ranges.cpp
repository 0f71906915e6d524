// The scale ranges of a title, and where a curve crosses the start of each.
#include "extract/scale_ranges.h"

#include <algorithm>  // sort, binary_search
#include <cmath>      // fabs, isfinite

#include "scan/number_scan.h"     // ScanReal
#include "support/number_text.h"  // FormatReal

namespace {

// X tells the side of a start only beyond this many device units from it: a point's device X is
// rounded to the unit, and the calibration through the rounded ticks may be off by up to half
// a unit more.
constexpr double kDoubtUnits = 1.5;
// The points looked at about a start, so that the doubtful ones have neighbours of known side.
constexpr double kNearUnits = 4.0;

const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

// A number at p, then blanks: where they end, or null.
const char* Number(const char* p, double& value) {
    const int n = ScanReal(p, p + std::char_traits<char>::length(p), false, value);
    return n > 0 ? SkipBlanks(p + n) : nullptr;
}

// One "40.0(  2.0X)" at p: where it ends, or null.
const char* RangeAt(const char* p, ScaleRange& range) {
    p = Number(p, range.from);
    if (p == nullptr || *p != '(') {
        return nullptr;
    }
    p = Number(SkipBlanks(p + 1), range.factor);
    if (p == nullptr || (*p != 'X' && *p != 'x')) {
        return nullptr;
    }
    p = SkipBlanks(p + 1);
    return *p == ')' ? SkipBlanks(p + 1) : nullptr;
}

}  // namespace

int ParseScaleRanges(const std::string& text, std::vector<ScaleRange>& ranges) {
    ranges.clear();
    static const char kLead[] = "Scaling:";
    const char* p = SkipBlanks(text.c_str());
    if (text.compare(static_cast<std::size_t>(p - text.c_str()), sizeof kLead - 1, kLead) != 0) {
        return 0;
    }
    p = SkipBlanks(p + sizeof kLead - 1);
    while (*p != '\0') {
        ScaleRange range{0, 0};
        p = RangeAt(p, range);
        const bool rises = ranges.empty() || range.from > ranges.back().from;
        if (p == nullptr || !(range.factor > 0) || !std::isfinite(range.factor) ||
            !std::isfinite(range.from) || !rises) {
            ranges.clear();
            return 0;
        }
        ranges.push_back(range);
    }
    return ranges.empty() ? 0 : 1;
}

std::string DescribeScaleRanges(const std::vector<ScaleRange>& ranges) {
    std::string text;
    for (const ScaleRange& range : ranges) {
        char factor[kNumberTextSize], from[kNumberTextSize];
        FormatReal(range.factor, factor);
        FormatReal(range.from, from);
        text += std::string(text.empty() ? "" : ", ") + "x" + factor + " from " + from;
    }
    return text;
}

RangeStarts::RangeStarts(const std::vector<ScaleRange>& ranges, double xUnit, bool decreasing,
                         double base)
    : ranges(ranges),
      unit(std::fabs(xUnit)),
      decreasing(decreasing),
      base(base),
      near(ranges.size()),
      beyondIndex(ranges.size()),
      columns(ranges.size()),
      settled(ranges.size(), false) {}

void RangeStarts::See(int32_t index, double x, double y) {
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (std::fabs(x - ranges[k].from) <= kNearUnits * unit) {
            near[k].push_back({index, x, y});
        }
    }
}

int RangeStarts::SideByX(std::size_t k, double x) const {
    const double from = ranges[k].from;
    if (!settled[k]) {
        return x >= from ? 1 : -1;
    }
    return x > from + kDoubtUnits * unit ? 1 : x < from - kDoubtUnits * unit ? -1 : 0;
}

bool RangeStarts::Beyond(std::size_t k, int32_t index, double x) const {
    const int side = SideByX(k, x);
    if (side != 0) {
        return side > 0;
    }
    return std::binary_search(beyondIndex[k].begin(), beyondIndex[k].end(), index);
}

double RangeStarts::FactorWith(std::size_t k, bool beyond, int32_t index, double x) const {
    double factor = 1;
    for (std::size_t j = 0; j < ranges.size(); ++j) {
        if (j == k ? beyond : Beyond(j, index, x)) {
            factor = ranges[j].factor;
        }
    }
    return factor;
}

double RangeStarts::FactorOf(int32_t index, double x) const {
    return FactorWith(ranges.size(), false, index, x);
}

std::vector<RangeStarts::Seen> RangeStarts::Doubtful(std::size_t k) const {
    std::vector<Seen> doubtful;
    for (const Seen& p : near[k]) {
        if (SideByX(k, p.x) == 0) {
            doubtful.push_back(p);
        }
    }
    // In one column, a later point lies further along X on a curve that runs upwards, less far
    // on one that runs down.
    std::sort(doubtful.begin(), doubtful.end(), [this](const Seen& a, const Seen& b) {
        if (a.x != b.x) {
            return a.x < b.x;
        }
        return decreasing ? a.index > b.index : a.index < b.index;
    });
    return doubtful;
}

void RangeStarts::Keep(std::size_t k, const std::vector<Seen>& doubtful, std::size_t beyond) {
    const std::size_t first = doubtful.size() - beyond;
    for (std::size_t i = 0; i < doubtful.size(); ++i) {
        if (columns[k].empty() || columns[k].back().x != doubtful[i].x) {
            columns[k].push_back({doubtful[i].x, 0, 0});
        }
        ++columns[k].back().points;
        if (i >= first) {
            ++columns[k].back().beyond;
            beyondIndex[k].push_back(doubtful[i].index);
        }
    }
    std::sort(beyondIndex[k].begin(), beyondIndex[k].end());
}

void RangeStarts::SettleRange(std::size_t k) {
    settled[k] = true;  // from here on X tells only outside the doubtful points
    const std::vector<Seen>& points = near[k];
    const std::vector<Seen> doubtful = Doubtful(k);
    std::size_t byX = 0;  // the doubtful points whose X is the start's or beyond
    for (const Seen& p : doubtful) {
        byX += p.x >= ranges[k].from ? 1 : 0;
    }
    // Each near point's place among the doubtful ones; the last `beyond` places lie beyond.
    std::vector<std::size_t> place(points.size(), doubtful.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = 0; j < doubtful.size(); ++j) {
            place[i] = doubtful[j].index == points[i].index ? j : place[i];
        }
    }
    std::size_t best = byX;
    double bestSteps = -1;
    for (std::size_t beyond = 0; beyond <= doubtful.size(); ++beyond) {
        double steps = 0, last = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Seen& p = points[i];
            const bool isBeyond = place[i] < doubtful.size() ? place[i] >= doubtful.size() - beyond
                                                             : SideByX(k, p.x) > 0;
            const double value = base + (p.y - base) / FactorWith(k, isBeyond, p.index, p.x);
            steps += i > 0 ? std::fabs(value - last) : 0;
            last = value;
        }
        // An even choice keeps what X says.
        const bool smoother = bestSteps < 0 || steps < bestSteps * (1 - 1e-12);
        const bool asSmooth = !smoother && steps <= bestSteps * (1 + 1e-12);
        const auto away = [byX](std::size_t n) { return n > byX ? n - byX : byX - n; };
        if (smoother || (asSmooth && away(beyond) < away(best))) {
            best = beyond;
            bestSteps = steps;
        }
    }
    Keep(k, doubtful, best);
}

void RangeStarts::Settle() {
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        SettleRange(k);
    }
}

void RangeStarts::SettleLike(const RangeStarts& guide) {
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        settled[k] = true;
        const std::vector<Seen> doubtful = Doubtful(k);
        // Column by column from the top of X down: the points beyond are the last ones.
        std::size_t beyond = 0;
        std::size_t end = doubtful.size();
        while (end > 0) {
            std::size_t begin = end;
            while (begin > 0 && doubtful[begin - 1].x == doubtful[end - 1].x) {
                --begin;
            }
            const double x = doubtful[end - 1].x;
            std::size_t taken = x >= ranges[k].from ? end - begin : 0;
            for (const Column& column : guide.columns[k]) {
                if (column.x == x && column.points == end - begin) {
                    taken = column.beyond;
                }
            }
            // Beyond points form the top of X: below a column not wholly beyond, none is.
            beyond += taken;
            if (taken < end - begin) {
                break;
            }
            end = begin;
        }
        Keep(k, doubtful, beyond);
    }
}
