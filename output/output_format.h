// The two layouts of the output table, and the choices that a batch may add to its layout.
#pragma once

#include <cstdint>  // int32_t

enum OutputFormat : int32_t { FORMAT_XYYY = 0, FORMAT_XYXY = 1 };

// Bits added to a layout for one batch: they travel with the FileSet's format to the converter,
// which alone reads them. The layout stays the value the format dialog and its menu show, so
// whatever keeps or shows a layout takes it through LayoutOf.
enum OutputFormatBit : int32_t {
    FORMAT_LAYOUT = 1,   // the bit that holds the layout
    FORMAT_CSV = 0x100,  // the table as NAME.csv: comma-separated, LF line ends, clean names
    FORMAT_SVG = 0x200,  // a picture of the table, NAME.svg, beside it
    // The profile of a plot that GSAS drew larger in some ranges, divided back to its counts.
    FORMAT_UNSCALE = 0x400,
    FORMAT_JSON = 0x800,  // the plot's words and figures, NAME.json, beside the table
    FORMAT_CIF = 0x1000,  // a profile plot as a powder CIF, NAME.cif, beside the table
};

// FORMAT_XYYY or FORMAT_XYXY, whatever else the format asks for.
inline int32_t LayoutOf(int32_t format) {
    return format & FORMAT_LAYOUT;
}
