// A PostScript page from some other program: a reader of GSAS plots finds nothing in it.
#include <cstdio>  // FILE, fopen, fputs

#include "tools/plot.h"

namespace gsasplot {

bool WriteNotAPlot(const std::string& path, LineEnd line_end) {
    // Every line uses the full operator names, so no line has the form of a drawing record.
    static const char* const kLines[] = {
        "%!PS-Adobe-3.0",
        "%%Creator: a drawing program",
        "%%BoundingBox: 0 0 612 792",
        "%%Pages: 1",
        "%%EndComments",
        "%%Page: 1 1",
        "/Helvetica-Bold findfont 22 scalefont setfont",
        "72 700 moveto (Sample holder, top view) show",
        "/Helvetica findfont 12 scalefont setfont",
        "72 676 moveto (Flat-plate holder for powder samples; sizes in millimetres.) show",
        "2 setlinewidth",
        "newpath 306 420 150 0 360 arc closepath stroke",
        "newpath 306 420 60 0 360 arc closepath gsave 0.85 setgray fill grestore stroke",
        "0.5 setlinewidth",
        "newpath 246 300 moveto 366 300 lineto stroke",
        "newpath 246 294 moveto 246 306 lineto stroke",
        "newpath 366 294 moveto 366 306 lineto stroke",
        "282 282 moveto (well 24.0) show",
        "newpath 156 600 moveto 456 600 lineto stroke",
        "270 610 moveto (holder 60.0) show",
        "72 200 moveto (Fill the well level with the rim and press with a glass slide.) show",
        "72 184 moveto (Remove the excess powder with a razor blade before mounting.) show",
        "showpage",
        "%%EOF",
    };
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = true;
    for (const char* line : kLines) {
        ok = std::fputs(line, file) >= 0 && ok;
        ok = std::fputs(line_end == LineEnd::CRLF ? "\r\n" : "\n", file) >= 0 && ok;
    }
    return std::fclose(file) == 0 && ok;
}

}  // namespace gsasplot
