// The Windows program's settings kept between starts: its table layout and the outputs its
// batches add, in a small text file of their own beside the executable.
#pragma once

#include <cstdint>  // int32_t
#include <string>

#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_CSV, ...

// What the settings file keeps.
struct KeptSettings {
    int32_t layout = FORMAT_XYYY;  // FORMAT_XYYY or FORMAT_XYXY
    // The outputs the next batch adds, as the FileSet's format bits: of FORMAT_CSV,
    // FORMAT_SVG, FORMAT_JSON and FORMAT_CIF, those chosen.
    int32_t outputs = 0;
};

// The file's text for the settings: "key=value" lines ended by CR LF, the version first.
std::string SettingsText(const KeptSettings& settings);

// The settings a file's text holds. The text counts only when it says it is of the one
// version this program writes, 1; then each key it holds with a value understood is taken,
// and every other setting keeps its default. Unknown keys, lines without "=", blanks around
// keys and values, either line end and the case of the letters do not matter. Never fails.
KeptSettings SettingsFromText(const std::string& text);

// The settings of the file `name` beside the executable (where LAD.DAT is); the defaults when
// it is missing, unreadable, too long to be one, or not understood. Silent.
KeptSettings LoadSettings(const char* name);

// Writes the settings to the file `name` beside the executable under a temporary name, put in
// place only when whole: a failure leaves the old file as it was. 1 when written. Silent.
int SaveSettings(const char* name, const KeptSettings& settings);
