// The two layouts of the output table: one X column for all curves, or an X column per curve.
#pragma once

#include <cstdint>  // int32_t

enum OutputFormat : int32_t { FORMAT_XYYY = 0, FORMAT_XYXY = 1 };
