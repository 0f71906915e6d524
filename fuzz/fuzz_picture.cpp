// Fuzz target: any bytes as a table, drawn by the picture writer.
//
// The input is the text of a table, in whichever layout and separator its header makes it (the
// seeds are this program's own tables: tab-separated and CSV, X-Y-Y-Y and X-Y-X-Y). Whatever
// the bytes, the table can be read, so a picture must be written; it must be whole (from the
// XML declaration to the closing tag), hold only valid UTF-8 and no control byte but the line
// end, since every text of the table reaches it escaped, and leave no temporary file beside it.
#include <cstddef>  // size_t
#include <cstdint>  // uint8_t, uint32_t
#include <filesystem>
#include <string>

#include "fuzz/fuzz_files.h"
#include "output/svg_writer.h"

namespace {

constexpr std::size_t kMaxTable = 1 << 20;

// The offset of the first byte that breaks UTF-8 or is a control other than "\n"; npos if none.
// Each character is decoded and its value held to the shortest form and to Unicode's range, a
// reading of its own beside the writer's test of the lead byte and the first continuation.
std::size_t FirstBadByte(const std::string& text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        std::size_t length = 1;
        uint32_t value = c;
        uint32_t least = 0;
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            value = c & 0x1f;
            least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            value = c & 0x0f;
            least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            value = c & 0x07;
            least = 0x10000;
        } else if (c >= 0x80) {
            return i;  // a continuation byte without its lead, or no lead byte at all
        }
        if (i + length > n) {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((b[i + k] & 0xc0) != 0x80) {
                return i;
            }
            value = value << 6 | (b[i + k] & 0x3f);
        }
        const bool control = value < 0x20 ? value != '\n' : value == 0x7f;
        if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff) || control) {
            return i;
        }
        i += length;
    }
    return std::string::npos;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzDir();  // TMPDIR is private from here on
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > kMaxTable) {
        return -1;  // a longer table only repeats its rows
    }
    const std::string dir = FuzzDir() + "/picture";
    std::filesystem::create_directory(dir);
    const std::string table = dir + "/plot.txt";
    const std::string picture = dir + "/plot.svg";
    WriteBytes(table, data, size);
    std::filesystem::remove(picture);

    std::string problem;
    if (WriteSvg(table.c_str(), picture.c_str(), "plot.ps", problem) != 1) {
        Broken("a table that can be read drew no picture: " + problem);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "plot.txt" && name != "plot.svg") {
            Broken("the picture left a file beside it: " + name);
        }
    }
    const std::string svg = ReadBytes(picture);
    if (!StartsWith(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ") ||
        !EndsWith(svg, "</svg>\n")) {
        Broken("the picture is not whole");
    }
    const std::size_t bad = FirstBadByte(svg);
    if (bad != std::string::npos) {
        Broken("the picture's byte " + std::to_string(bad) + " (" +
               std::to_string(static_cast<unsigned char>(svg[bad])) +
               ") is no UTF-8 text: " + svg.substr(bad < 40 ? 0 : bad - 40, 80));
    }
    return 0;
}
