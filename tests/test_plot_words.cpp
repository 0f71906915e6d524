// The words of a plot: GSAS's escapes decoded, its axis names and title lines interpreted.
#include <gtest/gtest.h>

#include <sstream>  // the CIF read line by line
#include <string>
#include <utility>  // pair
#include <vector>

#include "extract/plot_words.h"
#include "support/number_text.h"  // FormatReal: figures compared as the program writes them

namespace {

// Drops trailing zeros as the program does: a wavelength given as 1.9090 comes out as 1.909, which
// is how the expected texts below have it.
std::string Six(double value) {
    char text[kNumberTextSize];
    FormatReal(value, text);
    return text;
}

TEST(GsasText, DecodesEscapesIntoUtf8) {
    const struct {
        const char* raw;
        // One expected text is split into two literals before its "b": that letter is a hex digit,
        // and the compiler would read it as part of the escape \x92.
        const char* decoded;
    } cases[] = {
        {"2\\gH, deg", "2\xCE\x98, deg"},                      // the capital of the same letter
        {"Counts/\\gmsec.", "Counts/\xCE\xBCsec."},            // mu
        {"Observed \\gD/\\gs", "Observed \xCE\x94/\xCF\x83"},  // Delta, sigma
        {"\\ga\\gb\\gd\\gh\\gl\\gw", "\xCE\xB1\xCE\xB2\xCE\xB4\xCE\xB8\xCE\xBB\xCF\x89"},
        {"\\gQ\\gC\\gY", "\xCE\xA8\xCE\x9E\xCE\x97"},          // Hershey: Q psi, C xi, Y eta
        {"\\gJ and \\g", "\\gJ and \\g"},                      // no Greek letter: as written
        {"x\\u2\\d + y\\d1\\u", "x\xC2\xB2 + y\xE2\x82\x81"},  // each ends the other
        {"A\\u-1", "A\xE2\x81\xBB\xC2\xB9"},                   // up to the end of the text
        {"I\\dobs\\u",
         "I\xE2\x82\x92"
         "b\xE2\x82\x9B"},           // a letter without form stays
        {"\\(a\\) \\\\", "(a) \\"},  // PostScript's own escapes
        {"caf\xE9", "caf\xC3\xA9"},  // Latin-1 above 0x7F
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeGsasText(c.raw), c.decoded) << c.raw;
    }
}

TEST(GsasText, AxisNamesGiveTheirQuantityAndUnit) {
    // Spellings of one name must agree, so "2\gH, deg" and "2-Theta, deg" both give 2-theta in
    // deg. Quantity and unit have to fit each other: "Counts" is understood, "Counts, deg" is
    // unknown.
    const struct {
        const char* raw;
        const char* quantity;
        // Empty both for a name that has no unit and for one not understood; only the quantity
        // "unknown" tells them apart. The unit of counts per microsecond has the micro sign
        // U+00B5, whereas the decoded text above has the Greek mu U+03BC.
        const char* unit;
    } cases[] = {
        {"2\\gH, deg", "2-theta", "deg"},
        {"2-Theta, deg", "2-theta", "deg"},
        {"TOF, msec", "time of flight", "ms"},
        {"TOF,msec", "time of flight", "ms"},
        {"d-spacing, A", "d-spacing", "\xC3\x85"},
        {"Q, A\\u-1", "Q", "\xC3\x85\xE2\x81\xBB\xC2\xB9"},
        {"r, A", "r", "\xC3\x85"},
        {"Counts", "intensity", "counts"},
        {"Counts/\\gmsec", "intensity", "counts/\xC2\xB5s"},
        {"Counts/\\gmsec.", "intensity", "counts/\xC2\xB5s"},
        {"Intensity", "intensity", ""},
        {"Observed \\gD/\\gs", "observed delta/sigma", ""},
        {"Observed Delta/Sigma", "observed delta/sigma", ""},
        {"Expected \\gD/\\gs", "expected delta/sigma", ""},
        {"Y(obs)/Y(calc)", "Y(obs)/Y(calc)", ""},
        // Not understood: stays text.
        {"2\\gH, rad", "unknown", ""},
        {"TOF", "unknown", ""},
        {"Counts, deg", "unknown", ""},
        {"Energy, keV", "unknown", ""},
    };
    for (const auto& c : cases) {
        // Fresh strings for each case, so that nothing from the one before can pass for a result.
        std::string quantity, unit;
        InterpretAxisTitle(c.raw, quantity, unit);
        EXPECT_EQ(quantity, c.quantity) << c.raw;
        EXPECT_EQ(unit, c.unit) << c.raw;
    }
}

// What the interpretation found, as one line: each field that a title stated.
std::string Stated(const PlotDescription& d) {
    // With all the fields in one string, a case fails on a field that should not have been found
    // as well as on one that is missing.
    std::string text;
    const auto add = [&text](const char* name, const std::string& value) {
        // The separator goes before each entry but the first. The name is made a std::string
        // because two character pointers cannot be added.
        text += (text.empty() ? "" : "; ") + std::string(name) + " " + value;
    };
    // The order here is the order in the expected texts: histogram, wavelength, bank, angle,
    // cycle, whatever their order in the titles.
    const std::pair<const char*, const StatedNumber*> numbers[] = {{"hist", &d.histogram},
                                                                   {"lambda", &d.wavelength},
                                                                   {"bank", &d.bank},
                                                                   {"2-theta", &d.bankAngle},
                                                                   {"cycle", &d.cycle}};
    if (!d.experiment.empty()) {
        add("title", d.experiment);
    }
    for (const auto& n : numbers) {
        // The flag decides and not the value, so a number stated as 0 would still be listed.
        if (n.second->known) {
            add(n.first, Six(n.second->value));
        }
    }
    if (!d.kind.empty()) {
        add("kind", d.kind);
    }
    for (const StatedRange& range : d.scaleRanges) {
        // A start of 40 with the factor 2 becomes "range x2 from 40".
        add("range", "x" + Six(range.factor) + " from " + Six(range.from));
    }
    return text;
}

TEST(GsasText, TitleLinesSayWhatGsasAlwaysWrites) {
    // The title is stated only where a histogram number follows it: "x Hist" gives nothing.
    // Scaling starts that fall, 40 and then 30, void the whole line, including its first range.
    const struct {
        std::vector<const char*> lines;
        const char* stated;
    } cases[] = {
        {{"garnet plus a second (fictitious) garnet phase            Hist  1",
          "Lambda 1.9090 A, L-S cycle   18          Obsd. and Diff. Profiles"},
         "title garnet plus a second (fictitious) garnet phase; hist 1; lambda 1.909; cycle 18; "
         "kind Obsd. and Diff. Profiles"},
        {{"Nickel powder TOF two banks                               Hist  2",
          "Bank  3, 2-Theta   148.3                  Normal Probability Plot"},
         "title Nickel powder TOF two banks; hist 2; bank 3; 2-theta 148.3; "
         "kind Normal Probability Plot"},
        {{"PbSO4 Cu Ka X-ray                                         Hist  1",
          "Lambda 1.5405 A                          Obsd. and Diff. Profiles",
          "Scaling: 40.0(  2.0X)  60.0(  4.0X)  90.0(  8.0X) 120.0( 16.0X)"},
         "title PbSO4 Cu Ka X-ray; hist 1; lambda 1.5405; kind Obsd. and Diff. Profiles; "
         "range x2 from 40; range x4 from 60; range x8 from 90; range x16 from 120"},
        // A kind POWPLOT may name that no real file shows: what follows the radiation.
        {{"garnet  Hist 12", "Lambda 0.7 A   Some Other View"},
         "title garnet; hist 12; lambda 0.7; kind Some Other View"},
        // FITSPEC: no histogram nor radiation; its kinds are known at the line's end.
        {{"BANK  1 vanadium", "Bank No.  1  Maxwellian + Shft. Chby. polynomial"},
         "kind Maxwellian + Shft. Chby. polynomial"},
        {{"BANK  1 CALIBRATION V/NB",
          "Intensity ratio Y(obs)/Y(calc)       Normalized Error Distribution"},
         "kind Normalized Error Distribution"},
        {{"BANK  1 vanadium", "Bank No.  1"}, ""},
        {{"BANK  1 CALIBRATION V/NB", "PLUS_153"}, ""},
        // Look-alikes are text.
        {{"History  3", "Lambdas 1.5 A  Obsd. and Diff. Profiles"},
         "kind Obsd. and Diff. Profiles"},
        {{"x Hist", "Bank 3, 2-Theta"}, ""},
        {{"Scaling: 40.0(  2.0X)  30.0(  4.0X)"}, ""},  // starts that do not rise
        {{"one line only  Hist  1"}, "title one line only; hist 1"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        PlotDescription d;
        for (const char* line : c.lines) {
            PlotLabel label;
            // Only the raw text is set, so the interpretation has to manage with the escapes as
            // the plot has them.
            label.raw = line;
            d.titles.push_back(label);
        }
        // Reads the titles in d and fills the other fields of the same object, so the titles have
        // to be in place first.
        InterpretTitles(d);
        // front() must not be called on an empty vector, and one case has no lines at all.
        EXPECT_EQ(Stated(d), c.stated) << (c.lines.empty() ? "no title" : c.lines.front());
    }
}

TEST(GsasText, OnlyProfilesAreProfileKinds) {
    EXPECT_TRUE(IsProfileKind("Obsd. and Diff. Profiles"));
    EXPECT_TRUE(IsProfileKind("Observed Profile"));
    EXPECT_FALSE(IsProfileKind("Normalized Error Distr."));
    EXPECT_FALSE(IsProfileKind("Normal Probability Plot"));
    // The word alone is not enough: both kinds accepted above end with it, while this one begins
    // with it. An empty kind, as of a plot that states none, is no profile either.
    EXPECT_FALSE(IsProfileKind("Profiles of something else"));
    EXPECT_FALSE(IsProfileKind(""));
}

}  // namespace
