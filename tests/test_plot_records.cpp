// A converted plot's JSON record and CIF beside its table: its words, its figures and its
// profile as the table holds them, and the files that cannot be written or made.
#include <gtest/gtest.h>

#include <algorithm>  // min, max
#include <filesystem>
#include <nlohmann/json.hpp>  // the record read back as any JSON reader reads it
#include <sstream>            // the CIF read line by line
#include <string>
#include <vector>

#include "common/gsas_files.h"  // ReadXyyyTable, Words
#include "common/testing.h"
#include "extract/converter.h"
#include "output/output_format.h"
#include "support/number_text.h"  // FormatReal: figures compared as the program writes them
#include "support/text_stream.h"
#include "tools/plot.h"

namespace {

using Json = nlohmann::ordered_json;

// Figures are compared as the text FormatReal gives, so two doubles that differ only beyond the
// digits it writes count as equal.
std::string Six(double value) {
    char text[kNumberTextSize];
    FormatReal(value, text);
    return text;
}

// A GSAS plot as POWPLOT draws a profile, in a frame that is not square: observed points, a
// calculated curve that ends before them, a difference about its zero line, one row of ticks,
// and the profile drawn twice as large from 40 degrees on.
gsasplot::Options ProfileOptions(const std::string& subtitle) {
    // The title and the scale range come back in the tests: "quartz  Hist  4" as experiment
    // "quartz" and histogram 4, the range as a doubling from 40. Only the subtitle varies here,
    // and with it the kind of plot.
    gsasplot::Options options;
    options.dialect = gsasplot::Dialect::GSAS;
    options.frame = {235, 433, 2946, 1912};
    options.x = {10.0, 90.0, 0, 10.0};
    // The third figure is the axis's power of ten, which the record test expects back as 3 for y
    // and 0 for x.
    options.y = {-2000.0, 7000.0, 3, 1000.0};
    options.title = "quartz  Hist  4";
    options.subtitle = subtitle;
    options.x_name = "2\\gH, deg";
    options.y_name = "Counts";
    options.scale_ranges = {{40.0, 2.0}};
    return options;
}

// Draws the test data with the given options and returns what the plot knows of its own
// calibration, the reference for ExpectAxis. The points are the same on each call, so the tests
// differ only in words and scaling.
gsasplot::Truth WriteProfileWith(const std::string& path, const gsasplot::Options& options) {
    gsasplot::Plot plot(options);
    std::vector<gsasplot::Point> observed, calculated, difference;
    // 161 points from 10 to 90 in steps of 0.5. The observed counts cycle from 500 to 2900, so
    // doubling them from 40 degrees on gives at most 5800, still below the axis top of 7000.
    for (int i = 0; i <= 160; ++i) {
        const double x = 10.0 + 0.5 * i;
        const double y = 500.0 + 400.0 * (i % 7);
        observed.push_back({x, y});
        // The curve gets points up to i = 140, thus 141 of the 161. The CIF test needs this
        // shortfall to see "?" in the rows after it.
        if (x <= 80.0) {
            calculated.push_back({x, y - 100.0});
        }
        difference.push_back({x, -1500.0 + (i % 3) * 50.0});
    }
    plot.add_crosses(observed);
    plot.add_curve(calculated);
    plot.add_zero_line(-1500.0);
    plot.add_curve(difference, gsasplot::Role::DIFFERENCE);
    plot.add_reflections({20.5, 33.25, 61.0}, -700.0, "quartz");
    // An ASSERT cannot stand here, because it returns without a value and this function returns a
    // Truth. A failed write is therefore reported and the test runs on.
    EXPECT_TRUE(plot.write(path)) << plot.error();
    return plot.truth();
}

// What one conversion left behind, held in memory. A second conversion in the same directory
// replaces the files, yet the first result can still be compared with it.
struct Described {
    int result = 0;
    std::string table;
    std::string json;
    std::string cif;
    // Kept apart from the text, since an empty string would not tell a missing CIF from an empty
    // one.
    bool cifWritten = false;
    std::vector<std::string> problems;
    std::string note;
};

// A file's bytes; empty for none, or for a directory under its name.
std::string FileBytes(const std::string& path) {
    // For a path that does not exist is_regular_file gives false and does not throw, so a file
    // that was not made reads as empty.
    return std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : std::string();
}

// Converts run1.ps, which must already be in the directory, to the formats whose flags are set.
// The outputs take the plot's name with another extension, and are read only after Convert has
// returned.
Described ConvertIn(const TempDir& dir, int32_t format) {
    TextStream log;
    EXPECT_EQ(log.Open(dir.file("log.txt").c_str(), TextStream::TEXT), 1);
    Converter converter(dir.file("run1.ps").c_str(), nullptr, format);
    Described d;
    d.result = converter.Convert(nullptr, log);
    d.table = FileBytes(dir.file("run1.txt"));
    d.json = FileBytes(dir.file("run1.json"));
    d.cifWritten = std::filesystem::is_regular_file(dir.file("run1.cif"));
    d.cif = FileBytes(dir.file("run1.cif"));
    // Problems are side files that could not be made; the note gives the reason why a plot has no
    // CIF. The tests keep the two apart, because a plot of another kind is no failure.
    d.problems = converter.SideFileProblems();
    d.note = converter.CifNote();
    return d;
}

gsasplot::Truth WriteProfile(const std::string& path, const std::string& subtitle) {
    return WriteProfileWith(path, ProfileOptions(subtitle));
}

// The rows of the CIF's first loop, each its values as written.
std::vector<std::vector<std::string>> ProfileLoop(const std::string& cif,
                                                  std::vector<std::string>& names) {
    // Goes through three states: before the loop, in its names, in its rows. The names are
    // appended to the caller's vector, which must start empty to hold this loop's names alone.
    std::istringstream in(cif);
    std::vector<std::vector<std::string>> rows;
    bool inLoop = false, inRows = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "loop_") {
            // A second "loop_" ends the reading even without a blank line before it.
            if (inLoop) {
                break;
            }
            inLoop = true;
        } else if (inLoop && !inRows && line.rfind("_", 0) == 0) {
            names.push_back(line);
        } else if (inLoop && !line.empty()) {
            // From the first row on a line that starts with "_" is a row too, since names are
            // taken only before the rows.
            inRows = true;
            rows.push_back(Words(line));
        } else if (inRows) {
            // Reached only by an empty line, as other lines were taken above. An empty line before
            // the first row is passed over.
            break;
        }
    }
    return rows;
}

// An axis of the record: its name's quantity and unit, its power of ten, and its calibration
// as the plot was drawn.
void ExpectAxis(const Json& axis, const char* quantity, const char* unit, int power, double low,
                double high, double deviceUnit) {
    // Both axes go through the same checks, so a failure has to say which one it was.
    SCOPED_TRACE(quantity);
    EXPECT_EQ(axis["quantity"], quantity);
    EXPECT_EQ(axis["unit"], unit);
    EXPECT_EQ(axis["power_of_ten"], power);
    EXPECT_EQ(Six(axis["range"][0].get<double>()), Six(low));
    EXPECT_EQ(Six(axis["range"][1].get<double>()), Six(high));
    // The tolerance is relative: a unit of 0.03 may be off by 3e-7. The unit passed in must be
    // positive, or the tolerance would be negative.
    EXPECT_NEAR(axis["device_unit"].get<double>(), deviceUnit, deviceUnit * 1e-5);
}

TEST(PlotRecord, HoldsTheWordsAndFiguresOfTheTable) {
    TempDir dir;
    const gsasplot::Truth truth = WriteProfile(
        dir.file("run1.ps"), "Lambda 1.5406 A, L-S cycle    7        Obsd. and Diff. Profiles");
    const Described d = ConvertIn(dir, FORMAT_XYYY | FORMAT_JSON);
    // Stops here when the conversion failed, since parsing an empty text would throw.
    ASSERT_EQ(d.result, 1);
    EXPECT_TRUE(d.problems.empty());
    EXPECT_FALSE(d.cifWritten) << "asked for the record alone";
    const Json record = Json::parse(d.json);

    EXPECT_EQ(record["source"], "run1.ps");
    // The record is const, where [] requires the key to exist. What the plot does not state must
    // thus be present as null, not left out.
    EXPECT_TRUE(record["page"].is_null());
    EXPECT_EQ(record["table"], "run1.txt");
    // Two titles were set; the third is the scaling line that the scale range adds. The size is
    // asserted because the lines below index into the array.
    ASSERT_EQ(record["titles"].size(), 3u);
    EXPECT_EQ(record["titles"][0]["raw"], "quartz  Hist  4");
    EXPECT_EQ(record["titles"][1]["text"],
              "Lambda 1.5406 A, L-S cycle    7        Obsd. and Diff. Profiles");
    // rfind with position 0 looks only at the start, so this tests a prefix.
    EXPECT_EQ(record["titles"][2]["raw"].get<std::string>().rfind("Scaling: 40.0(", 0), 0u);
    EXPECT_EQ(record["experiment"], "quartz");
    EXPECT_EQ(record["histogram"], 4);
    // Comparing the dumped text also catches a figure with stray digits, which would not print as
    // 1.5406.
    EXPECT_EQ(record["wavelength"].dump(), "1.5406");
    EXPECT_EQ(record["cycle"], 7);
    EXPECT_TRUE(record["bank"].is_null());
    EXPECT_EQ(record["kind"], "Obsd. and Diff. Profiles");
    EXPECT_EQ(record["profile"], true);
    // ordered_json keeps the keys as they stood in the file, so "from" has to be written before
    // "factor".
    EXPECT_EQ(record["scale_ranges"].dump(), R"([{"from":40.0,"factor":2.0}])");

    const Json& x = record["axes"]["x"];
    EXPECT_EQ(x["title"]["raw"], "2\\gH, deg");
    EXPECT_EQ(x["title"]["text"], "2\xCE\x98, deg");
    ExpectAxis(x, "2-theta", "deg", 0, truth.left, truth.right, truth.unit_x);
    const Json& y = record["axes"]["y"];
    EXPECT_EQ(y["title"]["text"], "Counts");
    ExpectAxis(y, "intensity", "counts", 3, truth.bottom, truth.top, truth.unit_y);
    EXPECT_TRUE(record["other_words"].empty());

    // Each column as the table has it: its name, its points and their extent, in its text.
    const Table table = ReadXyyyTable(d.table, "run1.txt");
    ASSERT_EQ(record["columns"].size(), table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const TableColumn& column = table.columns[i];
        const Json& c = record["columns"][i];
        SCOPED_TRACE(column.label);
        EXPECT_EQ(c["name"], column.label);
        EXPECT_EQ(c["category"], column.label);
        ASSERT_EQ(c["points"], column.points.size());
        // The extent starts from the first point and not from zero, or a column wholly below zero
        // would get a high of 0. The column must have a point.
        double xLow = column.points[0].x, xHigh = xLow, yLow = column.points[0].y, yHigh = yLow;
        for (const TablePoint& p : column.points) {
            xLow = std::min(xLow, p.x);
            xHigh = std::max(xHigh, p.x);
            yLow = std::min(yLow, p.y);
            yHigh = std::max(yHigh, p.y);
        }
        // Both sides are dumped by the same library, so the texts agree only when the record's
        // figures are those read from the table.
        EXPECT_EQ(c["x"].dump(), Json::array({xLow, xHigh}).dump());
        EXPECT_EQ(c["y"].dump(), Json::array({yLow, yHigh}).dump());
    }
}

TEST(PlotRecord, TheCifHoldsTheProfileDividedBackAndTheReflections) {
    TempDir dir;
    WriteProfile(dir.file("run1.ps"), "Lambda 1.5406 A   Obsd. and Diff. Profiles");
    const Described drawn = ConvertIn(dir, FORMAT_XYYY | FORMAT_CIF);
    ASSERT_EQ(drawn.result, 1);
    ASSERT_TRUE(drawn.cifWritten);
    EXPECT_TRUE(drawn.problems.empty());
    EXPECT_EQ(drawn.note, "");
    EXPECT_FALSE(FileExists(dir.file("run1.json")));
    // The second conversion writes over the first one's files. Only the table may change: its
    // intensities from 40 degrees on are divided by 2.
    const Described counted = ConvertIn(dir, FORMAT_XYYY | FORMAT_CIF | FORMAT_UNSCALE);
    EXPECT_EQ(counted.cif, drawn.cif) << "the CIF holds counts with or without --unscale";
    EXPECT_NE(counted.table, drawn.table);

    const std::string& cif = drawn.cif;
    EXPECT_NE(cif.find("\ndata_run1\n_pd_block_id run1|ZELK\n"), std::string::npos) << cif;
    EXPECT_NE(cif.find("\n_diffrn_radiation_wavelength 1.5406\n"), std::string::npos);
    EXPECT_NE(cif.find("(x2 from 40); the intensities are"), std::string::npos) << cif;

    std::vector<std::string> names;
    const std::vector<std::vector<std::string>> rows = ProfileLoop(cif, names);
    EXPECT_EQ(names, (std::vector<std::string>{"_pd_meas_2theta_scan", "_pd_proc_intensity_total",
                                               "_pd_calc_intensity_total"}));
    // The line breaks on both sides pin the whole line; without the last one a count of 16 would
    // be found in 161.
    EXPECT_NE(cif.find("\n_pd_proc_number_of_points " + std::to_string(rows.size()) + "\n"),
              std::string::npos);
    // The observed and calculated points of the table divided back, "?" where the calculated
    // curve has ended.
    const Table table = ReadXyyyTable(counted.table, "run1.txt");
    const TableColumn& exp = table.columns[0];
    const TableColumn& the = table.columns[1];
    ASSERT_EQ(exp.label, "EXP");
    ASSERT_EQ(the.label, "THE");
    // Makes sure that the "?" branch below is taken at least once; the next check keeps the row
    // index within the observed points.
    ASSERT_LT(the.points.size(), exp.points.size());
    ASSERT_EQ(rows.size(), exp.points.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row i and calculated point i share their X, since both curves start at 10 degrees with
        // the same step.
        const std::string calculated = i < the.points.size() ? Six(the.points[i].y) : "?";
        EXPECT_EQ(rows[i], (std::vector<std::string>{Six(exp.points[i].x), Six(exp.points[i].y),
                                                     calculated}))
            << "row " << i;
    }
    // Each tick a peak at its X, of phase 1.
    const TableColumn& ref = table.columns[3];
    ASSERT_EQ(ref.label, "REF");
    // The peak number, counted from 1, ties a row of the second loop to its peak in the first. The
    // positions come from the table, so they carry its rounding and not the exact 20.5, 33.25 and
    // 61.
    std::string peaks = "\nloop_\n_pd_peak_id\n_pd_peak_2theta_centroid\n";
    std::string phases = "\nloop_\n_pd_refln_peak_id\n_pd_refln_phase_id\n";
    for (std::size_t i = 0; i < ref.points.size(); ++i) {
        peaks += std::to_string(i + 1) + " " + Six(ref.points[i].x) + "\n";
        phases += std::to_string(i + 1) + " 1\n";
    }
    EXPECT_NE(cif.find(peaks + phases), std::string::npos) << cif;
}

// A CIF 1.1 is ASCII: the plot's Greek letters and a name's become CIF's markup for them.
TEST(PlotRecord, TheCifIsAsciiWithGreekLettersInCifsOwnMarkup) {
    TempDir dir;
    gsasplot::Options options =
        ProfileOptions("Bank  3, 2-Theta   148.3   Obsd. and Diff. Profiles");
    options.x_name = "TOF, msec";
    options.y_name = "Counts/\\gmsec.";
    // The name holds a small alpha and a capital Omega in UTF-8. ConvertIn is tied to run1, so
    // this test runs the converter itself.
    const std::string source = dir.file("Probe_\xCE\xB1_\xCE\xA9.ps");
    WriteProfileWith(source, options);
    TextStream log;
    ASSERT_EQ(log.Open(dir.file("log.txt").c_str(), TextStream::TEXT), 1);
    Converter converter(source.c_str(), nullptr, FORMAT_XYYY | FORMAT_CIF);
    ASSERT_EQ(converter.Convert(nullptr, log), 1);
    const std::string cif = FileBytes(dir.file("Probe_\xCE\xB1_\xCE\xA9.cif"));
    ASSERT_FALSE(cif.empty());
    for (const char c : cif) {
        // Works whether char is signed or not: a byte above 0x7F is either negative and fails the
        // first bound, or too large and fails the second. The mask prints it as 0 to 255.
        ASSERT_TRUE(c == '\n' || (c >= ' ' && c < '\x7F')) << "byte " << int(c & 0xFF) << cif;
    }
    EXPECT_NE(cif.find("\n_pd_meas_2theta_fixed 148.3\n"), std::string::npos) << cif;
    // The escape \gm of the axis name is a mu, which CIF writes \m; with "sec." shortened to s
    // this gives \ms.
    EXPECT_NE(cif.find(" counts/\\ms in the"), std::string::npos) << cif;
    EXPECT_NE(cif.find("plot Probe_\\a_\\W.ps by"), std::string::npos) << cif;
    // In the block's name the Greek letters lose their backslash: \a and \W of the running text
    // become a and W.
    EXPECT_NE(cif.find("\ndata_Probe_a_W\n_pd_block_id Probe_a_W|ZELK\n"), std::string::npos);
}

TEST(PlotRecord, APlotOfAnotherKindGivesNoCifAndSaysSo) {
    TempDir dir;
    WriteProfile(dir.file("run1.ps"), "Lambda 1.5406 A   Normalized Error Distr.");
    // Both side files are asked for, to show that the kind holds back the CIF alone and the record
    // is still written.
    const Described d = ConvertIn(dir, FORMAT_XYYY | FORMAT_JSON | FORMAT_CIF);
    ASSERT_EQ(d.result, 1);
    EXPECT_FALSE(d.cifWritten);
    EXPECT_EQ(d.note, "no CIF: its kind is Normalized Error Distr., not a profile");
    EXPECT_TRUE(d.problems.empty());
    EXPECT_EQ(Json::parse(d.json)["profile"], false);
}

TEST(PlotRecord, ARecordThatCannotBeWrittenIsNamedAndTheTableStands) {
    TempDir dir;
    WriteProfile(dir.file("run1.ps"), "Lambda 1.5406 A   Obsd. and Diff. Profiles");
    // A directory under the output's name makes creating the file fail, without any need to change
    // permissions.
    std::filesystem::create_directory(dir.file("run1.json"));
    std::filesystem::create_directory(dir.file("run1.cif"));
    const Described d = ConvertIn(dir, FORMAT_XYYY | FORMAT_JSON | FORMAT_CIF);
    EXPECT_EQ(d.result, 1);
    EXPECT_FALSE(d.table.empty());
    ASSERT_EQ(d.problems.size(), 2u);
    // Only the start is compared, as the reason after the colon is not fixed here. The record's
    // problem comes before the CIF's.
    EXPECT_EQ(d.problems[0].rfind("the record run1.json could not be created: ", 0), 0u);
    EXPECT_EQ(d.problems[1].rfind("the CIF run1.cif could not be created: ", 0), 0u);
}

// This program's own plots: one title line above the frame, the axis names centred, and the
// legend's phase names inside the frame, which are other words.
TEST(PlotRecord, PlacesTheWordsOfAPlotInThisProgramsOwnForm) {
    TempDir dir;
    // No dialect and no subtitle are set. With one title line there is nothing to state a kind,
    // hence the null kind and the false profile below.
    gsasplot::Options options;
    options.frame = {1400, 1100, 9000, 6400};
    options.x = {10.0, 80.0, 0};
    options.y = {0.0, 100.0, 0};
    options.title = "Quartz and corundum";
    options.x_name = "d-spacing, A";
    options.y_name = "Intensity";
    options.legend = true;
    gsasplot::Plot plot(options);
    plot.add_crosses({{20, 30}, {40, 60}, {60, 20}});
    plot.add_reflections({25.0, 50.0}, 5.0, "Quartz");
    plot.add_reflections({35.0}, 10.0, "Corundum");
    ASSERT_TRUE(plot.write(dir.file("run1.ps"))) << plot.error();
    const Described d = ConvertIn(dir, FORMAT_XYYY | FORMAT_JSON);
    ASSERT_EQ(d.result, 1);
    const Json record = Json::parse(d.json);
    ASSERT_EQ(record["titles"].size(), 1u);
    EXPECT_EQ(record["titles"][0]["text"], "Quartz and corundum");
    EXPECT_TRUE(record["kind"].is_null());
    EXPECT_EQ(record["profile"], false);
    EXPECT_EQ(record["axes"]["x"]["quantity"], "d-spacing");
    EXPECT_EQ(record["axes"]["x"]["unit"], "\xC3\x85");
    EXPECT_EQ(record["axes"]["y"]["quantity"], "intensity");
    // "Intensity" names no unit, which the record gives as null and not as an empty string.
    EXPECT_TRUE(record["axes"]["y"]["unit"].is_null());
    ASSERT_EQ(record["other_words"].size(), 2u);
    // The legend's names come in the order in which the phases were added.
    EXPECT_EQ(record["other_words"][0]["text"], "Quartz");
    EXPECT_EQ(record["other_words"][1]["text"], "Corundum");
    EXPECT_EQ(record["other_words"][0]["rotated"], false);
}

}  // namespace
