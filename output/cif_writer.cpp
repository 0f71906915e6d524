// The powder CIF of a profile plot.
#include "output/cif_writer.h"

#include <algorithm>  // min
#include <cstdint>    // int32_t, int64_t
#include <vector>

#include "curves/curve_store.h"
#include "output/side_file.h"     // OpenSideFile, ForEachPoint
#include "scan/pages.h"           // PageOfText
#include "support/number_text.h"  // FormatReal, FormatInt
#include "support/text_stream.h"

namespace {

struct Point {
    double x;
    double y;
};

// How the profile's X is written: its data name, the factor from the plot's unit to the
// dictionary's, and the name of a reflection's position in the same quantity (null: none).
struct XName {
    const char* quantity;
    const char* unit;
    const char* name;
    double factor;
    const char* cifUnit;  // the dictionary's unit of the name
    const char* peakName;
};
const XName kXNames[] = {
    {"2-theta", "deg", "_pd_meas_2theta_scan", 1, "degrees", "_pd_peak_2theta_centroid"},
    {"time of flight", "ms", "_pd_meas_time_of_flight", 1000, "microseconds", nullptr},
    {"time of flight", "\xC2\xB5s", "_pd_meas_time_of_flight", 1, "microseconds", nullptr},
    {"d-spacing", "\xC3\x85", "_pd_proc_d_spacing", 1, "angstroms", "_pd_peak_d_spacing"},
    {"Q", "\xC3\x85\xE2\x81\xBB\xC2\xB9", "_pd_proc_recip_len_Q", 1, "reciprocal angstroms",
     nullptr},
};

const XName* XNameOf(const AxisDescription& axis) {
    for (const XName& n : kXNames) {
        if (axis.quantity == n.quantity && axis.unit == n.unit) {
            return &n;
        }
    }
    return nullptr;
}

// The curve of a category with the most points; null when it holds none.
CurveFile* Longest(const CurveStore& curves, int32_t category) {
    CurveFile* longest = nullptr;
    for (int32_t i = 0; i < curves.CurveCount(category); ++i) {
        CurveFile* curve = curves.CurveAt(category, i);
        if (longest == nullptr || curve->PointCount() > longest->PointCount()) {
            longest = curve;
        }
    }
    return longest;
}

std::vector<Point> PointsOf(CurveFile* curve) {
    std::vector<Point> points;
    if (curve != nullptr) {
        ForEachPoint(*curve, [&](double x, double y) { points.push_back({x, y}); });
    }
    return points;
}

std::string Number(double value) {
    char text[kNumberTextSize];
    FormatReal(value, text);
    return text;
}

// CIF 1.1 holds ASCII only. A Greek letter becomes the format's own markup for it (\a alpha,
// \q theta, \m mu: the micro sign too, \W Omega, ...), as does the angstrom's letter (\%A); a
// line end or tab stays, and any other character past ASCII or below the blank becomes "?".
std::string CifAscii(const std::string& text) {
    // The markup letter of each Greek letter from alpha on, in Unicode's order (final sigma
    // as sigma).
    static const char kMarkup[] = "abgdezhqiklmnxoprsstufcyw";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += c >= ' ' || c == '\n' || c == '\t' ? static_cast<char>(c) : '?';
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t end = i + 1;
        while (end < text.size() && end < i + length &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
        uint32_t code = 0;
        if (length == 2 && end == i + 2) {
            code = (uint32_t{c} & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        }
        if (code == 0xB5) {
            out += "\\m";
        } else if (code == 0xC5 || code == 0xE5) {
            out += code == 0xC5 ? "\\%A" : "\\%a";  // the angstrom's letter
        } else if (code >= 0x3B1 && code <= 0x3C9) {
            out += std::string("\\") + kMarkup[code - 0x3B1];
        } else if (code >= 0x391 && code <= 0x3A9 && code != 0x3A2) {
            out += std::string("\\") + static_cast<char>(kMarkup[code - 0x391] - 'a' + 'A');
        } else {
            out += '?';
        }
        i = end;
    }
    return out;
}

// A text value: bare where CIF allows it, else quoted, else a text field; in CIF 1.1's ASCII.
std::string TextValue(const std::string& raw) {
    const std::string text = CifAscii(raw);
    bool bare = !text.empty() && text[0] != '_' && text[0] != '#' && text[0] != '$' &&
                text[0] != '\'' && text[0] != '"' && text[0] != '[' && text[0] != ';';
    bool quotable = text.find('\n') == std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bare = bare && text[i] > ' ' && text[i] != '\x7F';
        quotable = quotable && !(text[i] == '\'' && (i + 1 == text.size() || text[i + 1] == ' '));
    }
    if (bare && text.compare(0, 5, "data_") != 0 && text != "?" && text != ".") {
        return text;
    }
    return quotable ? "'" + text + "'" : "\n;\n" + text + "\n;";
}

// A data item's line: its name and value, a text field on the lines after the name.
std::string ItemLine(const std::string& name, const std::string& value) {
    return name + (value[0] == '\n' ? "" : " ") + value + "\n";
}

// The data block's name: the source's without its extension, the page after it, a Greek
// letter as its markup letter alone (alpha "a"), and every other character that a block name
// cannot hold as "_".
std::string BlockName(const PlotDescription& d) {
    const std::string ascii = CifAscii(d.source.substr(0, d.source.find_last_of('.')));
    std::string stem;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == '\\') {  // a letter's markup: the letter alone
            i += i + 1 < ascii.size() && ascii[i + 1] == '%' ? 1 : 0;
            continue;
        }
        const char c = ascii[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        stem += plain ? c : '_';
    }
    if (d.pages > 0) {
        stem += "_page" + std::to_string(d.page);
    }
    return stem.empty() ? "zelk" : stem;
}

// One row of the profile: X, and the observed and calculated values there (`has` false: "?").
struct ProfileRow {
    double x;
    double observed;
    double calculated;
    bool hasObserved;
    bool hasCalculated;
};

// The two curves merged by X, as the table's one-X layout merges them: a row per X, in the
// order the observed points run.
std::vector<ProfileRow> MergeProfile(const std::vector<Point>& observed,
                                     const std::vector<Point>& calculated, bool decreasing) {
    std::vector<ProfileRow> rows;
    std::size_t i = 0, j = 0;
    const auto before = [decreasing](double a, double b) { return decreasing ? a > b : a < b; };
    while (i < observed.size() || j < calculated.size()) {
        const bool takeObserved = i < observed.size() && (j == calculated.size() ||
                                                          !before(calculated[j].x, observed[i].x));
        const double x = takeObserved ? observed[i].x : calculated[j].x;
        ProfileRow row{x, 0, 0, false, false};
        if (i < observed.size() && observed[i].x == x) {
            row.observed = observed[i++].y;
            row.hasObserved = true;
        }
        if (j < calculated.size() && calculated[j].x == x) {
            row.calculated = calculated[j++].y;
            row.hasCalculated = true;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string ValueOr(bool has, double value) {
    return has ? Number(value) : "?";
}

// The text in lines of at most `width` characters, broken at blanks (a longer word stands
// alone), its own line ends kept.
std::string Wrapped(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        if (end == text.size() || text[end] == '\n') {
            out += line + (end == text.size() ? "" : "\n");
            line.clear();
        }
        at = end + 1;
    }
    return out;
}

// How the values came about and how close they are, for _pd_proc_info_data_reduction.
std::string Reduction(const PlotDescription& d, const XName& xName, bool positions) {
    std::string text = "Read from the GSAS plot " + d.source;
    if (d.pages > 0) {
        text += " (" + PageOfText(d.page, d.pages) + ")";
    }
    text += " by ZELK " ZELK_VERSION
            ", which takes each value from the device coordinates GSAS drew it at, calibrated "
            "through the numbered ticks of the axes. A value is as close as one device unit: " +
            Number(d.x.deviceUnit * xName.factor) + " " + xName.cifUnit + " in X (" + xName.name +
            "), " + Number(d.y.deviceUnit) + (d.y.unit.empty() ? "" : " " + d.y.unit) +
            " in the intensities.";
    if (!d.scaleRanges.empty()) {
        text += "\nGSAS drew the profile larger from some X on (";
        for (std::size_t k = 0; k < d.scaleRanges.size(); ++k) {
            text += (k > 0 ? ", x" : "x") + Number(d.scaleRanges[k].factor) + " from " +
                    Number(d.scaleRanges[k].from * xName.factor);
        }
        text += "); the intensities are divided back by those factors.";
    }
    if (!positions) {
        text +=
            "\nThe plot's reflection positions are left out: no data name of the "
            "dictionaries holds a reflection's position in this quantity.";
    }
    return Wrapped(text, 78);
}

}  // namespace

std::string CifRefusal(const PlotDescription& d, const CurveStore& curves) {
    if (d.kind.empty()) {
        return "no CIF: its title names no kind of plot";
    }
    if (!IsProfileKind(d.kind)) {
        return "no CIF: its kind is " + d.kind + ", not a profile";
    }
    if (XNameOf(d.x) == nullptr) {
        return "no CIF: its X axis names no quantity of a powder profile";
    }
    if (Longest(curves, CAT_EXP) == nullptr) {
        return "no CIF: it holds no observed points";
    }
    return std::string();
}

int WriteCif(const char* path, const PlotDescription& d, const CurveStore& curves,
             std::string& problem) {
    const XName& xName = *XNameOf(d.x);
    CurveFile* observedCurve = Longest(curves, CAT_EXP);
    CurveFile* calculatedCurve = Longest(curves, CAT_THE);
    const std::vector<ProfileRow> rows =
        MergeProfile(PointsOf(observedCurve), PointsOf(calculatedCurve),
                     observedCurve->Direction() == DIR_DECREASING);
    const bool positions = xName.peakName != nullptr && curves.CurveCount(CAT_REF) > 0;

    TextStream out;
    if (!OpenSideFile(out, path, "the CIF", problem)) {
        return 0;
    }
    const std::string block = BlockName(d);
    out << "#\\#CIF_1.1\n# A powder profile read back from a GSAS plot by ZELK " ZELK_VERSION "\n";
    out << ("\ndata_" + block + "\n").c_str();
    out << ItemLine("_pd_block_id", TextValue(block + "|ZELK")).c_str();
    out << ItemLine("_computing_data_reduction", TextValue("ZELK " ZELK_VERSION)).c_str();
    if (d.wavelength.known) {
        out << ItemLine("_diffrn_radiation_wavelength", Number(d.wavelength.value)).c_str();
    }
    if (d.bankAngle.known) {
        out << ItemLine("_pd_meas_2theta_fixed", Number(d.bankAngle.value)).c_str();
    }
    out << ItemLine("_pd_proc_number_of_points", std::to_string(rows.size())).c_str();
    out << ItemLine("_pd_proc_info_data_reduction", TextValue(Reduction(d, xName, positions)))
               .c_str();

    out << ("\nloop_\n" + std::string(xName.name) + "\n_pd_proc_intensity_total\n").c_str();
    if (calculatedCurve != nullptr) {
        out << "_pd_calc_intensity_total\n";
    }
    for (const ProfileRow& row : rows) {
        std::string line =
            Number(row.x * xName.factor) + " " + ValueOr(row.hasObserved, row.observed);
        if (calculatedCurve != nullptr) {
            line += " " + ValueOr(row.hasCalculated, row.calculated);
        }
        out << (line + "\n").c_str();
    }

    if (positions) {
        // Each tick is a peak of its own, and the reflections tell each peak's phase: the
        // phases in the order of their rows in the table, numbered from 1.
        std::string peaks = "\nloop_\n_pd_peak_id\n" + std::string(xName.peakName) + "\n";
        std::string reflections = "\nloop_\n_pd_refln_peak_id\n_pd_refln_phase_id\n";
        int64_t id = 0;
        for (int32_t phase = 0; phase < curves.CurveCount(CAT_REF); ++phase) {
            ForEachPoint(*curves.CurveAt(CAT_REF, phase), [&](double x, double) {
                ++id;
                peaks += std::to_string(id) + " " + Number(x * xName.factor) + "\n";
                reflections += std::to_string(id) + " " + std::to_string(phase + 1) + "\n";
            });
        }
        out << peaks.c_str() << reflections.c_str();
    }
    return CommitSideFile(out, path, "the CIF", problem);
}
