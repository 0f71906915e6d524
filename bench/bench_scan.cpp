// Throughput of the source scan over a large plot file: ReadRecord, RecordRing's PopRecord, the
// bare 79-byte line reading for comparison, and two floors under them (the bytes through the reader
// with their newlines counted, and one step through the reader per line).
//
//   bench_scan [--source=FILE] [--generate-only] [benchmark options]
//
// Without --source a plot file is written to the temporary directory and removed at the end.
// With --source an existing file is scanned as it is, and a missing one is written there and
// kept (--generate-only stops after writing it), so that other tools can read the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>  // uint32_t, uint64_t
#include <cstdio>   // FILE, fopen, fwrite
#include <cstring>  // memchr, memcpy, strcmp, strncmp
#include <filesystem>
#include <random>  // random_device: a temporary name no other run uses
#include <string>
#include <vector>

#include "scan/record.h"
#include "scan/record_ring.h"
#include "support/byte_reader.h"

namespace {

std::string gSource;

// A file of 64 MiB; the scan of a real plot is the same work per line, only shorter.
constexpr std::size_t kSourceBytes = 64u << 20;

// Writes a plot as GSAS draws one: the observed points as crosses, the calculated and
// difference curves and the reflection ticks as polylines, each stroked with "st", and axis
// labels with their fonts, between a few PostScript lines that match no form.
class PlotWriter {
public:
    explicit PlotWriter(std::FILE* file) : file(file) {}

    std::size_t Written() const { return written; }

    void Header() {
        Line("%!PS-Adobe-2.0");
        Line("%%Creator: GSAS POWPLOT");
        Line("/n {newpath} def /m {moveto} def /l {lineto} def /st {stroke} def");
        Line("gsave");
        Line("90 r");
        Line("1 setlinewidth");
    }

    void Block() {
        Labels();
        Crosses(400);
        Polyline(800);  // the calculated curve
        Polyline(800);  // the difference curve
        Ticks(120);
        Line("gct");
        Line("gr");
    }

    void Flush() {
        std::fwrite(pending.data(), 1, pending.size(), file);
        written += pending.size();
        pending.clear();
    }

private:
    int Coordinate() {
        seed = seed * 1664525u + 1013904223u;  // Numerical Recipes' LCG: the same file every run
        return static_cast<int>((seed >> 8) % 9000) + 500;
    }

    void Line(const std::string& text) {
        pending += text;
        pending += '\n';
        if (pending.size() > (1u << 20)) {
            Flush();
        }
    }

    void Pair(const char* before, int x, int y, const char* after) {
        Line(before + std::to_string(x) + " " + std::to_string(y) + after);
    }

    void Labels() {
        Line("Cf 12 sf");
        for (int i = 0; i < 6; ++i) {
            Pair("n ", Coordinate(), Coordinate(), " m");
            Line("( " + std::to_string(i) + ".5 ) s");
        }
        Line("(X10E3) s");
        Pair("", Coordinate(), Coordinate(), "");
    }

    void Crosses(int count) {
        for (int i = 0; i < count; ++i) {
            const int x = Coordinate();
            const int y = Coordinate();
            Pair("n ", x - 8, y, " m");
            Pair("", x + 8, y, " l");
            Pair("n ", x, y - 8, " m");
            Pair("", x, y + 8, " l");
        }
        Line("st");
    }

    void Polyline(int count) {
        Pair("n ", Coordinate(), Coordinate(), " m");
        for (int i = 0; i < count; ++i) {
            Pair("", Coordinate(), Coordinate(), " l");
        }
        Line("st");
    }

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            const int x = Coordinate();
            Pair("n ", x, 700, " m");
            Pair("", x, 760, " l");
        }
        Line("st");
    }

    std::FILE* file;
    std::string pending;
    std::size_t written = 0;
    uint32_t seed = 20220101u;
};

bool WriteSource(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    PlotWriter plot(file);
    plot.Header();
    while (plot.Written() < kSourceBytes) {
        plot.Block();
        plot.Flush();
    }
    plot.Flush();
    return std::fclose(file) == 0;
}

// Bytes and records (or pieces) per second of real time.
void SetCounters(benchmark::State& state, int64_t records) {
    const int64_t bytes = static_cast<int64_t>(std::filesystem::file_size(gSource));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * records);
    state.counters["records"] = static_cast<double>(records);
}

// Runs `scan` over the source, opened afresh, once per iteration; `scan` returns the lines,
// pieces or records it met.
template <typename Scan>
void RunReaderScan(benchmark::State& state, Scan scan) {
    int64_t met = 0;
    for (auto _ : state) {
        ByteReader reader;
        if (!reader.Open(gSource.c_str())) {
            state.SkipWithError("cannot open the source");
            return;
        }
        met = scan(reader);
        benchmark::DoNotOptimize(met);
    }
    SetCounters(state, met);
}

// A line read with ReadLine, when the reader's window holds no whole piece: 1 if it ended at a
// "\n" (consumed), 0 if it stopped at 79 bytes or at the end.
int NewlineRead(ByteReader& reader) {
    char line[80];
    return reader.ReadLine(line, sizeof line) < 79 && !reader.AtEnd() ? 1 : 0;
}

// The "\n" bytes of [bytes, bytes + n), eight at a time: a word's "\n" bytes become zero bytes,
// each zero byte sets the high bit of its byte, and one multiplication adds those bits up.
int64_t CountNewlines(const char* bytes, int n) {
    constexpr uint64_t kEach = 0x0101010101010101ULL;
    constexpr uint64_t kLow7 = 0x7F * kEach;
    int64_t count = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        const uint64_t x = word ^ (0x0A * kEach);
        const uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += static_cast<int64_t>(((zeros >> 7) * kEach) >> 56);
    }
    for (; i < n; ++i) {
        count += bytes[i] == '\n' ? 1 : 0;
    }
    return count;
}

// The first floor: every byte of the source through the reader, its newlines counted a window
// at a time, as wc -l counts them. What remains above it in a scan is the work per line.
void BM_ReaderNewlineCount(benchmark::State& state) {
    RunReaderScan(state, [](ByteReader& reader) {
        int64_t lines = 0;
        const char* bytes = nullptr;
        int32_t position = 0;
        for (int held; (held = reader.Window(bytes, position)) >= 0;) {
            lines += CountNewlines(bytes, held);
            reader.Skip(held);
            lines += NewlineRead(reader);  // the window is used up: this read refills it
        }
        return lines;
    });
}
BENCHMARK(BM_ReaderNewlineCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The second floor: one step through the reader per line, its end found with memchr in the
// window, nothing classified: what any reading of one line per call pays before it looks at
// the line, when each step must wait for the end of the line before.
void BM_ReaderLineSteps(benchmark::State& state) {
    RunReaderScan(state, [](ByteReader& reader) {
        int64_t lines = 0;
        const char* bytes = nullptr;
        int32_t position = 0;
        for (int held; (held = reader.Window(bytes, position)) >= 0; ++lines) {
            const void* newline = held >= 79 ? std::memchr(bytes, '\n', 79) : nullptr;
            if (newline != nullptr) {
                reader.Skip(static_cast<int>(static_cast<const char*>(newline) - bytes) + 1);
            } else {
                NewlineRead(reader);
            }
        }
        return lines;
    });
}
BENCHMARK(BM_ReaderLineSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 79-byte line reading alone, for comparison: every piece copied out, nothing classified.
void BM_ReadLineScan(benchmark::State& state) {
    RunReaderScan(state, [](ByteReader& reader) {
        char line[80];
        int64_t stored = 0;
        int64_t pieces = 0;
        while (!reader.AtEnd()) {
            stored += reader.ReadLine(line, sizeof line);
            ++pieces;
        }
        benchmark::DoNotOptimize(stored);
        return pieces;
    });
}
BENCHMARK(BM_ReadLineScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// One full scan of the source per iteration, opening included.
void BM_ReadRecordScan(benchmark::State& state) {
    RunReaderScan(state, [](ByteReader& reader) {
        int32_t x = 0, y = 0, offset = 0;
        double value = 0;
        int64_t records = 0;
        while (ReadRecord(reader, x, y, value, offset) != RK_EOF) {
            ++records;
        }
        benchmark::DoNotOptimize(x + y + offset);
        benchmark::DoNotOptimize(value);
        return records;
    });
}
BENCHMARK(BM_ReadRecordScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scan through the converter's ring of 30 records, one PopRecord per record.
void BM_BufferPopScan(benchmark::State& state) {
    int64_t records = 0;
    for (auto _ : state) {
        RecordRing buffer(gSource.c_str(), 30);
        if (!buffer.Open()) {
            state.SkipWithError("cannot open the source");
            return;
        }
        int32_t kind = 0, x = 0, y = 0, offset = 0;
        double value = 0;
        records = 0;
        while (buffer.PopRecord(kind, x, y, value, offset) && kind != RK_EOF) {
            ++records;
        }
        benchmark::DoNotOptimize(x + y + offset);
        benchmark::DoNotOptimize(value);
    }
    SetCounters(state, records);
}
BENCHMARK(BM_BufferPopScan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bool generateOnly = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--source=", 9) == 0) {
            gSource = argv[i] + 9;
        } else if (std::strcmp(argv[i], "--generate-only") == 0) {
            generateOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    bool temporary = false;
    if (gSource.empty()) {
        const auto dir = std::filesystem::temp_directory_path();
        gSource = (dir / ("zelk-bench-" + std::to_string(std::random_device{}()) + ".ps")).string();
        temporary = true;
    }
    if (!std::filesystem::exists(gSource) && !WriteSource(gSource)) {
        std::fprintf(stderr, "bench_scan: cannot write %s\n", gSource.c_str());
        return 1;
    }
    int status = 0;
    if (!generateOnly) {
        int restCount = static_cast<int>(rest.size());
        rest.push_back(nullptr);  // argv ends with a null, as main's does
        benchmark::Initialize(&restCount, rest.data());
        if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) {
            status = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }
    if (temporary) {
        std::filesystem::remove(gSource);
    }
    return status;
}
