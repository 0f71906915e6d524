// Fuzz target: any bytes as a table and the words of its plot, drawn by the picture writer
// and described by the JSON record and the CIF writers.
//
// The input is the text of a table, in whichever layout and separator its header makes it (the
// seeds are this program's own tables: tab-separated and CSV, X-Y-Y-Y and X-Y-X-Y), and after a
// form feed, which no table holds, the plot's words one a line: its title lines, then the X
// and the Y axis's names, as GSAS writes them. The words are decoded and interpreted as a
// conversion does, and the table's columns become its curves. Whatever the bytes, the table can
// be read, so a picture and a record must be written, and a CIF whenever the plot is a profile
// that gives one. Each must be whole and of valid UTF-8 without a control byte but the line
// end (and DEL in the record, which JSON's strings hold as it is), since every text reaches
// them escaped or quoted; the record must read back as JSON holding every title line, and the
// CIF's text fields must be closed. None may leave a temporary file beside it.
#include <algorithm>  // min, max
#include <cstddef>    // size_t
#include <cstdint>    // uint8_t, uint32_t
#include <filesystem>
#include <nlohmann/json.hpp>  // the record read back
#include <string>
#include <vector>

#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/plot_words.h"  // DecodeGsasText, InterpretAxisTitle, InterpretTitles
#include "fuzz/fuzz_files.h"
#include "output/cif_writer.h"
#include "output/json_writer.h"
#include "output/svg_writer.h"
#include "output/table_reader.h"

namespace {

constexpr std::size_t kMaxTable = 1 << 20;
constexpr std::size_t kAxisTicks = 8;  // the numbered ticks each axis takes from the table

// The offset of the first byte that breaks UTF-8 or is a control other than "\n" (DEL apart,
// where `deleteAllowed`: JSON's strings hold it as it is); npos if none. Each character is decoded
// and its value held to the shortest form and to Unicode's range, a reading of its own beside the
// writer's test of the lead byte and the first continuation.
std::size_t FirstBadByte(const std::string& text, bool deleteAllowed) {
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
        const bool control = value < 0x20 ? value != '\n' : value == 0x7f && !deleteAllowed;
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

// The offset of the line that opens a text field of a CIF (a line that begins with ";") which
// no such line closes; npos if none.
std::size_t UnclosedTextField(const std::string& cif) {
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < cif.size(); ++i) {
        if (cif[i] == ';' && (i == 0 || cif[i - 1] == '\n')) {
            open = open == std::string::npos ? i : std::string::npos;
        }
    }
    return open;
}

PlotLabel Label(const std::string& raw) {
    PlotLabel label;
    label.raw = raw;
    label.text = DecodeGsasText(raw);
    return label;
}

// The plot's words, one a line: its title lines, then the X and the Y axis's names, decoded
// and interpreted as a conversion does.
void ReadWords(const std::string& words, PlotDescription& d) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= words.size();) {
        const std::size_t end = std::min(words.find('\n', at), words.size());
        lines.push_back(words.substr(at, end - at));
        at = end + 1;
    }
    AxisDescription* const names[] = {&d.y, &d.x};
    for (AxisDescription* axis : names) {
        if (lines.size() > 1) {
            axis->named = true;
            axis->title = Label(lines.back());
            InterpretAxisTitle(axis->title.raw, axis->quantity, axis->unit);
            lines.pop_back();
        }
    }
    for (const std::string& line : lines) {
        d.titles.push_back(Label(line));
    }
    InterpretTitles(d);
}

// The extent of an axis's values, and the first of them as its numbered ticks.
void TakeValue(AxisDescription& axis, double v, bool first) {
    axis.low = first ? v : std::min(axis.low, v);
    axis.high = first ? v : std::max(axis.high, v);
    axis.deviceUnit = (axis.high - axis.low) / 1000;
    if (axis.ticks.size() < kAxisTicks) {
        axis.ticks.push_back(v);
    }
}

// The table's columns as the curves of a conversion, kept in `memory` while they fit, and the
// axes' figures from their points. 0 when the table cannot be read.
int ReadCurves(const std::string& path, CurveMemory& memory, CurveStore& store,
               PlotDescription& d) {
    TableRows rows(path.c_str());
    char separator = '\t';
    std::vector<HeaderColumn> header;
    if (!rows.ReadHeader(separator, header)) {
        return 0;
    }
    std::vector<CurveFile*> curves;
    for (const HeaderColumn& column : header) {
        CurveFile* curve = nullptr;
        if (column.category != CAT_END) {
            curve = new CurveFile(column.category, &memory);
            if (!curve->OpenFile(CurveFile::WRITE)) {
                Broken("a curve could not be opened for writing");
            }
        }
        curves.push_back(curve);
    }
    bool first = true;
    while (rows.Next()) {
        for (std::size_t k = 0; k < header.size(); ++k) {
            RowPoint p;
            if (curves[k] != nullptr && rows.PointOf(header[k], p)) {
                curves[k]->AppendPoint(p.x, p.y);
                TakeValue(d.x, p.x, first);
                TakeValue(d.y, p.y, first);
                first = false;
            }
        }
    }
    for (CurveFile* curve : curves) {
        if (curve != nullptr) {
            curve->Close();
            if (store.AddCurve(curve) != 1) {
                delete curve;  // its Top repeats one of its category's: refused, as a pass's is
            }
        }
    }
    return 1;
}

// A written file that must be whole and of valid UTF-8 without controls (DEL apart, where
// `deleteAllowed`).
std::string ReadWholeText(const std::string& path, const std::string& start, const char* what,
                          bool deleteAllowed = false) {
    const std::string text = ReadBytes(path);
    if (!StartsWith(text, start) || !EndsWith(text, "\n")) {
        Broken(std::string(what) + " is not whole");
    }
    const std::size_t bad = FirstBadByte(text, deleteAllowed);
    if (bad != std::string::npos) {
        Broken(std::string(what) + "'s byte " + std::to_string(bad) + " (" +
               std::to_string(static_cast<unsigned char>(text[bad])) +
               ") is no UTF-8 text: " + text.substr(bad < 40 ? 0 : bad - 40, 80));
    }
    return text;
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
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t feed = input.find('\f');
    const std::string dir = FuzzDir() + "/picture";
    std::filesystem::create_directory(dir);
    const std::string table = dir + "/plot.txt";
    const std::string picture = dir + "/plot.svg";
    const std::string record = dir + "/plot.json";
    const std::string cif = dir + "/plot.cif";
    WriteBytes(table, data, std::min(size, feed));
    for (const std::string& written : {picture, record, cif}) {
        std::filesystem::remove(written);
    }

    PlotDescription d;
    d.source = "plot.ps";
    d.table = "plot.txt";
    if (feed != std::string::npos) {
        ReadWords(input.substr(feed + 1), d);
    }
    CurveMemory memory;  // outlives the store, which holds the curves kept in it
    CurveStore store(CurveCategory);
    if (!ReadCurves(table, memory, store, d)) {
        Broken("the table could not be read");
    }

    std::string problem;
    if (WriteSvg(table.c_str(), picture.c_str(), "plot.ps", &d, problem) != 1) {
        Broken("a table that can be read drew no picture: " + problem);
    }
    if (WriteJson(record.c_str(), d, store, problem) != 1) {
        Broken("a table that can be read gave no record: " + problem);
    }
    const bool profile = CifRefusal(d, store).empty();
    if (profile && WriteCif(cif.c_str(), d, store, problem) != 1) {
        Broken("a profile gave no CIF: " + problem);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "plot.txt" && name != "plot.svg" && name != "plot.json" &&
            !(profile && name == "plot.cif")) {
            Broken("a written file left a file beside it: " + name);
        }
    }
    const std::string svg =
        ReadWholeText(picture, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", "the picture");
    if (!EndsWith(svg, "</svg>\n")) {
        Broken("the picture is not whole");
    }
    const nlohmann::json json =
        nlohmann::json::parse(ReadWholeText(record, "{", "the record", true), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Broken("the record reads back as no JSON object");
    }
    if (!json.contains("titles") || !json["titles"].is_array() ||
        json["titles"].size() != d.titles.size()) {
        Broken("the record does not hold every title line");
    }
    if (profile) {
        const std::string text = ReadWholeText(cif, "#\\#CIF_1.1\n", "the CIF");
        const std::size_t open = UnclosedTextField(text);
        if (open != std::string::npos) {
            Broken("the CIF's text field at byte " + std::to_string(open) + " is not closed");
        }
    }
    return 0;
}
