// The JSON record of a plot, written with nlohmann's JSON library.
#include "output/json_writer.h"

#include <cmath>  // isfinite

#include <nlohmann/json.hpp>  // ordered_json: the members in the order written

#include "curves/curve_store.h"
#include "output/side_file.h"     // OpenSideFile, ForEachPoint, ColumnName
#include "scan/number_scan.h"     // ScanReal: a six-digit text read back
#include "support/number_text.h"  // FormatReal
#include "support/text_stream.h"

namespace {

using Json = nlohmann::ordered_json;

// The value as the table's six-digit text reads back; null for none that is finite.
Json Figure(double value) {
    // 0.123456789 is written as 0.123457, and that text read back is what the record holds, so it
    // agrees with the table to the last digit.
    char text[kNumberTextSize];
    const int n = FormatReal(value, text);
    double read = 0;
    // The scan must use up all n characters; a text that is a number only in part gives null, as
    // does an infinity or NaN, for which JSON has no number.
    if (ScanReal(text, text + n, true, read) != n || !std::isfinite(read)) {
        return nullptr;
    }
    return read;
}

// Null keeps a number the title never gave apart from a stated 0.
Json Stated(const StatedNumber& number) {
    return number.known ? Figure(number.value) : Json(nullptr);
}

// For counts such as the histogram or cycle: 3.0 comes out as 3. The cast drops a fraction and
// needs a value that fits int64_t.
Json Whole(const StatedNumber& number) {
    return number.known ? Json(static_cast<int64_t>(number.value)) : Json(nullptr);
}

Json TextOrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

// Position and rotation are left out here; the loop over the other words adds them itself.
Json Label(const PlotLabel& label) {
    return Json{{"raw", label.raw}, {"text", label.text}};
}

// Title and quantity depend on `named`, but the range and device unit are written either way,
// since they come from the calibration and not from the name.
Json Axis(const AxisDescription& axis) {
    Json out;
    out["title"] = axis.named ? Label(axis.title) : Json(nullptr);
    out["quantity"] = axis.named ? Json(axis.quantity) : Json(nullptr);
    out["unit"] = TextOrNull(axis.unit);
    out["power_of_ten"] = axis.hasPower ? Json(axis.power) : Json(nullptr);
    out["range"] = Json::array({Figure(axis.low), Figure(axis.high)});
    out["device_unit"] = Figure(axis.deviceUnit);
    return out;
}

// Each column of the table: its name and category, its points and their extent.
Json Columns(const CurveStore& curves) {
    Json columns = Json::array();
    for (const CurveCategoryEntry* e = curves.Categories(); e->id != CAT_END; ++e) {
        const int32_t count = curves.CurveCount(e->id);
        for (int32_t i = 0; i < count; ++i) {
            int64_t points = 0;
            double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
            // The first point sets all four bounds, so their starting zeros never count: Y values
            // 5, 3, 8 give 3 to 8, not 0 to 8.
            ForEachPoint(*curves.CurveAt(e->id, i), [&](double x, double y) {
                xLow = points == 0 || x < xLow ? x : xLow;
                xHigh = points == 0 || x > xHigh ? x : xHigh;
                yLow = points == 0 || y < yLow ? y : yLow;
                yHigh = points == 0 || y > yHigh ? y : yHigh;
                ++points;
            });
            // Captures `points` by value, so it must be made after the loop has counted them. A
            // curve without points gets null, not a range of 0 to 0.
            const auto range = [points](double low, double high) {
                return points == 0 ? Json(nullptr) : Json::array({Figure(low), Figure(high)});
            };
            columns.push_back(Json{{"name", ColumnName(e->label, count, i)},
                                   {"category", e->label},
                                   {"points", points},
                                   {"x", range(xLow, xHigh)},
                                   {"y", range(yLow, yHigh)}});
        }
    }
    return columns;
}

}  // namespace

// Members come out in the order they are assigned here, so moving a line changes the layout of the
// file.
std::string JsonRecordText(const PlotDescription& d, const CurveStore& curves) {
    Json record;
    record["source"] = d.source;
    // A page count of 0 means the source was taken whole, and the page is then null.
    record["page"] = d.pages > 0 ? Json{{"number", d.page}, {"of", d.pages}} : Json(nullptr);
    record["table"] = d.table;
    Json titles = Json::array();
    for (const PlotLabel& line : d.titles) {
        titles.push_back(Label(line));
    }
    record["titles"] = titles;
    record["experiment"] = TextOrNull(d.experiment);
    record["histogram"] = Whole(d.histogram);
    record["wavelength"] = Stated(d.wavelength);
    record["bank"] = Whole(d.bank);
    record["bank_2theta"] = Stated(d.bankAngle);
    record["cycle"] = Whole(d.cycle);
    record["kind"] = TextOrNull(d.kind);
    record["profile"] = IsProfileKind(d.kind);
    Json ranges = Json::array();
    // Only the start is recorded: a range runs to the start of the next one, so their order
    // matters.
    for (const StatedRange& range : d.scaleRanges) {
        ranges.push_back(Json{{"from", Figure(range.from)}, {"factor", Figure(range.factor)}});
    }
    record["scale_ranges"] = ranges;
    record["axes"] = Json{{"x", Axis(d.x)}, {"y", Axis(d.y)}};
    record["columns"] = Columns(curves);
    Json others = Json::array();
    for (const PlotLabel& label : d.others) {
        Json word = Label(label);
        word["x"] = label.x;
        word["y"] = label.y;
        word["rotated"] = label.rotated;
        others.push_back(word);
    }
    record["other_words"] = others;
    // The texts are UTF-8 already; a byte that is not would be replaced, never thrown over.
    return record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int WriteJson(const char* path, const PlotDescription& description, const CurveStore& curves,
              std::string& problem) {
    // Nothing stands under `path` until the commit; a failed open returns before any text is
    // built.
    TextStream out;
    if (!OpenSideFile(out, path, "the record", problem)) {
        return 0;
    }
    // The dump escapes control characters, so no zero byte in a label can cut the C string short.
    out << JsonRecordText(description, curves).c_str();
    return CommitSideFile(out, path, "the record", problem);
}
