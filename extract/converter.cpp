// Construction of the converter, its page and the paths beside its table, and the opening of
// its source.
#include <cstring>  // strlen
#include <string>

#include "extract/converter.h"
#include "output/output_format.h"  // FORMAT_CSV
#include "scan/pages.h"            // kPageMark
#include "support/paths.h"         // ChangeExtension, kPlatformPaths

namespace {

// Whether the path is as long as the platform's paths may be, or shorter.
bool Fits(std::size_t length) {
    return kPlatformPaths.longestPath == 0 || length <= kPlatformPaths.longestPath;
}

bool BothFit(const char* source, const char* output) {
    return Fits(std::strlen(source)) && (output == nullptr || Fits(std::strlen(output)));
}

// The source as the converter takes it: empty when it or the output path is too long (or
// there is none), which fails its conversion.
std::string AcceptedSource(const char* source, const char* output) {
    return source != nullptr && BothFit(source, output) ? source : std::string();
}

// The path with its extension changed; empty when that gives none or a path too long.
std::string WithExtension(const std::string& path, const char* extension) {
    std::string changed = path;
    changed.resize(path.size() + std::strlen(extension) + 2);  // room for "." and the extension
    if (path.empty() || ChangeExtension(&changed[0], extension) != 0) {
        return std::string();
    }
    changed.resize(std::strlen(changed.c_str()));
    return Fits(changed.size()) ? changed : std::string();
}

}  // namespace

Converter::Converter(const char* source, const char* output, int32_t format)
    : outputFormat(format),
      sourcePath(AcceptedSource(source, output)),
      pathTooLong(source != nullptr && !BothFit(source, output)),
      ring(sourcePath.c_str(), kRingSize),
      matcher(ring, automaton, shapes),
      calibrator(ring, matcher, shapes, sourcePath.c_str()),
      store(CurveCategory),
      passes(ring, matcher, shapes, calibrator.Calibration(), store, curveMemory,
             sourcePath.c_str(), format),
      pageFirst(0),
      pageEnd(0),
      pageNumber(0),
      pageCount(0) {
    if (sourcePath.empty()) {
        return;
    }
    // The table goes beside its source unless told otherwise: run1.ps gives run1.txt (run1.csv
    // when the table is comma-separated).
    outputPath = output != nullptr
                     ? std::string(output)
                     : WithExtension(sourcePath, (format & FORMAT_CSV) != 0 ? "csv" : "txt");
}

void Converter::SelectPage(int32_t first, int32_t end, int32_t number, int32_t count) {
    pageFirst = first;
    pageEnd = end;
    pageNumber = number;
    pageCount = count;
    // run1.txt becomes run1_page2.txt: the page's mark goes before the table's extension.
    const std::size_t dot = outputPath.rfind('.');
    if (outputPath.empty() || dot == std::string::npos) {
        return;
    }
    const std::string paged =
        outputPath.substr(0, dot) + kPageMark + std::to_string(number) + outputPath.substr(dot);
    outputPath = Fits(paged.size()) ? paged : std::string();
}

int Converter::OpenSource() {
    if (pageCount > 0) {
        ring.SetRange(pageFirst, pageEnd);
    }
    return ring.Open() == 1 ? 1 : 0;
}

std::string Converter::SideFilePath(const char* extension) const {
    return WithExtension(outputPath, extension);
}

void Converter::RefuseSideFile(const char* extension, const std::string& why) {
    (std::string(extension) == "cif" ? cifRefusal : jsonRefusal) = why;
}
