// Fuzz target: a whole conversion of the input as a source, in both table layouts.
//
// After every conversion, whatever it made of the bytes: no temporary curve file is left in the
// private TMPDIR, a conversion that failed left no table, one that succeeded left its table,
// and the source still holds the input byte for byte. A source of several pages is converted
// page by page as well, as the batch converts it, under the same rules.
#include <cstddef>  // size_t
#include <cstdint>  // int32_t, uint8_t
#include <filesystem>
#include <string>
#include <vector>

#include "extract/converter.h"  // Converter
#include "fuzz/fuzz_files.h"
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY
#include "scan/pages.h"            // FindPages
#include "support/text_stream.h"

namespace {

constexpr std::size_t kMaxSource = 1 << 20;
constexpr std::size_t kMaxPages = 4;  // enough to reach every page path; more only cost time

std::string SourcePath() {
    return FuzzDir() + "/plot.ps";
}

std::string LeftoverIn(const std::string& dir) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names += " " + entry.path().filename().string();
    }
    return names;
}

// Converts the source (only the page `page` when one is given) and holds the conversion to the
// rules.
void ConvertOnce(const std::string& source, int32_t format, const PageRange* page, int32_t number,
                 int32_t count) {
    const std::string stem = FuzzDir() + "/plot";
    const std::string table =
        page != nullptr ? stem + "_page" + std::to_string(number) + ".txt" : stem + ".txt";
    std::filesystem::remove(table);
    int result;
    {
        TextStream log;
        log.Open((FuzzDir() + "/log.txt").c_str(), TextStream::TEXT);
        Converter converter(SourcePath().c_str(), nullptr, format);
        if (page != nullptr) {
            converter.SelectPage(page->first, page->end, number, count);
        }
        result = converter.Convert(nullptr, log);
    }
    const std::string what = (format == FORMAT_XYXY ? std::string("X-Y-X-Y") : "X-Y-Y-Y") +
                             (page != nullptr ? ", page " + std::to_string(number) : "") + ": ";
    const std::string left = LeftoverIn(FuzzTempDir());
    if (!left.empty()) {
        Broken(what + "the conversion left temporary files:" + left);
    }
    if (result == 0 && Exists(table)) {
        Broken(what + "a failed conversion left a table");
    }
    if (result == 1 && !Exists(table)) {
        Broken(what + "a successful conversion left no table");
    }
    if (ReadBytes(SourcePath()) != source) {
        Broken(what + "the conversion changed its source");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzDir();  // TMPDIR is private from here on
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > kMaxSource) {
        return -1;  // offsets are 32-bit; a larger input shows nothing new here
    }
    const std::string source(reinterpret_cast<const char*>(data), size);
    WriteBytes(SourcePath(), data, size);
    const std::vector<PageRange> pages = FindPages(SourcePath().c_str());
    for (int32_t format : {FORMAT_XYYY, FORMAT_XYXY}) {
        ConvertOnce(source, format, nullptr, 0, 0);
        const int32_t count = static_cast<int32_t>(pages.size());
        for (std::size_t k = 0; k < pages.size() && k < kMaxPages; ++k) {
            ConvertOnce(source, format, &pages[k], static_cast<int32_t>(k + 1), count);
        }
    }
    return 0;
}
