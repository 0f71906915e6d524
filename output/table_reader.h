// The reading of an output table this program wrote, in either layout, tab- or comma-separated:
// its header's columns and its rows' points, one line at a time.
#pragma once

#include <cstddef>  // size_t
#include <cstdint>  // int32_t
#include <string>
#include <vector>

#include "curves/curve_store.h"  // CAT_END
#include "support/byte_reader.h"

// A point of a column in one row.
struct RowPoint {
    double x;
    double y;
    std::string yText;  // the Y as the table writes it
};

// One curve of the table as its header names it: where its X and Y stand in a row.
struct HeaderColumn {
    std::string name;            // as the header names it, without blanks
    int32_t category = CAT_END;  // a CurveCategory id; CAT_END for a name of none
    int32_t index = 0;           // the curve's number within its category, from 0
    std::size_t xField = 0;
    std::size_t yField = 0;
};

// The table's lines, one at a time, each cut into fields at the separator.
class TableRows {
public:
    explicit TableRows(const char* path) { reader.Open(path); }
    bool IsOpen() const { return reader.IsOpen(); }

    // Opens the table's reading at its header: the separator its header shows and the columns
    // it names. 0 when the table cannot be opened; a table with no line at all has no columns.
    int ReadHeader(char& separator, std::vector<HeaderColumn>& columns);
    // Reads the next line whole, without its line end; 0 at the end of the table.
    int Next();
    // The point of a column in this line; 0 when the line has none for it.
    int PointOf(const HeaderColumn& c, RowPoint& p) const;

private:
    void SetSeparator(char s);
    std::size_t Fields() const { return starts.size(); }
    // The field without the blanks around it; empty beyond the last one.
    std::string Field(std::size_t k) const;
    void Cut();
    void Bounds(std::size_t k, std::size_t& begin, std::size_t& end) const;
    // 1 when the field is one finite number and nothing else.
    int Number(std::size_t k, double& value, std::size_t& begin, std::size_t& end) const;
    std::vector<HeaderColumn> Columns() const;

    ByteReader reader;
    char separator = '\t';
    std::string line;
    std::vector<std::size_t> starts;  // where each field begins
};
