// The failure lines of a conversion's log block that the batch also gives as reasons.
#pragma once

#include <string>

inline constexpr char kFormatProblemLine[] = "Source file format problem.\n";
inline constexpr char kOutputErrorLine[] = "Error with output file.\n";
inline constexpr char kSourceErrorLine[] = "Error with Source file.\n";
inline constexpr char kNameErrorLine[] = "Source File Name Error.\n";

// A log line as a failure's reason: without its line end.
inline std::string ReasonOf(const char* line) {
    std::string reason = line;
    while (!reason.empty() && reason.back() == '\n') {
        reason.pop_back();
    }
    return reason;
}
