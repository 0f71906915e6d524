// Plots in the GSAS dialect from the plot writer, through the batch and the converter: every
// table holds what the writer's truth says, number for number as the table prints it, for
// powers of ten in GSAS's \u form, crosses straight after the Y tick labels, dot mode, colour,
// the dashed zero line and EPS; a file of several pages converts page by page.
#include <gtest/gtest.h>

#include <algorithm>  // stable_sort
#include <cmath>      // exp
#include <sstream>    // istringstream
#include <string>
#include <utility>  // pair, move
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "common/curves.h"  // Text, the number text of a value
#include "common/log_text.h"
#include "common/testing.h"
#include "curves/curve_file.h"     // CAT_END
#include "curves/curve_store.h"    // CurveCategory
#include "output/output_format.h"  // FORMAT_XYXY
#include "tools/plot.h"

namespace {

using gsasplot::Category;
using gsasplot::Point;

// The session of the batches here: what the last one came to.
BatchSession batch;

// Converts the source through the batch in XY XY layout; the batch's log, written beside it.
// The user interface is the silent one installed until a front end sets its own.
std::string ConvertInBatch(const TempDir& dir, const std::string& name) {
    FileSet* set = new FileSet(FORMAT_XYXY);
    set->AddCopy(dir.file(name).c_str());
    BatchWorker(batch, set);
    return ReadFileBytes(dir.file("log.txt"));
}

// The fields of a text between separators; an empty field at the very end is dropped.
std::vector<std::string> Fields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, separator);) {
        fields.push_back(field);
    }
    return fields;
}

// One column pair of an XY XY table: its label and the X and Y texts of its rows.
struct Column {
    std::string label;
    std::vector<std::pair<std::string, std::string>> cells;
};

std::vector<Column> Columns(const std::string& table) {
    std::vector<std::string> lines = Fields(table, '\n');
    std::vector<Column> columns;
    for (std::string& line : lines) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "a line ends with CR LF: " << line;
        if (!line.empty()) {
            line.pop_back();
        }
    }
    if (lines.empty()) {
        ADD_FAILURE() << "no table";
        return columns;
    }
    const std::vector<std::string> header = Fields(lines[0], '\t');
    for (std::size_t i = 1; i < header.size(); i += 2) {
        std::string label = header[i];
        label.erase(label.find_last_not_of(' ') + 1);
        columns.push_back({label, {}});
    }
    for (std::size_t r = 1; r < lines.size(); ++r) {
        const std::vector<std::string> cells = Fields(lines[r], '\t');
        EXPECT_EQ(cells.size(), 2 * columns.size()) << lines[r];
        for (std::size_t k = 0; k < columns.size() && 2 * k + 1 < cells.size(); ++k) {
            if (!cells[2 * k].empty()) {
                columns[k].cells.push_back({cells[2 * k], cells[2 * k + 1]});
            }
        }
    }
    return columns;
}

// The columns the truth calls for, in the table's order: category by category as the
// converter numbers them, a category's curves by ascending top, numbered when there are two or
// more.
std::vector<std::pair<std::string, gsasplot::Curve>> ExpectedColumns(const gsasplot::Truth& truth) {
    std::vector<std::pair<std::string, gsasplot::Curve>> expected;
    for (const CurveCategoryEntry* e = CurveCategory; e->id != CAT_END; ++e) {
        std::vector<gsasplot::Curve> curves = truth.of(static_cast<Category>(e->id));
        std::stable_sort(
            curves.begin(), curves.end(),
            [](const gsasplot::Curve& a, const gsasplot::Curve& b) { return a.top < b.top; });
        int number = curves.size() > 1 ? 1 : 0;
        for (gsasplot::Curve& curve : curves) {
            std::string label = e->label;
            if (number > 0) {
                label += std::to_string(number++);
            }
            expected.emplace_back(std::move(label), std::move(curve));
        }
    }
    return expected;
}

// The table holds every curve of the truth and nothing else, each number printed as the
// truth's value prints.
void ExpectTableIsTruth(const std::string& table, const gsasplot::Truth& truth) {
    const std::vector<Column> columns = Columns(table);
    const std::vector<std::pair<std::string, gsasplot::Curve>> expected = ExpectedColumns(truth);
    ASSERT_EQ(columns.size(), expected.size()) << table.substr(0, table.find('\n'));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::string& label = expected[k].first;
        const std::vector<Point>& points = expected[k].second.points;
        EXPECT_EQ(columns[k].label, label);
        ASSERT_EQ(columns[k].cells.size(), points.size()) << label;
        for (std::size_t j = 0; j < points.size(); ++j) {
            EXPECT_EQ(columns[k].cells[j].first, Text(points[j].x)) << label << " point " << j;
            EXPECT_EQ(columns[k].cells[j].second, Text(points[j].y)) << label << " point " << j;
        }
    }
}

double Bump(double x, double centre, double width) {
    const double d = (x - centre) / width;
    return std::exp(-d * d);
}

// An observed profile and its calculated and difference curves over the X axis's frame, in
// data units: two peaks on a background, a difference near a fifth of the way down.
struct Profile {
    std::vector<Point> observed, calculated, difference;
};

Profile MakeProfile(const gsasplot::Axis& x, const gsasplot::Axis& y) {
    Profile p;
    const double w = x.max - x.min, h = y.max - y.min;
    for (int i = 0; i <= 200; ++i) {
        const double u = 0.02 + i * 0.0048;
        const double peaks = 0.5 * Bump(u, 0.3, 0.02) + 0.35 * Bump(u, 0.65, 0.03) + 0.25;
        const double noise = 0.01 * ((i * 37) % 11 - 5) / 5.0;
        p.observed.push_back({x.min + w * u, y.min + h * (peaks + noise)});
        p.calculated.push_back({x.min + w * u, y.min + h * peaks});
        p.difference.push_back({x.min + w * u, y.min + h * (0.12 + noise)});
    }
    return p;
}

gsasplot::Options GsasOptions(gsasplot::Axis x, gsasplot::Axis y) {
    gsasplot::Options o;
    o.dialect = gsasplot::Dialect::GSAS;
    o.x = x;
    o.y = y;
    o.title = "garnet";
    o.subtitle = "Lambda 1.9090 A, L-S cycle 18";
    o.x_name = "2-Theta, deg";
    o.y_name = "Counts";
    return o;
}

// What each case draws: crosses or dots, the curves, a row of reflections and the zero line.
enum Draws { CROSSES, DOTS, CROSSES_AND_CURVES, DOTS_AND_CURVES };

// The data cover the shares `from` to `to` of the X axis; where that is not the whole axis,
// the zero line runs across the data only, as GSAS draws it on a plot range wider than the data.
void Draw(gsasplot::Plot& plot, const gsasplot::Options& o, Draws draws, double from = 0.0,
          double to = 1.0) {
    const double span = o.x.max - o.x.min;
    const gsasplot::Axis data{o.x.min + from * span, o.x.min + to * span};
    const Profile p = MakeProfile(data, o.y);
    if (draws == DOTS || draws == DOTS_AND_CURVES) {
        plot.add_dots(p.observed);
    } else {
        plot.add_crosses(p.observed);
    }
    if (draws == CROSSES_AND_CURVES || draws == DOTS_AND_CURVES) {
        plot.add_curve(p.calculated);
        plot.add_curve(p.difference, gsasplot::Role::DIFFERENCE);
        const double w = data.max - data.min;
        plot.add_reflections({data.min + 0.3 * w, data.min + 0.5 * w, data.min + 0.65 * w},
                             o.y.min + 0.06 * (o.y.max - o.y.min), "Garnet");
        const double zero = o.y.min + 0.12 * (o.y.max - o.y.min);
        if (from == 0.0 && to == 1.0) {
            plot.add_zero_line(zero);
        } else {
            plot.add_zero_line(zero, p.observed.front().x, p.observed.back().x);
        }
    }
}

struct Case {
    const char* name;
    gsasplot::Axis x, y;
    Draws draws;
    bool colour;
    bool encapsulated;
    double from = 0.0, to = 1.0;  // the shares of the X axis the data cover
};

TEST(GsasDialectConversion, EachPlotComesBackAsItsTruth) {
    const Case cases[] = {
        // Powers of ten read from "(X10\u 3 ) s": on Y, on both axes, of either sign.
        {"Y power of ten", {20.0, 150.0, 0}, {-500.0, 3000.0, 3}, CROSSES_AND_CURVES, false, false},
        {"both powers of ten", {1.0e4, 9.0e4, 4}, {-2.0e3, 1.4e4, 3}, CROSSES, false, false},
        {"negative powers of ten", {0.1, 0.8, -2}, {-0.002, 0.014, -3}, CROSSES, false, false},
        // The first cross follows the last Y tick label directly, and reads as no note.
        {"crosses, black and white", {20.0, 150.0, 0}, {0.0, 3000.0, 0}, CROSSES, false, false},
        {"dots", {20.0, 150.0, 0}, {-500.0, 3000.0, 3}, DOTS, false, false},
        {"dots and curves", {20.0, 150.0, 0}, {-500.0, 3000.0, 3}, DOTS_AND_CURVES, false, false},
        {"colour", {20.0, 150.0, 0}, {-500.0, 3000.0, 3}, CROSSES_AND_CURVES, true, false},
        {"encapsulated", {20.0, 150.0, 0}, {-500.0, 3000.0, 3}, CROSSES_AND_CURVES, false, true},
        {"encapsulated dots in colour",
         {5.0, 27.0, 0},
         {-2.0e4, 8.0e4, 4},
         DOTS_AND_CURVES,
         true,
         true},
        // A plot range wider than the data: the curves and the zero line span 69 % of the
        // frame, the data from 10 % to 81 % of it.
        {"a range wider than the data",
         {0.0, 150.0, 0},
         {-500.0, 3000.0, 3},
         CROSSES_AND_CURVES,
         false,
         false,
         0.1,
         0.81},
        // A zoom whose Y axis does not reach zero: the difference curve and its zero line lie
        // above zero, at 3200 counts.
        {"a zoom above zero",
         {3.40, 3.46, 0},
         {2000.0, 12000.0, 0},
         CROSSES_AND_CURVES,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gsasplot::Options o = GsasOptions(c.x, c.y);
        o.colour = c.colour;
        o.encapsulated = c.encapsulated;
        gsasplot::Plot plot(o);
        Draw(plot, o, c.draws, c.from, c.to);
        TempDir dir;
        ASSERT_TRUE(plot.write(dir.file("run.ps"))) << plot.error();
        const gsasplot::Truth& truth = plot.truth();
        ASSERT_TRUE(truth.readable) << truth.problem;
        ASSERT_FALSE(truth.of(Category::EXP).empty());
        if (c.draws == CROSSES_AND_CURVES || c.draws == DOTS_AND_CURVES) {
            // Every case draws the calculated curve, the difference curve and its zero line.
            EXPECT_EQ(truth.of(Category::THE).size(), 1u);
            EXPECT_EQ(truth.of(Category::DIF).size(), 1u);
            EXPECT_EQ(truth.of(Category::ZLINE).size(), 1u);
        }
        ASSERT_TRUE(truth.of(Category::AUX).empty());
        const std::string log = ConvertInBatch(dir, "run.ps");
        EXPECT_EQ(batch.outcome.converted, 1) << log;
        EXPECT_NE(log.find(InputLine("run.ps")), std::string::npos) << log;
        ExpectTableIsTruth(ReadFileBytes(dir.file("run.txt")), truth);
    }
}

// Colour lines and the dash around the zero line are drawing state only: the table of a
// colour plot is the table of the same plot in black and white.
TEST(GsasDialectConversion, ColourChangesNoByteOfTheTable) {
    std::string tables[2];
    for (bool colour : {false, true}) {
        gsasplot::Options o = GsasOptions({20.0, 150.0, 0}, {-500.0, 3000.0, 3});
        o.colour = colour;
        gsasplot::Plot plot(o);
        Draw(plot, o, DOTS_AND_CURVES);
        TempDir dir;
        ASSERT_TRUE(plot.write(dir.file("run.ps"))) << plot.error();
        ConvertInBatch(dir, "run.ps");
        tables[colour ? 1 : 0] = ReadFileBytes(dir.file("run.txt"));
    }
    ASSERT_FALSE(tables[0].empty());
    EXPECT_TRUE(tables[0] == tables[1]);
}

// Three pages in one file, as GSAS's printer output holds them; the second has titles only.
// Each plot's page gives its own table with its page's truth, the other fails alone, and the
// log names every page.
TEST(GsasDialectConversion, EachPageOfABookConvertsAlone) {
    gsasplot::Book book;
    const gsasplot::Options first = GsasOptions({20.0, 150.0, 0}, {-500.0, 3000.0, 3});
    Draw(book.add_page(first), first, CROSSES_AND_CURVES);
    gsasplot::Options titles = first;
    titles.faults.titles_only = true;
    book.add_page(titles);
    gsasplot::Options third = GsasOptions({5.0, 27.0, 0}, {-2.0e4, 8.0e4, 4});
    third.colour = true;
    third.frame = {2000, 1500, 12000, 5000};
    Draw(book.add_page(third), third, DOTS_AND_CURVES);
    TempDir dir;
    ASSERT_TRUE(book.write(dir.file("run.ps"))) << book.error();
    const std::vector<gsasplot::Truth> truths = book.truths();
    ASSERT_EQ(truths.size(), 3u);
    ASSERT_TRUE(truths[0].readable && truths[2].readable);
    ASSERT_FALSE(truths[1].readable);

    const std::string log = ConvertInBatch(dir, "run.ps");
    // Both plots draw one observed run, both curves, one row of ticks and the zero line.
    const std::string counts =
        "* Experimental( 1 )\r\n* Theoretical curve( 1 )\r\n* Difference curve( 1 )\r\n"
        "* Reflection( 1 )\r\n* Zero-Line( 1 )\r\n";
    const auto page = [&](int k) {
        return InputLine("run.ps (page " + std::to_string(k) + " of 3)") + counts +
               "\r\nOUTPUT: run_page" + std::to_string(k) +
               ".txt\r\n\r\n>>>> Conversion Success <<<<\r\n";
    };
    EXPECT_EQ(log, LogHead(dir.path() + "/") + page(1) + InputLine("run.ps (page 2 of 3)") +
                       kNotAPlotLine + page(3) + kLogRules +
                       "2 out of 3 (66.6667%) Successfully Converted.\r\n\r\n");
    ExpectTableIsTruth(ReadFileBytes(dir.file("run_page1.txt")), truths[0]);
    EXPECT_FALSE(FileExists(dir.file("run_page2.txt")));
    ExpectTableIsTruth(ReadFileBytes(dir.file("run_page3.txt")), truths[2]);
    EXPECT_FALSE(FileExists(dir.file("run.txt")));
}

}  // namespace
