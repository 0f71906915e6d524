// A whole conversion of a large plot from the plot writer, against reading the same file ten
// times with cat, and the peak memory of converting that plot and one ten times smaller.
//
//   bench_convert [--points N]      the report (default N = 120000 observed points, about
//                                   1.1 million source lines; the small plot has N / 10)
//   bench_convert --convert FILE    converts one file (the child measured by /usr/bin/time -v)
//
// Every figure comes from this one run: the plots are written into a fresh temporary
// directory, read once into the page cache, then timed, and removed at the end.
#include <algorithm>  // sort
#include <chrono>
#include <cstdio>   // printf, popen: the child measured by /usr/bin/time
#include <cstdlib>  // system, strtoul
#include <cstring>  // strcmp, strstr
#include <filesystem>
#include <string>
#include <vector>

#include "extract/converter.h"
#include "extract/converter.h"
#include "output/output_format.h"  // FORMAT_XYYY
#include "support/text_stream.h"
#include "tools/examples.h"  // WriteLargePlot

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Converts one source; the log goes beside it. 1 when the table was written.
int ConvertOne(const std::string& source) {
    TextStream log;
    log.Open((source + ".log").c_str(), TextStream::TEXT);
    Converter converter(source.c_str(), nullptr, FORMAT_XYYY);
    return converter.Convert(nullptr, log);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of the median of `runs` in-process conversions.
double ConversionSeconds(const std::string& source, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        if (ConvertOne(source) != 1) {
            std::fprintf(stderr, "bench_convert: %s did not convert\n", source.c_str());
            std::exit(1);
        }
        times.push_back(Seconds(start));
    }
    return Median(times);
}

// Seconds of the median of `runs` rounds of ten `cat FILE > /dev/null`.
double TenCatsSeconds(const std::string& source, int runs) {
    const std::string command = "cat '" + source + "' > /dev/null";
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 10; ++i) {
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "bench_convert: cat failed\n");
                std::exit(1);
            }
        }
        times.push_back(Seconds(start));
    }
    return Median(times);
}

// The peak resident set of a child that converts the source, from /usr/bin/time -v, in KiB.
long PeakKiB(const std::string& self, const std::string& source) {
    const std::string command =
        "/usr/bin/time -v '" + self + "' --convert '" + source + "' 2>&1 >/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    long kib = -1;
    char line[512];
    const char key[] = "Maximum resident set size (kbytes):";
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const char* at = std::strstr(line, key);
        if (at != nullptr) {
            kib = std::strtol(at + sizeof key - 1, nullptr, 10);
        }
    }
    return pclose(pipe) == 0 ? kib : -1;
}

long LineCount(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    long lines = 0;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) {
        lines += c == '\n';
    }
    if (f != nullptr) {
        std::fclose(f);
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--convert") == 0) {
        return ConvertOne(argv[2]) == 1 ? 0 : 1;
    }
    std::size_t points = 120000;
    if (argc == 3 && std::strcmp(argv[1], "--points") == 0) {
        points = std::strtoul(argv[2], nullptr, 10);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_convert [--points N] | --convert FILE\n");
        return 2;
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("bench_convert_" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string large = (dir / "large.ps").string();
    const std::string small = (dir / "small.ps").string();
    std::string error;
    if (!gsasplot::WriteLargePlot(large, points, error) ||
        !gsasplot::WriteLargePlot(small, points / 10, error)) {
        std::fprintf(stderr, "bench_convert: %s\n", error.c_str());
        return 1;
    }
    const long lines = LineCount(large);
    const double megabytes = std::filesystem::file_size(large) / 1e6;
    TenCatsSeconds(large, 1);  // into the page cache

    const double convert = ConversionSeconds(large, 3);
    const double cats = TenCatsSeconds(large, 3);
    const long peakLarge = PeakKiB(self, large);
    const long peakSmall = PeakKiB(self, small);
    std::printf("large plot: %zu points, %ld lines, %.1f MB\n", points, lines, megabytes);
    std::printf("conversion (median of 3):       %8.3f s\n", convert);
    std::printf("ten cats (median of 3 rounds):  %8.3f s\n", cats);
    std::printf("conversion / ten cats:          %8.2f\n", convert / cats);
    std::printf("peak RSS, large plot:           %8ld KiB\n", peakLarge);
    std::printf("peak RSS, plot ten times smaller:%7ld KiB\n", peakSmall);
    std::filesystem::remove_all(dir);
    return peakLarge > 0 && peakSmall > 0 ? 0 : 1;
}
