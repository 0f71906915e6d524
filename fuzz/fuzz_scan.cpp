// Fuzz target: the line classifier and the record buffer against the reference reading.
//
// The input is a source. A record buffer of 30 records is opened over it (and over a range of
// it, as a page is read) and must deliver exactly the reference's records, first in one pass
// of PopRecord, then under a sequence of Peek, Consume, PopRecord, SeekTo, SavePosition and
// RestorePosition drawn from a generator seeded by the input, so that a crash reproduces from
// the input alone. Every answer is checked against a model of the ring over the reference.
#include <cmath>    // signbit
#include <cstddef>  // size_t
#include <cstdint>  // int32_t, uint8_t, uint64_t
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "fuzz/line_reference.h"
#include "scan/record_ring.h"

namespace {

constexpr int32_t kCapacity = 30;  // what the converter opens its buffer with
constexpr std::size_t kMaxSource = 1 << 20;
// Enough to wrap the ring several times and to meet the end, the start and saved places in any
// order; the first pass has already read every record, so more steps add little but time.
constexpr std::size_t kMixedSteps = 200;

// splitmix64: small, and the same sequence on every platform.
class Draws {
public:
    explicit Draws(uint64_t seed) : state(seed) {}
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int32_t Below(uint64_t n) { return static_cast<int32_t>(Next() % n); }

private:
    uint64_t state;
};

uint64_t Fnv1a(const uint8_t* data, std::size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 0x100000001B3ull;
    }
    return h;
}

// Where the check stands, formatted only when one fails (formatting at every step would cost
// most of the run).
struct Place {
    bool ranged = false;
    std::size_t first = 0;
    std::size_t end = 0;
    const char* phase = "";  // "record" of the first pass, "step" of the mixed operations
    std::size_t index = 0;
};
Place place;

std::string Where(const std::string& operation) {
    std::string where;
    if (place.ranged) {
        where = "range " + std::to_string(place.first) + ".." + std::to_string(place.end) + ": ";
    }
    return where + place.phase + " " + std::to_string(place.index) + ": " + operation;
}

std::string Describe(const DrawRecord& r) {
    return "{offset " + std::to_string(r.offset) + ", kind " + std::to_string(r.kind) + ", x " +
           std::to_string(r.x) + ", y " + std::to_string(r.y) + ", value " +
           std::to_string(r.value) + "}";
}

void ExpectRecord(const DrawRecord& got, const ReferenceRecord& want, const char* operation,
                  int32_t argument = 0) {
    const bool same =
        got.kind == want.kind && got.offset == want.offset &&
        (!ReferenceFillsX(want.kind) || got.x == want.x) &&
        (!ReferenceFillsY(want.kind) || got.y == want.y) &&
        (want.kind != RK_LABEL ||
         (got.value == want.value && std::signbit(got.value) == std::signbit(want.value)));
    if (!same) {
        Broken(Where(operation + std::string("(") + std::to_string(argument) + ")") + ": read " +
               Describe(got) + ", the reference reads " +
               Describe({want.offset, want.kind, want.x, want.y, want.value}));
    }
}

// The ring as the reference sees it: the held records are those from `head` on, as many as
// fit, and a dropped closing RK_EOF leaves nothing more to read.
class RingModel {
public:
    explicit RingModel(const std::vector<ReferenceRecord>& records) : records(records) {}
    int32_t Count() const {
        const std::size_t left = records.size() - head;
        return static_cast<int32_t>(left < kCapacity ? left : kCapacity);
    }
    int32_t Consume(int32_t n) {
        const int32_t held = Count();
        const int32_t dropped = n >= 0 && n < held ? n : held;
        head += static_cast<std::size_t>(dropped);
        return dropped;
    }
    int32_t HeadOffset() const { return Count() > 0 ? records[head].offset : 0; }
    // Where a SeekTo to the offset of a record (or 0, the start) takes the head.
    void SeekTo(int32_t offset) {
        head = 0;
        while (offset != 0 && records[head].offset != offset) {
            ++head;
        }
    }
    bool Exhausted() const { return head == records.size(); }
    const ReferenceRecord& At(int32_t distance) const {
        return records[head + static_cast<std::size_t>(distance)];
    }

private:
    const std::vector<ReferenceRecord>& records;
    std::size_t head = 0;
};

void ExpectCount(int32_t got, int32_t want, const char* operation, int32_t argument = 0) {
    if (got != want) {
        Broken(Where(operation + std::string("(") + std::to_string(argument) + ")") + ": " +
               std::to_string(got) + ", the reference expects " + std::to_string(want));
    }
}

// Peek at `distance`: the record there, or RK_NONE, 0 and the other fields untouched.
void CheckPeek(RecordRing& buffer, const RingModel& model, int32_t distance) {
    DrawRecord r{-7, -7, -7, -7, -7.0};
    const int held = buffer.Peek(distance, r.kind, r.x, r.y, r.value, r.offset);
    if (distance >= 0 && distance < model.Count()) {
        ExpectCount(held, model.Count(), "Peek", distance);
        ExpectRecord(r, model.At(distance), "Peek", distance);
    } else if (held != 0 || r.kind != RK_NONE || r.x != -7 || r.y != -7 || r.value != -7.0 ||
               r.offset != -7) {
        Broken(Where("Peek(" + std::to_string(distance) + ")") + " outside the " +
               std::to_string(model.Count()) + " held: " + std::to_string(held) + " and " +
               Describe(r));
    }
}

void CheckState(RecordRing& buffer, const RingModel& model) {
    ExpectCount(buffer.HeadOffset(), model.HeadOffset(), "HeadOffset");
    ExpectCount(buffer.IsExhausted(), model.Exhausted() ? 1 : 0, "IsExhausted");
    CheckPeek(buffer, model, 0);
    CheckPeek(buffer, model, model.Count() - 1);
    CheckPeek(buffer, model, model.Count());
}

void CheckBuffer(const std::string& path, const uint8_t* data, std::size_t first, std::size_t end,
                 bool ranged, Draws& draws) {
    const std::vector<ReferenceRecord> records = ReferenceRecords(data, first, end);
    RecordRing buffer(path.c_str(), kCapacity);
    if (ranged) {
        buffer.SetRange(static_cast<int32_t>(first), static_cast<int32_t>(end));
    }
    if (buffer.Open() != 1) {
        Broken("the record buffer does not open " + path);
    }
    place = {ranged, first, end, "record", 0};

    // One pass, record by record, then the end.
    RingModel model(records);
    for (std::size_t i = 0; i <= records.size(); ++i) {
        place.index = i;
        CheckState(buffer, model);
        DrawRecord r{};
        const int popped = buffer.PopRecord(r.kind, r.x, r.y, r.value, r.offset);
        ExpectCount(popped, i < records.size() ? 1 : 0, "PopRecord");
        if (i < records.size()) {
            ExpectRecord(r, records[i], "PopRecord");
            model.Consume(1);
        }
    }

    // Any mix of the read operations, from the start.
    place.phase = "step";
    ExpectCount(buffer.SeekTo(0), 1, "SeekTo", 0);
    model.SeekTo(0);
    int32_t saved = 0;
    for (std::size_t step = 0; step < kMixedSteps; ++step) {
        place.index = step;
        switch (draws.Below(6)) {
            case 0: {
                const int32_t distance = draws.Below(kCapacity + 4) - 2;
                CheckPeek(buffer, model, distance);
                break;
            }
            case 1: {
                const int32_t want = model.Count();
                DrawRecord r{};
                const int got = buffer.PopRecord(r.kind, r.x, r.y, r.value, r.offset);
                ExpectCount(got, want > 0 ? 1 : 0, "PopRecord");
                if (want > 0) {
                    ExpectRecord(r, model.At(0), "PopRecord");
                    model.Consume(1);
                }
                break;
            }
            case 2: {
                // Mostly what the matcher drops (a pattern of up to 13), now and then all held.
                const int32_t n = draws.Below(8) == 0 ? 40 - draws.Below(42) : draws.Below(14);
                ExpectCount(buffer.Consume(n), model.Consume(n), "Consume", n);
                break;
            }
            case 3: {
                const std::size_t j = static_cast<std::size_t>(draws.Below(records.size() + 1));
                const int32_t offset = j == records.size() ? 0 : records[j].offset;
                ExpectCount(buffer.SeekTo(offset), 1, "SeekTo", offset);
                model.SeekTo(offset);
                break;
            }
            case 4:
                buffer.SavePosition();
                saved = model.HeadOffset();
                break;
            default:
                ExpectCount(buffer.RestorePosition(), 1, "RestorePosition");
                model.SeekTo(saved);
                break;
        }
        CheckState(buffer, model);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > kMaxSource) {
        return -1;  // offsets are 32-bit; a larger input shows nothing new here
    }
    const std::string path = FuzzDir() + "/source.ps";
    WriteBytes(path, data, size);
    Draws draws(Fnv1a(data, size));
    CheckBuffer(path, data, 0, size, false, draws);

    // A range from one record's place to a later one's (or the end), as a page is read.
    const std::vector<ReferenceRecord> whole = ReferenceRecords(data, 0, size);
    const std::size_t a = static_cast<std::size_t>(draws.Below(whole.size()));
    const std::size_t b = a + static_cast<std::size_t>(draws.Below(whole.size() - a));
    CheckBuffer(path, data, static_cast<std::size_t>(whole[a].offset),
                static_cast<std::size_t>(whole[b].offset), true, draws);
    return 0;
}
