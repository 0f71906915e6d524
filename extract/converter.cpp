// Construction of the converter, its page and the paths beside its table, and the opening of
// its source.
#include <cstring>  // strlen, strrchr, memcpy
#include <string>

#include "extract/converter.h"
#include "output/output_format.h"  // FORMAT_CSV
#include "scan/pages.h"            // kPageMark
#include "support/paths.h"

namespace {

// The converter takes paths one character longer than a path buffer holds: its fields have
// room for the terminator beyond kPathBytes characters.
constexpr std::size_t kMaxPath = kPathBytes;

// The source as the converter takes it: empty when it or the output path is too long (or
// there is none), which fails its conversion.
const char* AcceptedSource(const char* source, const char* output) {
    if (source == nullptr || std::strlen(source) > kMaxPath) {
        return "";
    }
    if (output != nullptr && std::strlen(output) > kMaxPath) {
        return "";
    }
    return source;
}

}  // namespace

Converter::Converter(const char* source, const char* output, int32_t format)
    : outputFormat(format),
      ring(AcceptedSource(source, output), kRingSize),
      matcher(ring, automaton, shapes),
      calibrator(ring, matcher, shapes, sourcePath),
      store(CurveCategory),
      passes(ring, matcher, shapes, calibrator.Calibration(), store, curveMemory, sourcePath,
             format),
      pageFirst(0),
      pageEnd(0),
      pageNumber(0),
      pageCount(0) {
    sourcePath[0] = 0;
    outputPath[0] = 0;
    if (AcceptedSource(source, output)[0] == '\0') {
        return;
    }
    std::memcpy(sourcePath, source, std::strlen(source) + 1);
    if (output != nullptr) {
        std::memcpy(outputPath, output, std::strlen(output) + 1);
    } else {
        // The table goes beside its source: run1.ps gives run1.txt (run1.csv when the table
        // is comma-separated). The field has room for the longer result, which at worst adds
        // ".txt" to 260 characters; what does not fit is refused by leaving the output path
        // empty.
        char scratch[kMaxPath + 8];
        std::memcpy(scratch, source, std::strlen(source) + 1);
        const char* extension = (format & FORMAT_CSV) != 0 ? "csv" : "txt";
        if (ChangeExtension(scratch, extension) == 0 && std::strlen(scratch) <= kMaxPath) {
            std::memcpy(outputPath, scratch, std::strlen(scratch) + 1);
        }
    }
}

void Converter::SelectPage(int32_t first, int32_t end, int32_t number, int32_t count) {
    pageFirst = first;
    pageEnd = end;
    pageNumber = number;
    pageCount = count;
    // run1.txt becomes run1_page2.txt: the page's mark goes before the table's extension.
    const std::size_t length = std::strlen(outputPath);
    const char* dot = std::strrchr(outputPath, '.');
    if (length == 0 || dot == nullptr) {
        return;
    }
    const std::string paged = std::string(static_cast<const char*>(outputPath), dot) + kPageMark +
                              std::to_string(number) + dot;
    if (paged.size() > kMaxPath) {
        outputPath[0] = 0;
        return;
    }
    std::memcpy(outputPath, paged.c_str(), paged.size() + 1);
}

int Converter::OpenSource() {
    if (pageCount > 0) {
        ring.SetRange(pageFirst, pageEnd);
    }
    return ring.Open() == 1 ? 1 : 0;
}

std::string Converter::SideFilePath(const char* extension) const {
    // At worst the extension adds ".json" to the table's path.
    char sidePath[kPathBytes + 8];
    std::memcpy(sidePath, outputPath, std::strlen(outputPath) + 1);
    if (outputPath[0] == '\0' || ChangeExtension(sidePath, extension) != 0 ||
        std::strlen(sidePath) > kPathBytes) {
        return std::string();
    }
    return sidePath;
}

void Converter::RefuseSideFile(const char* extension, const std::string& why) {
    (std::string(extension) == "cif" ? cifRefusal : jsonRefusal) = why;
}
