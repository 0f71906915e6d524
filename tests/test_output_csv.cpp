// The comma-separated table: both layouts byte for byte, every row as wide as its header under
// a strict RFC 4180 reader, the same number text as the tab-separated table cell for cell, the
// ".csv" path, a whole conversion, and pandas and numpy reading it as a user would.
#include <gtest/gtest.h>

#include <cstdio>   // popen, pclose
#include <cstdlib>  // system
#include <set>
#include <string>
#include <vector>

#include "common/curves.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/converter.h"
#include "output/output_format.h"
#include "output/table_writer.h"
#include "support/text_stream.h"

namespace {

using Points = CurvePoints;
using Record = std::vector<std::string>;

// The format flags are passed through as given. The file's name plays no part in the result, and
// its bytes are read while the temporary directory still exists. EXPECT is used because gtest's
// ASSERT macros cannot stand in a function that returns a value, so a failed write is reported and
// the function goes on.
std::string Table(CurveStore& store, int32_t format) {
    TempDir dir;
    const std::string path = dir.file("run1.table");
    EXPECT_EQ(TableWriter(store).WriteTable(path.c_str(), format), TableResult::TABLE_WRITTEN);
    return ReadFileBytes(path);
}

// Reads comma-separated text as RFC 4180 has it, with LF line ends: fields separated by commas,
// a field either plain (no comma, quote, CR or LF) or quoted (a quote inside doubled), every
// record ended by LF, every record as many fields as the header, the header's names present
// and distinct. Any breach is an error naming the record.
std::vector<Record> ReadRfc4180(const std::string& text, std::string& error) {
    std::vector<Record> records;
    // A record has at least one field from the start, so record.back() is valid at each character.
    // A bare LF therefore gives a record of one empty field, not of none.
    Record record(1);
    // closed means the current field has had its closing quote: then only a comma or LF may
    // follow.
    bool quoted = false, closed = false;
    for (std::size_t i = 0; i < text.size() && error.empty(); ++i) {
        const char c = text[i];
        const std::string where = " in record " + std::to_string(records.size() + 1);
        if (quoted) {
            // This test must come before the closing one. In "a""b" the first inner quote sees the
            // second, adds one quote and skips it, and the field reads a"b.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                record.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
                closed = true;
            } else {
                record.back() += c;
            }
        } else if (c == ',') {
            record.emplace_back();
            closed = false;
        } else if (c == '\n') {
            records.push_back(record);
            record.assign(1, std::string());
            closed = false;
        } else if (c == '"' && record.back().empty() && !closed) {
            // A quote opens a field only as its first character. In ab"c the field already holds
            // text, so the next branch makes the quote an error.
            quoted = true;
        } else if (c == '"' || c == '\r' || closed) {
            error = "a stray " + std::string(c == '\r' ? "CR" : "character") + where;
        } else {
            record.back() += c;
        }
    }
    // After a final LF the record is back to one empty field and passes. A text ending in 1,2
    // leaves two fields, and one ending in 7 a field that is not empty.
    if (error.empty() && (quoted || record.size() > 1 || !record[0].empty())) {
        error = "the last record does not end with LF";
    }
    if (error.empty() && records.empty()) {
        error = "no header";
    }
    for (std::size_t k = 1; error.empty() && k < records.size(); ++k) {
        if (records[k].size() != records[0].size()) {
            error = "record " + std::to_string(k + 1) + " has " +
                    std::to_string(records[k].size()) + " fields, the header " +
                    std::to_string(records[0].size());
        }
    }
    std::set<std::string> names;
    // With an error already set the loop runs over an empty record, since records may then hold no
    // header to index. Otherwise it runs over a copy, so setting error inside does not end the
    // loop, and the last bad name is the one reported.
    for (const std::string& name : error.empty() ? records[0] : Record()) {
        // A lone empty name is let through: that is the header of an X-Y-X-Y table without curves,
        // a single LF.
        if ((name.empty() && records[0].size() > 1) || !names.insert(name).second) {
            error = "the header's name \"" + name + "\" is empty or repeated";
        }
    }
    return records;
}

// A breach fails the test but does not stop it, and the records read so far are returned. The
// message shows at most 400 characters of the text.
std::vector<Record> StrictRecords(const std::string& text) {
    std::string error;
    std::vector<Record> records = ReadRfc4180(text, error);
    EXPECT_EQ(error, "") << text.substr(0, 400);
    return records;
}

// The cells of a tab-separated table: CR LF ends, blanks trimmed, and the empty cell that ends
// every X-Y-X-Y row dropped.
std::vector<Record> TabCells(const std::string& text, bool xyxy) {
    std::vector<Record> rows;
    std::size_t from = 0;
    // Each pass takes one line and steps over both bytes of its end. Text after the last CR LF is
    // not made into a row; the check after the loop reports it.
    for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
        Record row(1);
        for (std::size_t i = from; i < end; ++i) {
            if (text[i] == '\t') {
                row.emplace_back();
            } else if (text[i] != ' ') {
                // Spaces are dropped wherever they stand, inside a cell as well as around it.
                row.back() += text[i];
            }
        }
        // The header is exempt, being the first row. A row such as 1, tab, 10, tab splits into
        // three cells, the last empty, and is cut to two, the width of the comma-separated row.
        if (xyxy && !rows.empty() && row.size() > 1) {
            EXPECT_EQ(row.back(), "");
            row.pop_back();
        }
        rows.push_back(row);
    }
    EXPECT_EQ(from, text.size()) << "a line without CR LF";
    return rows;
}

// The comma-separated table holds the tab-separated one's cells, row for row, under its clean
// header.
void ExpectSameCells(const std::string& csv, const std::string& tsv, bool xyxy) {
    const std::vector<Record> records = StrictRecords(csv);
    const std::vector<Record> cells = TabCells(tsv, xyxy);
    // ASSERT leaves this helper only, not the calling test. It keeps the loop from indexing cells
    // past its end.
    ASSERT_EQ(records.size(), cells.size());
    // Starts at 1 because the two forms write their headers differently. Cells are compared as
    // text, so 1.50 against 1.5 would fail.
    for (std::size_t k = 1; k < records.size(); ++k) {
        EXPECT_EQ(records[k], cells[k]) << "row " << k;
    }
}

// One layout with the exact table expected of FillMixed's curves. The name becomes part of the
// test's name, so it must be unique and made of characters gtest accepts there.
struct LayoutCase {
    const char* name;
    int32_t format;
    const char* csv;
};

// EXP at X 1, 2, 3; THE at 2, 3, 4; two tick rows (the lower first); a zero line from 1 to 4.
void FillMixed(CurveStore& store) {
    AddCurve(store, CAT_EXP, {{1, 10}, {2, 20}, {3, 30}});
    AddCurve(store, CAT_THE, {{2, 21}, {3, 31}, {4, 41}});
    // This row is added first, yet both expected tables put -6 under REF1 and -5 under REF2: the
    // numbers follow the height, not the order of adding.
    AddCurve(store, CAT_REF, {{1, -5}});
    AddCurve(store, CAT_REF, {{3, -6}});
    AddCurve(store, CAT_ZLINE, {{1, 0}, {4, 0}});
}

// With a shared X there is a row for each distinct X, 1 to 4, and a curve without a point there
// leaves its field empty. With an X per curve there are as many rows as the longest curve has
// points, 3, and a shorter curve fills its two columns from the top and leaves both fields empty
// below.
const LayoutCase kLayouts[] = {
    {"SharedX", FORMAT_XYYY | FORMAT_CSV,
     "X,EXP,THE,REF1,REF2,Z-LINE\n"
     "1,10,,,-5,0\n"
     "2,20,21,,,\n"
     "3,30,31,-6,,\n"
     "4,,41,,,0\n"},
    {"XPerCurve", FORMAT_XYXY | FORMAT_CSV,
     "EXP_X,EXP,THE_X,THE,REF1_X,REF1,REF2_X,REF2,Z-LINE_X,Z-LINE\n"
     "1,10,2,21,3,-6,1,-5,1,0\n"
     "2,20,3,31,,,,,4,0\n"
     "3,30,4,41,,,,,,\n"},
};

class CsvLayout : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(CsvLayout, WritesCleanNamesEmptyFieldsAndNoTrailingComma) {
    CurveStore store(CurveCategory);
    FillMixed(store);
    const std::string csv = Table(store, GetParam().format);
    EXPECT_EQ(csv, GetParam().csv);
    // Run on the text just compared, this also shows that the expected table itself satisfies the
    // strict reader.
    StrictRecords(csv);
}

TEST_P(CsvLayout, HoldsTheTabSeparatedTablesCellsInTheirNumberText) {
    // Six-digit texts of every form: exponents of both signs, negatives, a tie, a zero.
    CurveStore store(CurveCategory);
    Points big, small;
    for (int i = 0; i < 40; ++i) {
        // 1234565 has seven digits and ends in 5, so it lies halfway between two six-digit
        // numbers. The Y at i = 0 is a negative zero.
        big.push_back({1234565.0 * (i + 1), -2.5e-7 * i});
        small.push_back({0.000123456789 * (i + 1), 6.02e23 / (i + 1)});
    }
    AddCurve(store, CAT_EXP, big);
    AddCurve(store, CAT_DIF, small);
    // The same double as the X of big at i = 2, so two curves have a point at one X.
    AddCurve(store, CAT_AUX, {{1234565.0 * 3, 7}});
    const int32_t layout = LayoutOf(GetParam().format);
    // Both tables come from the same store, so a cell that differs is due to the format alone.
    const std::string tsv = Table(store, layout);
    ExpectSameCells(Table(store, GetParam().format), tsv, layout == FORMAT_XYXY);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, CsvLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(CsvTable, WithoutCurvesHoldsTheHeaderAlone) {
    CurveStore store(CurveCategory);
    EXPECT_EQ(Table(store, FORMAT_XYYY | FORMAT_CSV), "X\n");
    // Without curves this layout has no X column either, so the header is one empty field and its
    // LF.
    EXPECT_EQ(Table(store, FORMAT_XYXY | FORMAT_CSV), "\n");
}

TEST(CsvTable, ASingleCurveOfACategoryKeepsItsBareLabel) {
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_AUX, {{5, 3}});
    EXPECT_EQ(Table(store, FORMAT_XYXY | FORMAT_CSV), "AUX_X,AUX\n5,3\n");
    // Asking for the picture as well must not change the table's text.
    EXPECT_EQ(Table(store, FORMAT_XYYY | FORMAT_CSV | FORMAT_SVG), "X,AUX\n5,3\n");
}

TEST(CsvStream, WritesTabsAsCommasAndLeavesLineEndsAlone) {
    TextStream out;
    out.OpenInMemory(TextStream::CSV);
    // Tabs are replaced one for one, so the tab before the LF becomes a trailing comma; the stream
    // does not remove it. The LF gains no CR.
    out << "a\tb\t\n" << 1.5 << "\t" << int32_t{-7} << "\n";
    EXPECT_EQ(out.TakeText(), "a,b,\n1.5,-7\n");
}

TEST(CsvTable, TakesTheExtensionCsvBesideItsSource) {
    struct PathCase {
        const char* source;
        int32_t format;
        const char* table;
    };
    // The cases cover an extension in capitals, a name without one, which gets it appended, and a
    // dot in the directory's name, which must not be taken for the start of the extension.
    const PathCase cases[] = {
        {"/data/run1.ps", FORMAT_XYYY, "/data/run1.txt"},
        {"/data/run1.ps", FORMAT_XYYY | FORMAT_SVG, "/data/run1.txt"},
        {"/data/run1.ps", FORMAT_XYYY | FORMAT_CSV, "/data/run1.csv"},
        {"/data/run1.ps", FORMAT_XYXY | FORMAT_CSV | FORMAT_SVG, "/data/run1.csv"},
        {"/data/name", FORMAT_XYXY | FORMAT_CSV, "/data/name.csv"},
        {"/data.d/run1.PS", FORMAT_XYYY | FORMAT_CSV, "/data.d/run1.csv"},
    };
    for (const PathCase& c : cases) {
        // Nothing is converted: the path is known once the converter is constructed, so these
        // sources need not exist.
        Converter converter(c.source, nullptr, c.format);
        EXPECT_STREQ(converter.OutputPath(), c.table) << c.source << " " << c.format;
    }
    Converter paged("/data/run1.ps", nullptr, FORMAT_XYYY | FORMAT_CSV);
    paged.SelectPage(0, 10, 2, 3);
    // The page goes between the name and the extension.
    EXPECT_STREQ(paged.OutputPath(), "/data/run1_page2.csv");
}

namespace {

// Changes the first match only and returns the text as it was when there is none.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

TEST(CsvConversion, WritesTheTableOfTheTabSeparatedOneAndTheSameLog) {
    for (int32_t layout : {FORMAT_XYYY, FORMAT_XYXY}) {
        TempDir dir;
        const ExampleConversion tsv = ConvertExampleCopy(dir, "run1.ps", layout);
        // Both conversions share a directory, so the check on run1.txt below can show that the
        // second left the first one's table as it was.
        const ExampleConversion csv = ConvertExampleCopy(dir, "run1.ps", layout | FORMAT_CSV);
        ASSERT_EQ(tsv.result, 1) << tsv.log;
        ASSERT_EQ(csv.result, 1) << csv.log;
        EXPECT_EQ(csv.log, Replaced(tsv.log, "OUTPUT: run1.txt", "OUTPUT: run1.csv"));
        EXPECT_EQ(ReadFileBytes(dir.file("run1.txt")), tsv.table);  // the csv left it alone
        EXPECT_EQ(csv.table.find('\r'), std::string::npos);
        ExpectSameCells(csv.table, tsv.table, layout == FORMAT_XYXY);
        const std::vector<Record> records = StrictRecords(csv.table);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0],
                  layout == FORMAT_XYXY
                      ? (Record{"EXP_X", "EXP", "THE_X", "THE", "DIF_X", "DIF", "REF1_X", "REF1",
                                "REF2_X", "REF2", "Z-LINE_X", "Z-LINE"})
                      : (Record{"X", "EXP", "THE", "DIF", "REF1", "REF2", "Z-LINE"}));
    }
}

TEST(CsvConversion, NeverWritesOverASourceThatIsItselfACsvFile) {
    TempDir dir;
    const std::string before = ReadFileBytes(ZELK_SOURCE_DIR "/examples/quartz-corundum.ps");
    // The source already has the extension of the output, so both paths are the same. The
    // conversion has to fail and the file must keep the example's bytes.
    const ExampleConversion c = ConvertExampleCopy(dir, "run1.csv", FORMAT_XYYY | FORMAT_CSV);
    EXPECT_NE(c.log.find("Error with output file."), std::string::npos) << c.log;
    EXPECT_EQ(c.table, before);
}

namespace {

// A Python that has pandas and numpy, or empty.
std::string PythonWithPandas() {
    // The python3 found first on the PATH may lack the modules while the system's has them, so
    // both are tried. The probe exits with 0 only if both imports succeed.
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string probe =
            std::string(python) + " -c \"import pandas, numpy\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            return python;
        }
    }
    return std::string();
}

// Returns what the command wrote to its standard output, or an empty string if it could not be
// started. The exit status is dropped, so a caller sees a failure only in the text.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

// What a user's script should see: per column its name and the number of its values, then the
// number of rows; numpy's names drop the "-" of Z-LINE.
std::string Expected(const std::vector<Record>& records, bool numpyNames) {
    // Needs a header and rows at least as wide as it, since records[r][k] is not checked.
    std::string text;
    for (std::size_t k = 0; k < records[0].size(); ++k) {
        std::string name = records[0][k];
        if (numpyNames && name.find('-') != std::string::npos) {
            name.erase(name.find('-'), 1);
        }
        std::size_t values = 0;
        for (std::size_t r = 1; r < records.size(); ++r) {
            // Adds 1 for a filled field and 0 for an empty one, which is what notna and the
            // negated isnan count in the script.
            values += !records[r][k].empty();
        }
        text += name + " " + std::to_string(values) + "\n";
    }
    return text + "rows " + std::to_string(records.size() - 1) + "\n";
}

}  // namespace

TEST(CsvConversion, PandasAndNumpyReadItAsTheyReadAnyTable) {
    const std::string python = PythonWithPandas();
    if (python.empty()) {
        GTEST_SKIP() << "no python3 with pandas and numpy here (Debian: python3-pandas)";
    }
    for (int32_t layout : {FORMAT_XYYY, FORMAT_XYXY}) {
        TempDir dir;
        const ExampleConversion c = ConvertExampleCopy(dir, "run1.ps", layout | FORMAT_CSV);
        ASSERT_EQ(c.result, 1) << c.log;
        const std::vector<Record> records = StrictRecords(c.table);
        // Every column a float column, every empty field a NaN, every text the table's.
        WriteFileBytes(dir.file("read.py"),
                       "import sys, pandas as pd, numpy as np\n"
                       "df = pd.read_csv(sys.argv[1])\n"
                       "assert all(t == np.float64 for t in df.dtypes), df.dtypes\n"
                       "for name in df.columns: print(name, df[name].notna().sum())\n"
                       "print('rows', len(df))\n"
                       "a = np.genfromtxt(sys.argv[1], delimiter=',', names=True)\n"
                       "for name in a.dtype.names: print(name, (~np.isnan(a[name])).sum())\n"
                       "print('rows', len(a))\n"
                       "first = df.iloc[0, 1]\n"
                       "print('first', '%.6g' % first)\n");
        // Standard error is merged in, so a failed assert or a traceback in the script ends up in
        // the text compared below and is shown with the mismatch.
        const std::string out =
            RunCommand(python + " " + dir.file("read.py") + " " + dir.file("run1.csv") + " 2>&1");
        // The script prints pandas' view, then numpy's, then one value. Pandas takes the header
        // off, so its row 0, column 1 is records[1][1], and printing it with %.6g must give back
        // the table's own text.
        EXPECT_EQ(out, Expected(records, false) + Expected(records, true) + "first " +
                           records[1][1] + "\n");
    }
}
