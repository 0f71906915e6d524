// A second, deliberately plain reading of the source line rules, for the classifier's fuzzer.
//
// It works on bytes in memory, one rule after another as the rules are written (line pieces of
// at most 79 bytes, trimming, tokens, number prefixes, the forms by token count), and shares no
// code with scan/: where the two disagree, one of them misreads the rules.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int32_t, uint8_t
#include <vector>

struct ReferenceRecord {
    int32_t offset;  // of the line (piece); the end of the bytes read for the closing RK_EOF
    int32_t kind;    // a RecordKind
    int32_t x;       // meaningful only for the kinds that carry it
    int32_t y;
    double value;  // RK_LABEL only
};

// Every record of the bytes [first, end) of `data`, the closing RK_EOF included, with offsets
// counted from the start of `data`.
std::vector<ReferenceRecord> ReferenceRecords(const uint8_t* data, std::size_t first,
                                              std::size_t end);

bool ReferenceFillsX(int32_t kind);
bool ReferenceFillsY(int32_t kind);
