// The SVG picture of a table: its axes, one path per curve whatever the table's form, the
// legend and the title, its size for a long table, its failures, the conversion that draws it
// beside the table, and a real renderer's pixels of each curve where the data put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>  // DBL_MAX
#include <cmath>
#include <cstdio>   // snprintf
#include <cstdlib>  // getenv, strtod, system
#include <filesystem>
#include <sstream>  // istringstream
#include <string>
#include <vector>

#include "common/curves.h"
#include "common/gsas_files.h"  // ReadXyyyTable
#include "common/svg_elements.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "extract/converter.h"
#include "output/output_format.h"
#include "output/svg_writer.h"
#include "output/table_writer.h"
#include "support/files.h"  // my_OpenExclusive
#include "support/text_stream.h"

namespace {

using Points = CurvePoints;

// Every kind of element, apart from each other in the picture: crosses high, a line and a
// zigzag below them, two tick rows, a numbered mark and a zero line.
void FillPlot(CurveStore& store) {
    Points exp, the, dif;
    for (int i = 1; i <= 9; ++i) {
        exp.push_back({10.0 * i, 80.0 + i % 3});
    }
    for (int i = 1; i <= 19; ++i) {
        the.push_back({5.0 * i, 50.0 + 5.0 * std::sin(i)});
        dif.push_back({5.0 * i, 20.0 + 4.0 * (i % 2)});
    }
    AddCurve(store, CAT_EXP, exp);
    AddCurve(store, CAT_THE, the);
    AddCurve(store, CAT_DIF, dif);
    AddCurve(store, CAT_REF, {{15, -10}, {35, -10}, {55, -10}, {75, -10}});
    AddCurve(store, CAT_REF, {{25, -20}, {45, -20}, {65, -20}});
    AddCurve(store, CAT_AUX, {{50, 3}});
    AddCurve(store, CAT_ZLINE, {{5, 0}, {95, 0}});
}

struct Drawn {
    int result = -1;
    std::string svg;
    std::string problem;
};

Drawn Draw(const std::string& table, const std::string& title, const TempDir& dir) {
    WriteFileBytes(dir.file("run1.table"), table);
    Drawn d;
    d.result = WriteSvg(dir.file("run1.table").c_str(), dir.file("run1.svg").c_str(), title.c_str(),
                        nullptr, d.problem);
    d.svg = ReadFileBytes(dir.file("run1.svg"));
    return d;
}

std::string TableOf(CurveStore& store, int32_t format) {
    TempDir dir;
    EXPECT_EQ(TableWriter(store).WriteTable(dir.file("t").c_str(), format),
              TableResult::TABLE_WRITTEN);
    return ReadFileBytes(dir.file("t"));
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The texts of the picture's <text> elements, in order.
std::vector<std::string> Texts(const std::string& svg) {
    std::vector<std::string> texts;
    for (std::size_t at = svg.find("<text"); at != std::string::npos;
         at = svg.find("<text", at + 1)) {
        const std::size_t from = svg.find('>', at) + 1;
        texts.push_back(svg.substr(from, svg.find("</text>", from) - from));
    }
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

TEST(SvgAxis, TakesWholeStepsOfOneTwoOrFiveAroundTheData) {
    struct Case {
        double low, high;
        double step, first, last;  // the axis from first * step to last * step
    };
    const Case cases[] = {
        {24.0, 158.0, 20.0, 1, 8},         // 20 to 160, as a 2-theta scan
        {-1101.08, 2663.0, 500.0, -3, 6},  // a difference curve below the pattern
        {0.0, 1.0, 0.2, 0, 5},
        {5000.0, 25000.0, 5000.0, 1, 5},  // bounds on whole steps stay
        {-0.1, 0.36, 0.1, -1, 4},
        {7.0, 7.0, 0.1, 66, 74},  // one value: a range around it
        {0.0, 0.0, 0.5, -2, 2},
        {1.0, 0.0, 0.2, 0, 5},  // no value: 0 to 1
        {1.2e6, 3.4e6, 500000.0, 2, 7},
        {0.0, 16.0, 2.0, 0, 8},  // eight steps of exactly 2: a step of 2, not of 5
        {0.0, 40.0, 5.0, 0, 8},
    };
    for (const Case& c : cases) {
        const SvgAxis axis = ChooseSvgAxis(c.low, c.high);
        EXPECT_DOUBLE_EQ(axis.step, c.step) << c.low << " " << c.high;
        EXPECT_EQ(axis.first, c.first) << c.low << " " << c.high;
        EXPECT_EQ(axis.last, c.last) << c.low << " " << c.high;
        if (c.low <= c.high) {
            EXPECT_LE(axis.Low(), c.low);
            EXPECT_GE(axis.High(), c.high);
        }
    }
}

TEST(SvgAxis, StaysFiniteForAnyTwoDoubles) {
    struct Case {
        double low, high;
        bool covers;  // whether the axis can reach past both, which the largest doubles cannot
    };
    const Case cases[] = {
        {0.0, 4.94066e-324, true},           // a span too small for a double's step
        {4.94066e-324, 4.94066e-324, true},  // one denormal: no room around it
        {1e-310, 3e-310, true},
        {-DBL_MAX, DBL_MAX, false},  // a span beyond the largest double
        {-1e308, 1e308, true},
        {DBL_MAX, DBL_MAX, false},
        {-DBL_MAX, -DBL_MAX, false},
        // Neighbours: both ends on one step of 2e-9, whose multiples round past them.
        {123456789.0, 123456789.00000001, false},
    };
    for (const Case& c : cases) {
        const SvgAxis axis = ChooseSvgAxis(c.low, c.high);
        EXPECT_TRUE(std::isfinite(axis.step) && axis.step > 0.0) << c.low << " " << c.high;
        EXPECT_LT(axis.first, axis.last) << c.low << " " << c.high;
        EXPECT_TRUE(std::isfinite(axis.Low()) && std::isfinite(axis.High()))
            << c.low << " " << c.high;
        if (c.covers) {
            EXPECT_LE(axis.Low(), c.low);
            EXPECT_GE(axis.High(), c.high);
        }
    }
}

// Also for a table without observed points, whose comma-separated X-Y-X-Y header begins with
// another curve's X.
TEST(SvgPicture, IsTheSameForEveryFormOfItsTable) {
    CurveStore full(CurveCategory), curvesOnly(CurveCategory);
    FillPlot(full);
    AddCurve(curvesOnly, CAT_THE, {{10, 5}, {20, 7}, {30, 6}});
    AddCurve(curvesOnly, CAT_DIF, {{10, -1}, {20, 1}, {30, 0}});
    for (CurveStore* store : {&full, &curvesOnly}) {
        SCOPED_TRACE(store == &full ? "every kind" : "no EXP");
        TempDir dir;
        const Drawn reference = Draw(TableOf(*store, FORMAT_XYYY), "run1.ps", dir);
        ASSERT_EQ(reference.result, 1) << reference.problem;
        for (int32_t format :
             {int32_t{FORMAT_XYXY}, FORMAT_XYYY | FORMAT_CSV, FORMAT_XYXY | FORMAT_CSV}) {
            const Drawn d = Draw(TableOf(*store, format), "run1.ps", dir);
            EXPECT_EQ(d.result, 1) << d.problem;
            EXPECT_EQ(d.svg, reference.svg) << "format " << format;
        }
    }
}

// The stroke colours of the picture's paths, in order.
std::vector<std::string> StrokeColours(const std::string& svg) {
    std::vector<std::string> colours;
    const std::string stroke = "<path fill=\"none\" stroke=\"";
    for (std::size_t at = svg.find(stroke); at != std::string::npos;
         at = svg.find(stroke, at + 1)) {
        const std::size_t from = at + stroke.size();
        colours.push_back(svg.substr(from, svg.find('"', from) - from));
    }
    return colours;
}

// Each phase's row of ticks has its own colour: that of a lone phase for REF1, the next for
// REF2, in the picture and in the legend alike.
TEST(SvgPicture, GivesEachPhaseItsOwnColour) {
    CurveStore one(CurveCategory), two(CurveCategory);
    AddCurve(one, CAT_REF, {{15, -10}, {35, -10}});
    AddCurve(two, CAT_REF, {{15, -10}, {35, -10}});
    AddCurve(two, CAT_REF, {{25, -20}, {45, -20}});
    TempDir dir;
    const Drawn lone = Draw(TableOf(one, FORMAT_XYYY), "run1.ps", dir);
    ASSERT_EQ(lone.result, 1) << lone.problem;
    const Drawn phases = Draw(TableOf(two, FORMAT_XYYY), "run1.ps", dir);
    ASSERT_EQ(phases.result, 1) << phases.problem;
    const std::vector<std::string> loneColours = StrokeColours(lone.svg);
    const std::vector<std::string> colours = StrokeColours(phases.svg);
    // The frame, the curves, then a legend sample per curve.
    ASSERT_EQ(loneColours.size(), 3u);
    ASSERT_EQ(colours.size(), 5u);
    EXPECT_EQ(colours[1], loneColours[1]);
    EXPECT_NE(colours[2], colours[1]);
    EXPECT_EQ(colours[3], colours[1]);
    EXPECT_EQ(colours[4], colours[2]);
    // REF2 takes the second phase's colour, not a third.
    TempDir three;
    CurveStore more(CurveCategory);
    for (int i = 0; i < 3; ++i) {
        AddCurve(more, CAT_REF, {{15.0 + i, -10.0 * i}, {35.0 + i, -10.0 * i}});
    }
    const std::vector<std::string> threeColours =
        StrokeColours(Draw(TableOf(more, FORMAT_XYYY), "run1.ps", three).svg);
    ASSERT_EQ(threeColours.size(), 7u);
    EXPECT_EQ(threeColours[2], colours[2]);
}

// A numbered mark's Y is its number, printed along the top: a number far outside the data
// leaves the Y axis as the data set it.
TEST(SvgPicture, ANumberedMarkOutsideTheDataLeavesTheYAxisAlone) {
    std::vector<std::string> texts[2];
    const double numbers[2] = {3, 5000};
    for (int i = 0; i < 2; ++i) {
        CurveStore store(CurveCategory);
        AddCurve(store, CAT_EXP, {{10, 20}, {20, 60}, {30, 40}});
        AddCurve(store, CAT_AUX, {{20, numbers[i]}});
        TempDir dir;
        const Drawn d = Draw(TableOf(store, FORMAT_XYYY), "run1.ps", dir);
        ASSERT_EQ(d.result, 1) << d.problem;
        texts[i] = Texts(d.svg);
    }
    ASSERT_EQ(texts[1].size(), texts[0].size());
    std::vector<std::size_t> differ;
    for (std::size_t k = 0; k < texts[0].size(); ++k) {
        if (texts[0][k] != texts[1][k]) {
            differ.push_back(k);
        }
    }
    // Only the mark's own number.
    ASSERT_EQ(differ.size(), 1u);
    EXPECT_EQ(texts[0][differ[0]], "3");
    EXPECT_EQ(texts[1][differ[0]], "5000");
}

TEST(SvgPicture, DrawsEachCurveAsOnePathAndNamesEachColumnInTheLegend) {
    CurveStore store(CurveCategory);
    FillPlot(store);
    TempDir dir;
    const Drawn d = Draw(TableOf(store, FORMAT_XYYY), "run1.ps", dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    EXPECT_EQ(d.svg.compare(0, 38, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0);
    EXPECT_EQ(d.svg.substr(d.svg.size() - 7), "</svg>\n");
    // The frame with its ticks, a path per curve, and a sample per entry of the legend.
    EXPECT_EQ(Count(d.svg, "<path"), 1u + 7u + 7u);
    EXPECT_EQ(Count(d.svg, "<title>run1.ps</title>"), 1u);
    const std::vector<std::string> texts = Texts(d.svg);
    for (const char* name : {"EXP", "THE", "DIF", "REF1", "REF2", "AUX", "Z-LINE", "run1.ps"}) {
        EXPECT_TRUE(Has(texts, name)) << name;
    }
    for (const char* number : {"0", "20", "40", "60", "80", "100", "-20"}) {
        EXPECT_TRUE(Has(texts, number)) << "axis number " << number;
    }
    EXPECT_TRUE(Has(texts, "3"));  // the numbered mark's number
    // Nine crosses in the one path of the observed points.
    EXPECT_EQ(Count(d.svg, "h6m-3 -3v6"), 9u + 1u);  // and the legend's sample
}

TEST(SvgPicture, NamesACategoryOfManyColumnsOnceInTheLegend) {
    CurveStore store(CurveCategory);
    for (int i = 1; i <= 6; ++i) {
        AddCurve(store, CAT_AUX, {{10.0 * i, static_cast<double>(i)}});
    }
    TempDir dir;
    const Drawn d = Draw(TableOf(store, FORMAT_XYYY | FORMAT_CSV), "run1.ps", dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    const std::vector<std::string> texts = Texts(d.svg);
    EXPECT_TRUE(Has(texts, "AUX1 - AUX6"));
    EXPECT_FALSE(Has(texts, "AUX2"));
    for (const char* number : {"1", "2", "3", "4", "5", "6"}) {
        EXPECT_TRUE(Has(texts, number)) << number;
    }
}

// Four columns of a category are still four entries; five are one.
TEST(SvgPicture, NamesUpToFourColumnsOfACategoryEachInTheLegend) {
    for (int columns : {4, 5}) {
        SCOPED_TRACE(columns);
        CurveStore store(CurveCategory);
        for (int i = 1; i <= columns; ++i) {
            AddCurve(store, CAT_REF, {{10.0 * i, -5.0 * i}, {10.0 * i + 5, -5.0 * i}});
        }
        TempDir dir;
        const Drawn d = Draw(TableOf(store, FORMAT_XYYY), "run1.ps", dir);
        ASSERT_EQ(d.result, 1) << d.problem;
        const std::vector<std::string> texts = Texts(d.svg);
        const std::string last = "REF" + std::to_string(columns);
        EXPECT_EQ(Has(texts, "REF1 - " + last), columns > 4);
        for (int i = 1; i <= columns; ++i) {
            EXPECT_EQ(Has(texts, "REF" + std::to_string(i)), columns <= 4) << i;
        }
    }
}

// The vertices of the picture's path number `index` (0: the frame), a path of absolute pairs
// after its move.
std::vector<std::pair<double, double>> PathVertices(const std::string& svg, std::size_t index) {
    std::size_t at = svg.find("<path");
    for (std::size_t k = 0; k < index && at != std::string::npos; ++k) {
        at = svg.find("<path", at + 1);
    }
    std::vector<std::pair<double, double>> vertices;
    if (at == std::string::npos) {
        return vertices;
    }
    const std::size_t from = svg.find(" d=\"M", at) + 5;
    std::istringstream pairs(svg.substr(from, svg.find('"', from) - from));
    for (double x = 0, y = 0; pairs >> x >> y;) {
        vertices.emplace_back(x, y);
    }
    return vertices;
}

// A line keeps, of the points of one column, the first, the lowest and the highest in the
// order they came, and the last: the column is drawn as the points went.
TEST(SvgPicture, DrawsAColumnOfALineInTheOrderOfItsPoints) {
    for (const bool highFirst : {true, false}) {
        SCOPED_TRACE(highFirst ? "the high point first" : "the low point first");
        const std::string middle = highFirst ? "50\t90\r\n50\t10\r\n" : "50\t10\r\n50\t90\r\n";
        TempDir dir;
        const Drawn d = Draw("(X) \tTHE\r\n10\t50\r\n50\t50\r\n" + middle + "50\t50\r\n90\t50\r\n",
                             "run1.ps", dir);
        ASSERT_EQ(d.result, 1) << d.problem;
        const std::vector<std::pair<double, double>> v = PathVertices(d.svg, 1);
        ASSERT_EQ(v.size(),
                  6u);  // 10, the column at 50 (first, high or low, low or high, last), 90
        EXPECT_EQ(v[1].first, v[4].first);
        EXPECT_EQ(v[1].second, v[4].second);
        // Pixels grow downwards: the high point is the smaller y.
        EXPECT_EQ(v[2].second < v[3].second, highFirst);
    }
}

// A numbered mark hangs from the top of the frame: of the marks of a curve in one pixel column
// one is drawn, whatever their numbers.
TEST(SvgPicture, DrawsOneMarkOfACurvePerColumn) {
    TempDir dir;
    const Drawn d =
        Draw("(X) \tEXP \tAUX\r\n10\t1\t\r\n50\t2\t3\r\n50\t4\t9\r\n90\t3\t\r\n", "run1.ps", dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    EXPECT_EQ(Count(d.svg, "v8M") + Count(d.svg, "v8\""), 1u);  // each mark ends in v8
    const std::vector<std::string> texts = Texts(d.svg);
    EXPECT_TRUE(Has(texts, "3"));
    EXPECT_TRUE(Has(texts, "9"));
}

TEST(SvgPicture, WritesItsTitleAsXmlWhateverTheNameHolds) {
    struct Case {
        std::string title;
        std::string text;
    };
    const Case cases[] = {
        {"run1.ps", "run1.ps"},
        {"a&b<c>\"d\".ps", "a&amp;b&lt;c&gt;&quot;d&quot;.ps"},
        {"M\xc3\xbcller.ps", "M\xc3\xbcller.ps"},      // UTF-8 as it is
        {"M\xfcller.ps", "M&#252;ller.ps"},            // a Latin-1 byte
        {"\xe0\x80\x80.ps", "&#224;&#128;&#128;.ps"},  // an overlong form is no UTF-8
        {"tab\x01.ps", "tab?.ps"},
        {"run1.ps (page 2 of 4)", "run1.ps (page 2 of 4)"},
    };
    CurveStore store(CurveCategory);
    TempDir dir;
    const std::string table = TableOf(store, FORMAT_XYYY);
    for (const Case& c : cases) {
        const Drawn d = Draw(table, c.title, dir);
        EXPECT_EQ(Count(d.svg, "<title>" + c.text + "</title>"), 1u) << c.text;
    }
}

TEST(SvgPicture, StaysSmallForAPlotOfThreeHundredThousandPoints) {
    // Observed counts with noise, a calculated curve with six peaks, its difference below.
    std::string table = "(X) \tEXP \tTHE \tDIF\r\n";
    constexpr int kPoints = 300000;
    char row[128];
    for (int i = 0; i < kPoints; ++i) {
        const double x = 10.0 + 140.0 * i / kPoints;
        const double the = 200.0 + 1000.0 * std::exp(-std::pow(std::fmod(x, 20.0) - 10.0, 2));
        const double noise = 30.0 * std::sin(i * 12.9898);
        std::snprintf(row, sizeof row, "%.6g\t%.6g\t%.6g\t%.6g\r\n", x, the + noise, the,
                      noise - 500.0);
        table += row;
    }
    TempDir dir;
    const Drawn d = Draw(table, "big.ps", dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    EXPECT_EQ(Count(d.svg, "<path"), 1u + 3u + 3u);
    EXPECT_LT(d.svg.size(), 2u << 20) << "of a table of " << table.size() << " bytes";
}

TEST(SvgPicture, PlacesEveryPointNearTheFrameWhateverTheNumbers) {
    struct Case {
        const char* table;
        const char* why;
    };
    const Case cases[] = {
        {"(X) \tEXP \r\n0\t1\r\n4.94066e-324\t2\r\n", "a span of X too small for a step"},
        {"(X) \tEXP \r\n-1.79769e+308\t1\r\n1.79769e+308\t2\r\n", "a span of X past the doubles"},
        {"X,THE\n1,1.79769e+308\n2,-1.79769e+308\n3,0\n", "a span of Y past the doubles"},
        {"(X) \tEXP \r\n1.79769e+308\t1\r\n", "one X at the largest double"},
        {"(X) \tREF2147483648 \r\n1\t1\r\n", "a column number past int32_t"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Drawn d = Draw(c.table, "run1.ps", dir);
        ASSERT_EQ(d.result, 1) << c.why << ": " << d.problem;
        EXPECT_EQ(d.svg.substr(d.svg.size() - 7), "</svg>\n") << c.why;
        EXPECT_EQ(d.svg.find("nan"), std::string::npos) << c.why;
        EXPECT_EQ(d.svg.find("inf"), std::string::npos) << c.why;
        // Every number of every path, in pixels: the picture's size is far beyond any.
        for (std::size_t at = d.svg.find(" d=\""); at != std::string::npos;
             at = d.svg.find(" d=\"", at + 1)) {
            const char* p = d.svg.c_str() + at + 4;
            while (*p != '"') {
                char* end = nullptr;
                const double v = std::strtod(p, &end);
                if (end == p) {
                    ++p;
                    continue;
                }
                EXPECT_LE(std::fabs(v), 2.0 * kSvgWidth)
                    << c.why << ": " << std::string(p, static_cast<std::size_t>(end - p));
                p = end;
            }
        }
    }
}

TEST(SvgPicture, SaysWhyItWasNotWrittenAndLeavesNoFile) {
    TempDir dir;
    std::string problem;
    EXPECT_EQ(WriteSvg(dir.file("missing.txt").c_str(), dir.file("run1.svg").c_str(), "run1.ps",
                       nullptr, problem),
              0);
    EXPECT_EQ(problem, "the picture run1.svg was not drawn: its table could not be read");
    WriteFileBytes(dir.file("run1.txt"), "(X)\r\n");
    EXPECT_EQ(WriteSvg(dir.file("run1.txt").c_str(), dir.file("no/run1.svg").c_str(), "run1.ps",
                       nullptr, problem),
              0);
    EXPECT_EQ(problem, "the picture run1.svg could not be created: No such file or directory");
    EXPECT_FALSE(FileExists(dir.file("run1.svg")));
}

TEST(SvgConversion, DrawsThePictureBesideTheTableAndLogsTheTableAlone) {
    TempDir plain, drawn;
    const ExampleConversion without = ConvertExampleCopy(plain, "run1.ps", FORMAT_XYXY);
    const ExampleConversion with = ConvertExampleCopy(drawn, "run1.ps", FORMAT_XYXY | FORMAT_SVG);
    ASSERT_EQ(with.result, 1) << with.log;
    EXPECT_EQ(with.log, without.log);
    EXPECT_EQ(with.svgProblem, "");
    EXPECT_EQ(ReadFileBytes(drawn.file("run1.txt")), ReadFileBytes(plain.file("run1.txt")));
    EXPECT_FALSE(FileExists(plain.file("run1.svg")));
    const std::string svg = ReadFileBytes(drawn.file("run1.svg"));
    EXPECT_EQ(Count(svg, "<title>run1.ps</title>"), 1u);
    // The same picture as that of the comma-separated table.
    TempDir csv;
    ConvertExampleCopy(csv, "run1.ps", FORMAT_XYYY | FORMAT_CSV | FORMAT_SVG);
    EXPECT_EQ(ReadFileBytes(csv.file("run1.svg")), svg);
}

TEST(SvgConversion, APictureThatCannotBeWrittenLeavesTheFileConverted) {
    struct Case {
        const char* source;
        const char* blocker;  // a directory made where the picture would go, or null
        const char* problem;
    };
    const Case cases[] = {
        {"run1.svg", nullptr, "the picture was not drawn: it would replace its source"},
        {"run1.ps", "run1.svg", "the picture run1.svg could not be created: Is a directory"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.blocker != nullptr) {
            std::filesystem::create_directory(dir.file(c.blocker));
        }
        const ExampleConversion plain = ConvertExampleCopy(dir, c.source, FORMAT_XYYY);
        const ExampleConversion drawn = ConvertExampleCopy(dir, c.source, FORMAT_XYYY | FORMAT_SVG);
        EXPECT_EQ(drawn.result, 1) << c.source;
        EXPECT_EQ(drawn.log, plain.log) << c.source;
        EXPECT_EQ(drawn.failure, "");
        EXPECT_EQ(drawn.svgProblem, c.problem);
        EXPECT_TRUE(FileExists(dir.file("run1.txt")));
        if (c.blocker == nullptr) {
            EXPECT_EQ(ReadFileBytes(dir.file("run1.svg")),
                      ReadFileBytes(ZELK_SOURCE_DIR "/examples/quartz-corundum.ps"));
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(dir.file("run1.svg")));
        }
    }
}

// A picture that cannot be drawn takes the earlier picture of its name with it, which would
// show what the table no longer holds: here another open holds that name.
TEST(SvgConversion, APictureThatCannotBeWrittenRemovesTheEarlierOne) {
    TempDir dir;
    WriteFileBytes(dir.file("run1.svg"), "<svg/>\n");
    std::FILE* holder = my_OpenExclusive(dir.file("run1.svg").c_str());
    ASSERT_NE(holder, nullptr);
    const ExampleConversion drawn = ConvertExampleCopy(dir, "run1.ps", FORMAT_XYYY | FORMAT_SVG);
    std::fclose(holder);
    EXPECT_EQ(drawn.result, 1);
    EXPECT_EQ(drawn.svgProblem.rfind("the picture run1.svg could not be created: ", 0), 0u)
        << drawn.svgProblem;
    EXPECT_TRUE(FileExists(dir.file("run1.txt")));
    EXPECT_FALSE(FileExists(dir.file("run1.svg")));
}

namespace {

// A picture as a real renderer draws it: rsvg-convert makes the PNG, ImageMagick the PPM.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

constexpr int kZoom = 2;  // strokes of 1.2 pixels then cover whole pixels of their colour

bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads a binary PPM (P6) of 8-bit channels; false when it is none.
bool ReadPpm(const std::string& bytes, Image& image) {
    std::size_t at = 0;
    auto token = [&]() {
        while (at < bytes.size() &&
               (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                at = bytes.find('\n', at);
            } else {
                ++at;
            }
        }
        const std::size_t from = at;
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        }
        return bytes.substr(from, at - from);
    };
    if (token() != "P6") {
        return false;
    }
    image.width = std::atoi(token().c_str());
    image.height = std::atoi(token().c_str());
    const int maximum = std::atoi(token().c_str());
    ++at;  // the one blank before the pixels
    const std::size_t size = static_cast<std::size_t>(image.width) * image.height * 3;
    if (maximum != 255 || bytes.size() < at + size) {
        return false;
    }
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

bool Render(const std::string& svgPath, const TempDir& dir, Image& image) {
    const std::string png = dir.file("picture.png"), ppm = dir.file("picture.ppm");
    const std::string command = "rsvg-convert -z " + std::to_string(kZoom) + " -o '" + png + "' '" +
                                svgPath + "' && convert '" + png + "' '" + ppm + "'";
    return std::system(command.c_str()) == 0 && ReadPpm(ReadFileBytes(ppm), image);
}

struct Rgb {
    int r, g, b;
};

Rgb ParseColour(const std::string& hex) {
    const long v = std::strtol(hex.c_str() + 1, nullptr, 16);
    return {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xff),
            static_cast<int>(v & 0xff)};
}

bool Near(const unsigned char* p, const Rgb& c) {
    constexpr int kTolerance = 8;
    return std::abs(p[0] - c.r) <= kTolerance && std::abs(p[1] - c.g) <= kTolerance &&
           std::abs(p[2] - c.b) <= kTolerance;
}

// The stroke colours of the curves' paths, in the order of the table's columns: the paths
// between the frame's and the legend's first.
std::vector<std::string> CurveColours(const std::string& svg, std::size_t curves) {
    std::vector<std::string> colours;
    std::size_t at = svg.find("<path");  // the frame
    for (std::size_t k = 0; k < curves; ++k) {
        at = svg.find("<path", at + 1);
        const std::size_t from = svg.find("stroke=\"", at) + 8;
        colours.push_back(svg.substr(from, 7));
    }
    return colours;
}

enum Shape { CROSSES, LINE, TICKS, MARKS };

struct Expected {
    std::string name;
    Shape shape;
    std::vector<TablePoint> points;  // in pixels of the unzoomed picture
};

// Data to pixels as the picture must have them: the plot area spans the axes' whole steps.
struct Mapping {
    SvgAxis x, y;
    double X(double v) const {
        return kSvgPlotLeft + (v - x.Low()) / (x.High() - x.Low()) * (kSvgPlotRight - kSvgPlotLeft);
    }
    double Y(double v) const {
        return kSvgPlotBottom -
               (v - y.Low()) / (y.High() - y.Low()) * (kSvgPlotBottom - kSvgPlotTop);
    }
};

Shape ShapeOf(const std::string& name) {
    if (name.rfind("EXP", 0) == 0 || name.rfind("PLOT", 0) == 0) {
        return CROSSES;
    }
    if (name.rfind("REF", 0) == 0) {
        return TICKS;
    }
    return name.rfind("AUX", 0) == 0 ? MARKS : LINE;
}

std::vector<Expected> ExpectedCurves(const Table& table) {
    double xLow = 1.0, xHigh = 0.0, yLow = 1.0, yHigh = 0.0;
    auto take = [](double v, double& low, double& high) {
        low = low > high ? v : std::min(low, v);
        high = low > high ? v : std::max(high, v);
    };
    for (const TableColumn& c : table.columns) {
        for (const TablePoint& p : c.points) {
            take(p.x, xLow, xHigh);
            if (ShapeOf(c.label) != MARKS) {
                take(p.y, yLow, yHigh);
            }
        }
    }
    const Mapping map{ChooseSvgAxis(xLow, xHigh), ChooseSvgAxis(yLow, yHigh)};
    std::vector<Expected> curves;
    for (const TableColumn& c : table.columns) {
        Expected e{c.label, ShapeOf(c.label), {}};
        for (const TablePoint& p : c.points) {
            e.points.push_back({map.X(p.x), e.shape == MARKS ? kSvgPlotTop : map.Y(p.y)});
        }
        curves.push_back(e);
    }
    return curves;
}

double SegmentDistance(double x, double y, const TablePoint& a, const TablePoint& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    const double t =
        length == 0 ? 0 : std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0);
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

// Whether a pixel centre (in unzoomed pixels) lies on the drawing of the curve; a pixel is
// allowed a pixel and a half beyond each stroke for its width and its edge.
bool OnCurve(const Expected& e, double x, double y) {
    constexpr double kSlack = 1.5;
    if (e.shape == LINE) {
        for (std::size_t k = 0; k + 1 < e.points.size(); ++k) {
            if (SegmentDistance(x, y, e.points[k], e.points[k + 1]) <= kSlack) {
                return true;
            }
        }
        return e.points.size() == 1 && std::hypot(x - e.points[0].x, y - e.points[0].y) <= kSlack;
    }
    for (const TablePoint& p : e.points) {
        const double dx = std::fabs(x - p.x), dy = y - p.y;
        switch (e.shape) {
            case CROSSES:
                if (std::min(dx, std::fabs(dy)) <= kSlack &&
                    std::max(dx, std::fabs(dy)) <= 3 + kSlack) {
                    return true;
                }
                break;
            case TICKS:
                if (dx <= kSlack && std::fabs(dy) <= 6 + kSlack) {
                    return true;
                }
                break;
            default:  // the mark down from the frame and its number under it
                if (dx <= 12 && dy >= -kSlack && dy <= 22) {
                    return true;
                }
                break;
        }
    }
    return false;
}

// Within the frame, every pixel of a curve's colour lies on that curve, and every point of the
// curve shows its colour close by: at least `share` of them (the later curves paint over the
// earlier ones where they cross).
void ExpectCurvesWhereTheDataPutThem(const Image& image, const std::string& svg,
                                     const std::vector<Expected>& curves, double share) {
    const std::vector<std::string> colours = CurveColours(svg, curves.size());
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const Expected& e = curves[k];
        const Rgb colour = ParseColour(colours[k]);
        std::vector<TablePoint> pixels;
        int stray = 0;
        for (int y = static_cast<int>(kSvgPlotTop * kZoom) + 2;
             y < static_cast<int>(kSvgPlotBottom * kZoom) - 1; ++y) {
            for (int x = static_cast<int>(kSvgPlotLeft * kZoom) + 2;
                 x < static_cast<int>(kSvgPlotRight * kZoom) - 1; ++x) {
                if (!Near(image.At(x, y), colour)) {
                    continue;
                }
                const double px = (x + 0.5) / kZoom, py = (y + 0.5) / kZoom;
                pixels.push_back({px, py});
                if (!OnCurve(e, px, py)) {
                    ++stray;
                    if (stray <= 3) {
                        ADD_FAILURE() << e.name << " (" << colours[k] << ") at pixel " << px << ", "
                                      << py << ", on none of its points";
                    }
                }
            }
        }
        EXPECT_EQ(stray, 0) << e.name << ": stray pixels of its colour";
        std::size_t shown = 0;
        for (const TablePoint& p : e.points) {
            const double reach = e.shape == MARKS ? 8.0 : 1.5;
            shown += std::any_of(pixels.begin(), pixels.end(), [&](const TablePoint& q) {
                return std::fabs(q.x - p.x) <= 1.5 && q.y - p.y >= -1.5 && q.y - p.y <= reach;
            });
        }
        EXPECT_GE(static_cast<double>(shown), share * static_cast<double>(e.points.size()))
            << e.name << ": " << shown << " of " << e.points.size() << " points shown";
    }
}

// The renderer's tests: skipped where rsvg-convert or ImageMagick is missing, except in CI.
class SvgRendered : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"rsvg-convert", "convert"}) {
            if (!HaveTool(tool)) {
                const std::string missing =
                    std::string(tool) + " is missing (Debian: librsvg2-bin, imagemagick)";
                if (std::getenv("CI") != nullptr) {
                    FAIL() << missing;
                }
                GTEST_SKIP() << missing;
            }
        }
    }
};

}  // namespace

TEST_F(SvgRendered, ShowsEachCurveInItsColourWhereTheDataPutIt) {
    CurveStore store(CurveCategory);
    FillPlot(store);
    TempDir dir;
    const std::string table = TableOf(store, FORMAT_XYYY);
    const Drawn d = Draw(table, "run1.ps", dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    Image image;
    ASSERT_TRUE(Render(dir.file("run1.svg"), dir, image));
    ASSERT_EQ(image.width, kSvgWidth * kZoom);
    ASSERT_EQ(image.height, kSvgHeight * kZoom);
    // The frame where the plot area says, black on white.
    EXPECT_TRUE(Near(image.At(kSvgWidth, static_cast<int>(kSvgPlotTop * kZoom)), {0, 0, 0}));
    EXPECT_TRUE(Near(image.At(static_cast<int>(kSvgPlotLeft * kZoom), kSvgHeight), {0, 0, 0}));
    EXPECT_TRUE(Near(image.At(kSvgWidth, kSvgHeight / 2), {255, 255, 255}));
    const std::vector<Expected> curves = ExpectedCurves(ReadXyyyTable(table, "run1.table"));
    ASSERT_EQ(curves.size(), 7u);
    ExpectCurvesWhereTheDataPutThem(image, d.svg, curves, 1.0);
    // The curves' colours are told apart.
    const std::vector<std::string> colours = CurveColours(d.svg, curves.size());
    for (std::size_t k = 0; k < colours.size(); ++k) {
        for (std::size_t j = 0; j < k; ++j) {
            if (curves[k].shape != CROSSES || curves[j].shape != CROSSES) {
                EXPECT_NE(colours[k], colours[j]) << curves[k].name << " " << curves[j].name;
            }
        }
    }
}

TEST_F(SvgRendered, ShowsAConvertedPlotWhereItsTableSays) {
    TempDir dir;
    const ExampleConversion c = ConvertExampleCopy(dir, "run1.ps", FORMAT_XYYY | FORMAT_SVG);
    ASSERT_EQ(c.result, 1) << c.log;
    ASSERT_EQ(c.svgProblem, "");
    Image image;
    ASSERT_TRUE(Render(dir.file("run1.svg"), dir, image));
    const std::vector<Expected> curves =
        ExpectedCurves(ReadXyyyTable(ReadFileBytes(dir.file("run1.txt")), "run1.txt"));
    // The calculated curve runs through the observed crosses and hides some of their centres.
    ExpectCurvesWhereTheDataPutThem(image, ReadFileBytes(dir.file("run1.svg")), curves, 0.9);
}

namespace {

// The picture of FillPlot's table (X 5 to 95 on an axis of 0 to 100, Y -20 to 82 on one of -20
// to 100) drawn with what its plot says of itself.
Drawn DrawDescribed(const PlotDescription& description, const TempDir& dir) {
    CurveStore store(CurveCategory);
    FillPlot(store);
    WriteFileBytes(dir.file("run1.table"), TableOf(store, FORMAT_XYYY));
    Drawn d;
    d.result = WriteSvg(dir.file("run1.table").c_str(), dir.file("run1.svg").c_str(), "run1.ps",
                        &description, d.problem);
    d.svg = ReadFileBytes(dir.file("run1.svg"));
    return d;
}

PlotLabel Label(const std::string& raw, const std::string& text) {
    PlotLabel label;
    label.raw = raw;
    label.text = text;
    return label;
}

const Mapping kFillPlotMapping{ChooseSvgAxis(5, 95), ChooseSvgAxis(-20, 82)};

}  // namespace

TEST(SvgPlotWords, ShowTheTitleLinesAboveTheFrameAndTheAxisNamesBesideIt) {
    PlotDescription description;
    description.titles = {
        Label("garnet   Hist  1", "garnet   Hist  1"),
        Label("\\gD/\\gs  Normalized Error Distr.", "\xce\x94/\xcf\x83  Normalized Error Distr.")};
    description.x.named = description.y.named = true;
    description.x.title = Label("2\\gH, deg", "2\xce\x98, deg");
    description.y.title = Label("Counts", "Counts");
    TempDir dir;
    const Drawn d = DrawDescribed(description, dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    const std::vector<SvgElement> texts = ReadSvgElements(d.svg, "text");
    const SvgElement* first = FindSvgText(texts, "garnet   Hist  1");
    const SvgElement* second = FindSvgText(texts, "\xce\x94/\xcf\x83  Normalized Error Distr.");
    const SvgElement* xName = FindSvgText(texts, "2\xce\x98, deg");
    const SvgElement* yName = FindSvgText(texts, "Counts");
    const SvgElement* source = FindSvgText(texts, "run1.ps");
    ASSERT_TRUE(first && second && xName && yName && source) << d.svg;
    // In their order, the second just over the frame, their blanks kept as GSAS aligns with them.
    EXPECT_LT(first->Y(), second->Y());
    EXPECT_LT(second->Y(), kSvgPlotTop);
    EXPECT_GT(second->Y(), kSvgPlotTop - 20);
    for (const SvgElement* line : {first, second}) {
        EXPECT_EQ(line->X(), kSvgPlotLeft);
        EXPECT_EQ(line->Attribute("xml:space"), "preserve");
    }
    EXPECT_LT(source->Y(), kSvgPlotTop);
    // The X axis's name under the frame's numbers, centred; the Y axis's upwards left of them.
    EXPECT_GT(xName->Y(), kSvgPlotBottom + 19);
    EXPECT_EQ(xName->X(), (kSvgPlotLeft + kSvgPlotRight) / 2);
    EXPECT_EQ(xName->Attribute("text-anchor"), "middle");
    EXPECT_LT(yName->X(), kSvgPlotLeft - 30);
    EXPECT_GT(yName->Y(), kSvgPlotTop);
    EXPECT_LT(yName->Y(), kSvgPlotBottom);
    EXPECT_EQ(yName->Attribute("transform").rfind("rotate(-90 ", 0), 0u);
}

// Four title lines fit above the frame; a fifth would cross it.
TEST(SvgPlotWords, ShowAtMostFourTitleLines) {
    PlotDescription description;
    for (const char* line : {"one", "two", "three", "four", "five"}) {
        description.titles.push_back(Label(line, line));
    }
    TempDir dir;
    const Drawn d = DrawDescribed(description, dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    const std::vector<SvgElement> texts = ReadSvgElements(d.svg, "text");
    double above = 0;
    for (const char* line : {"one", "two", "three", "four"}) {
        const SvgElement* text = FindSvgText(texts, line);
        ASSERT_NE(text, nullptr) << line;
        EXPECT_GT(text->Y(), above + 12) << line;  // a line of 14 pixels below the one before
        EXPECT_LT(text->Y(), kSvgPlotTop) << line;
        above = text->Y();
    }
    EXPECT_EQ(FindSvgText(texts, "five"), nullptr);
}

// Whatever a word holds, the picture stays XML of valid UTF-8.
TEST(SvgPlotWords, AreWrittenAsXmlWhateverTheyHold) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"a&b<c>\"d\"", "a&amp;b&lt;c&gt;&quot;d&quot;"},
        {"\xce\x94/\xcf\x83", "\xce\x94/\xcf\x83"},  // UTF-8 as it is
        {"M\xfcller", "M&#252;ller"},                // a byte that is not UTF-8
        {"tab\x01", "tab?"},
    };
    for (const Case& c : cases) {
        PlotDescription description;
        description.titles = {Label(c.text, c.text)};
        description.x.named = description.y.named = true;
        description.x.title = Label(c.text, "x " + c.text);
        description.y.title = Label(c.text, "y " + c.text);
        TempDir dir;
        const Drawn d = DrawDescribed(description, dir);
        ASSERT_EQ(d.result, 1) << d.problem;
        const std::vector<SvgElement> texts = ReadSvgElements(d.svg, "text");
        for (const std::string& shown : {c.written, "x " + c.written, "y " + c.written}) {
            EXPECT_NE(FindSvgText(texts, shown), nullptr) << shown;
        }
    }
}

// The axes are numbered where the plot numbers them, those of its ticks that lie within the
// picture's axis; an axis with fewer than two of them keeps the picture's own whole steps.
TEST(SvgPlotWords, NumberTheAxesAtThePlotsOwnTicks) {
    PlotDescription description;
    description.x.ticks = {-40, 20, 45, 70, 1e9, std::nan("")};
    description.y.ticks = {50, 1e6};
    TempDir dir;
    const Drawn d = DrawDescribed(description, dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    std::vector<std::string> xNumbers, yNumbers;
    for (const SvgElement& text : ReadSvgElements(d.svg, "text")) {
        if (text.Y() == kSvgPlotBottom + 19) {
            xNumbers.push_back(text.content);
            EXPECT_NEAR(text.X(), kFillPlotMapping.X(std::stod(text.content)), 0.05);
        } else if (text.X() == kSvgPlotLeft - 8) {
            yNumbers.push_back(text.content);
        }
    }
    EXPECT_EQ(xNumbers, (std::vector<std::string>{"20", "45", "70"}));
    EXPECT_EQ(yNumbers, (std::vector<std::string>{"-20", "0", "20", "40", "60", "80", "100"}));
}

// Each range GSAS drew larger is a band from its start to the next one's, or to the frame's
// end, with its factor at its foot.
TEST(SvgPlotWords, MarkEachScaleRangeWithItsFactor) {
    struct Band {
        double left, right;  // pixels
        std::string label;
    };
    const double xLeft = kSvgPlotLeft, xRight = kSvgPlotRight;
    struct Case {
        std::vector<StatedRange> ranges;
        bool dividedBack;
        std::vector<Band> bands;
    };
    const Case cases[] = {
        {{{40, 2}, {60, 4}},
         false,
         {{kFillPlotMapping.X(40), kFillPlotMapping.X(60),
           "\xc3\x97"
           "2"},
          {kFillPlotMapping.X(60), xRight,
           "\xc3\x97"
           "4"}}},
        {{{40, 2}},
         true,
         {{kFillPlotMapping.X(40), xRight,
           "\xc3\x97"
           "2 divided back"}}},
        {{{-10, 3}, {250, 6}},
         false,
         {{xLeft, xRight,
           "\xc3\x97"
           "3"}}},  // both past the axis
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bands.front().label);
        PlotDescription description;
        description.scaleRanges = c.ranges;
        description.dividedBack = c.dividedBack;
        TempDir dir;
        const Drawn d = DrawDescribed(description, dir);
        ASSERT_EQ(d.result, 1) << d.problem;
        std::vector<SvgElement> rects = ReadSvgElements(d.svg, "rect");
        rects.erase(rects.begin());  // the white ground
        ASSERT_EQ(rects.size(), c.bands.size());
        const std::vector<SvgElement> texts = ReadSvgElements(d.svg, "text");
        for (std::size_t k = 0; k < rects.size(); ++k) {
            const double width = std::stod(rects[k].Attribute("width"));
            EXPECT_NEAR(rects[k].X(), c.bands[k].left, 0.05) << k;
            EXPECT_NEAR(rects[k].X() + width, c.bands[k].right, 0.1) << k;
            EXPECT_EQ(rects[k].Y(), kSvgPlotTop);
            EXPECT_EQ(std::stod(rects[k].Attribute("height")), kSvgPlotBottom - kSvgPlotTop);
            const SvgElement* label = FindSvgText(texts, c.bands[k].label);
            ASSERT_NE(label, nullptr) << c.bands[k].label;
            EXPECT_GT(label->X(), rects[k].X());
            EXPECT_LT(label->X(), rects[k].X() + width);
            EXPECT_LT(label->Y(), kSvgPlotBottom);
        }
        // Behind every curve.
        EXPECT_LT(d.svg.rfind("<rect"), d.svg.find("<path"));
    }
}

// Each phase's row of ticks is named beside it, right of the frame, in the row's own colour.
TEST(SvgPicture, NamesEachPhaseBesideItsRowInItsColour) {
    CurveStore store(CurveCategory);
    AddCurve(store, CAT_EXP, {{10, 20}, {20, 60}, {30, 40}});
    AddCurve(store, CAT_REF, {{15, -10}, {25, -10}});
    AddCurve(store, CAT_REF, {{12, -20}, {28, -20}});
    TempDir dir;
    const Drawn d = Draw(TableOf(store, FORMAT_XYYY), "run1.ps", dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    const std::vector<std::string> colours = StrokeColours(d.svg);  // frame, EXP, REF1, REF2
    ASSERT_GE(colours.size(), 4u);
    const std::vector<SvgElement> texts = ReadSvgElements(d.svg, "text");
    const Mapping map{ChooseSvgAxis(10, 30), ChooseSvgAxis(-20, 60)};
    const double heights[] = {-20, -10};  // the table's order: the lower row first
    for (int phase = 1; phase <= 2; ++phase) {
        const SvgElement* name = FindSvgText(texts, "Phase " + std::to_string(phase));
        ASSERT_NE(name, nullptr) << phase;
        EXPECT_EQ(name->Attribute("fill"), colours[1 + phase]) << phase;
        EXPECT_GT(name->X(), kSvgPlotRight);
        // Its baseline a little under the row's middle, the rows 3.5 pixels apart.
        EXPECT_NEAR(name->Y(), map.Y(heights[phase - 1]) + 3.5, 0.05) << phase;
    }
}

// The phases' colours differ from each other and from every curve's.
TEST(SvgPicture, GivesThePhasesColoursOfTheirOwn) {
    TempDir dir;
    const Drawn d = DrawDescribed(PlotDescription{}, dir);
    ASSERT_EQ(d.result, 1) << d.problem;
    std::vector<std::string> others = StrokeColours(d.svg);
    others.erase(others.begin());  // the black frame: a row of black ticks stays apart from it
    std::vector<std::string> phases;
    for (int32_t k = 0; k < kPhaseColours; ++k) {
        const std::string colour = PhaseColour(k);
        EXPECT_EQ(std::count(phases.begin(), phases.end(), colour), 0) << colour;
        phases.push_back(colour);
    }
    for (const std::string& colour : others) {
        if (std::find(phases.begin(), phases.end(), colour) == phases.end()) {
            for (const std::string& phase : phases) {
                const Rgb a = ParseColour(colour), b = ParseColour(phase);
                EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 96)
                    << colour << " " << phase;
            }
        }
    }
    EXPECT_EQ(PhaseColour(kPhaseColours), phases[0]);  // then taken in turn again
}
