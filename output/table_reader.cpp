// The reading of an output table: its header's columns and its rows' points.
#include "output/table_reader.h"

#include <cmath>    // isfinite
#include <cstdint>  // INT32_MAX
#include <cstring>  // strlen

#include "curves/curve_store.h"  // CurveCategory, the CAT_ ids
#include "scan/number_scan.h"    // ScanReal

int TableRows::ReadHeader(char& separatorFound, std::vector<HeaderColumn>& columns) {
    columns.clear();
    if (!IsOpen()) {
        return 0;
    }
    if (!Next()) {
        return 1;
    }
    // A header without a tab is a comma-separated one, or names no curve.
    separatorFound = line.find('\t') == std::string::npos ? ',' : '\t';
    SetSeparator(separatorFound);
    columns = Columns();
    return 1;
}

int TableRows::Next() {
    line.clear();
    char piece[4096];
    for (;;) {
        const int32_t before = reader.Tell();
        const int n = reader.ReadLine(piece, static_cast<int>(sizeof piece));
        line.append(piece, static_cast<std::size_t>(n));
        if (reader.Tell() - before > n) {
            break;  // the "\n" was met
        }
        if (reader.AtEnd()) {
            if (line.empty()) {
                return 0;
            }
            break;
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    Cut();
    return 1;
}

int TableRows::PointOf(const HeaderColumn& c, RowPoint& p) const {
    std::size_t begin = 0, end = 0;
    if (!Number(c.xField, p.x, begin, end) || !Number(c.yField, p.y, begin, end)) {
        return 0;
    }
    p.yText.assign(line, begin, end - begin);
    return 1;
}

void TableRows::SetSeparator(char s) {
    separator = s;
    Cut();
}

std::string TableRows::Field(std::size_t k) const {
    std::size_t begin = 0, end = 0;
    Bounds(k, begin, end);
    return line.substr(begin, end - begin);
}

void TableRows::Cut() {
    starts.assign(1, 0);
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == separator) {
            starts.push_back(i + 1);
        }
    }
}

void TableRows::Bounds(std::size_t k, std::size_t& begin, std::size_t& end) const {
    if (k >= starts.size()) {
        begin = end = 0;
        return;
    }
    begin = starts[k];
    end = k + 1 < starts.size() ? starts[k + 1] - 1 : line.size();
    while (begin < end && line[begin] == ' ') {
        ++begin;
    }
    while (end > begin && line[end - 1] == ' ') {
        --end;
    }
}

int TableRows::Number(std::size_t k, double& value, std::size_t& begin, std::size_t& end) const {
    Bounds(k, begin, end);
    const char* text = line.data() + begin;
    const int used = ScanReal(text, text + (end - begin), true, value);
    return used != 0 && static_cast<std::size_t>(used) == end - begin && std::isfinite(value);
}

// The columns the header names, in order. A tab-separated header is "(X) \tEXP \t..." or, in
// X-Y-X-Y, "(X)  \tEXP \t(X)  \t..."; a comma-separated one "X,EXP,..." or "EXP_X,EXP,...".
std::vector<HeaderColumn> TableRows::Columns() const {
    const std::string& header = line;
    const bool xyxy =
        separator == '\t' ? header.compare(0, 5, "(X)  ") == 0 : !header.empty() && Field(0) != "X";
    std::vector<HeaderColumn> columns;
    for (std::size_t k = 1; k < Fields(); k += xyxy ? 2 : 1) {
        HeaderColumn c;
        c.name = Field(k);
        c.xField = xyxy ? k - 1 : 0;
        c.yField = k;
        std::size_t digits = c.name.size();
        while (digits > 0 && c.name[digits - 1] >= '0' && c.name[digits - 1] <= '9') {
            --digits;
        }
        for (const CurveCategoryEntry* e = CurveCategory; e->id != CAT_END; ++e) {
            if (c.name.compare(0, digits, e->label) == 0 && std::strlen(e->label) == digits) {
                c.category = e->id;
            }
        }
        // The number after the name, held at the largest int32_t once it would pass it: only
        // a tick row's colour and name depend on it.
        int32_t number = 0;
        for (std::size_t i = digits; i < c.name.size(); ++i) {
            number = number > (INT32_MAX - 9) / 10 ? INT32_MAX : number * 10 + (c.name[i] - '0');
        }
        if (digits < c.name.size()) {
            c.index = number - 1;
        }
        columns.push_back(std::move(c));
    }
    return columns;
}
