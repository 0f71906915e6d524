// Streams the lines of a plot file: the drawing forms, line ends, blank lines, byte offsets.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int32_t, int64_t
#include <cstdio>   // FILE
#include <initializer_list>
#include <string>

#include "tools/plot.h"  // LineEnd

namespace gsasplot {

// The extent of every move and line point written, as a reader's bounds pass sees it.
struct Extent {
    bool any = false;
    int64_t points = 0;
    int32_t left = 0, right = 0, bottom = 0, top = 0;

    void Add(int32_t x, int32_t y);
};

// A number right-aligned in `width` columns, with at least one blank before it: a field of
// GSAS's fixed-width lines, which never runs into the field before it.
std::string Field(int64_t number, int width);

class LineSink {
public:
    // `fields`: numbers in GSAS's fixed-width fields, otherwise single-spaced.
    LineSink(LineEnd line_end, int blank_every, bool fields = false);
    ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    bool Open(const std::string& path);
    bool Close();  // false when any write failed
    int64_t Offset() const { return written + static_cast<int64_t>(used); }
    const Extent& Drawn() const { return extent; }
    void RestartExtent() { extent = Extent(); }  // at the start of each page

    // The line forms a reader classifies; coordinates in device units. In fields, as GSAS
    // writes them: "n" and widths 6 and 5; widths 5 and 5; "Cf" and 4; 2 and 2; 4.
    void Move(int32_t x, int32_t y);       // "n X Y m"
    void LineTo(int32_t x, int32_t y);     // "X Y l"
    void RLineTo(int32_t dx, int32_t dy);  // "DX DY rlineto"
    void Stroke();                         // "st"
    void Font(int32_t size);               // "Cf SIZE sf"
    void Show(const std::string& text);    // "(TEXT) s", with ( ) and \ escaped
    // "(text) s" with the text as it is: GSAS writes parentheses that pair up unescaped.
    void ShowAsWritten(const std::string& text);
    // "(TEXT) s" with ( and ) escaped and every backslash kept: GSAS's own escapes ("2\gH" for
    // two-theta, "\u" for a superscript) in a title or an axis name.
    void ShowWithEscapes(const std::string& text);
    void ShowExponent(int n);            // "(X10E<n>) s"; in fields "(X10\u<n> ) s", n in 2
    void SaveAndTranslate();             // "gct"
    void Rotate(int32_t degrees);        // "90 r"
    void Restore();                      // "gr"
    void Line(const std::string& text);  // a line of any other form
    void Words(std::initializer_list<int64_t> numbers, const char* tail);  // "1 2 3 tail"

private:
    void Put(const char* bytes, std::size_t n);
    void PutNumber(int64_t number);
    void PutField(int64_t number, int width);  // as Field(), widths up to 8
    void EndLine();
    void Flush();

    std::FILE* file = nullptr;
    LineEnd lineEnd;
    int blankEvery;
    bool fields;
    int64_t lines = 0;
    int64_t written = 0;  // bytes handed to the file
    std::size_t used = 0;
    bool failed = false;
    Extent extent;
    char buffer[1 << 16];
};

}  // namespace gsasplot
