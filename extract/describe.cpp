// The description of a converted plot, and the files that describe it beside its table: the JSON
// record and the CIF.
#include <cmath>  // isfinite, log10, lround, fabs

#include "extract/converter.h"
#include "extract/plot_words.h"    // ReadPlotWords
#include "output/cif_writer.h"     // CifRefusal, WriteCif
#include "output/json_writer.h"    // WriteJson
#include "output/output_format.h"  // FORMAT_JSON, FORMAT_CIF, FORMAT_UNSCALE
#include "support/paths.h"         // GetFileNamePart, SamePath

namespace {

// The axis's power of ten from its scale factor, when the factor is one.
void SetPower(AxisDescription& axis, double scale) {
    if (std::isfinite(scale) && scale > 0) {
        axis.hasPower = true;
        axis.power = static_cast<int32_t>(std::lround(std::log10(scale)));
    }
}

// The data values at the frame's two edges along an axis, and one device unit's worth.
void SetRange(AxisDescription& axis, double low, double high, int32_t deviceSpan) {
    axis.low = low;
    axis.high = high;
    axis.deviceUnit = deviceSpan != 0 ? std::fabs(high - low) / deviceSpan : 0;
}

// The values of an axis's numbered ticks, as its calibration holds them.
void SetTicks(AxisDescription& axis, const CalibrationTable& table) {
    for (int32_t k = 0; k < table.Count(); ++k) {
        axis.ticks.push_back(table.PointAt(k)->value);
    }
}

}  // namespace

PlotDescription Converter::DescribePlot(const char* sourceName) {
    PlotDescription d;
    d.source = sourceName;
    d.page = pageNumber;
    d.pages = pageCount;
    const char* tableName = GetFileNamePart(outputPath.c_str());
    d.table = tableName != nullptr ? tableName : outputPath.c_str();
    const RECT& frame = calibrator.Frame();
    ReadPlotWords(ring, matcher, frame, sourcePath.c_str(), d);
    const AxisCalibration& calibration = calibrator.Calibration();
    SetRange(d.x, calibration.MapX(frame.left), calibration.MapX(frame.right),
             frame.right - frame.left);
    SetRange(d.y, calibration.MapY(frame.bottom), calibration.MapY(frame.top),
             frame.top - frame.bottom);
    SetPower(d.x, calibrator.XScale());
    SetPower(d.y, calibrator.YScale());
    SetTicks(d.x, calibration.XTable());
    SetTicks(d.y, calibration.YTable());
    d.dividedBack = (outputFormat & FORMAT_UNSCALE) != 0;
    return d;
}

void Converter::WriteDescriptions(const PlotDescription& d) {
    // Each file is refused as the picture is: by the batch, or because it is the source.
    const auto write =
        [&](const char* extension, const std::string& refusal, const char* what,
            int (*writer)(const char*, const PlotDescription&, const CurveStore&, std::string&)) {
            const std::string path = SideFilePath(extension);
            std::string problem;
            if (path.empty()) {
                problem = std::string(what) + " has no path: the table's path gives none";
            } else if (!refusal.empty()) {
                problem = std::string(what) + " was not written: " + refusal;
            } else if (SamePath(path.c_str(), sourcePath.c_str())) {
                problem = std::string(what) + " was not written: it would replace its source";
            } else {
                writer(path.c_str(), d, store, problem);
            }
            if (!problem.empty()) {
                sideProblems.push_back(problem);
            }
        };
    if ((outputFormat & FORMAT_JSON) != 0) {
        write("json", jsonRefusal, "the record", WriteJson);
    }
    if ((outputFormat & FORMAT_CIF) == 0) {
        return;
    }
    cifNote = CifRefusal(d, store);
    if (!cifNote.empty()) {
        return;
    }
    // A CIF's intensities are counts, never magnified: a table of the values as drawn has
    // been written, so its curves may now be divided back.
    if ((outputFormat & FORMAT_UNSCALE) == 0) {
        passes.DivideBackCurves();
    }
    write("cif", cifRefusal, "the CIF", WriteCif);
}
