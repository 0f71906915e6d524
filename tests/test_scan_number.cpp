// The decimal real scanner: how far it reads with and without an exponent, and what it leaves
// alone when no number starts the text.
#include <gtest/gtest.h>

#include <cmath>  // HUGE_VAL, signbit
#include <string>

#include "scan/number_scan.h"

TEST(ScanReal, ReadsTheExponentOnlyWhenAskedAndStopsAtTheRangeEnd) {
    const struct {
        std::string text;
        bool exponent;
        int used;
        double out;
    } cases[] = {
        {"1.5e3\t2", true, 5, 1500.0},
        {"1.5e3\t2", false, 3, 1.5},
        {"-2.5E-7", true, 7, -2.5e-7},
        {"+4e+2x", true, 5, 400.0},
        {"7e", true, 1, 7.0},  // an "e" without digits is no part of the number
        {"7e-", true, 1, 7.0},
        {"1e400", true, 5, HUGE_VAL},
        {"-1e999999999", true, 12, -HUGE_VAL},
        {"1e-400", true, 6, 0.0},
        {"0.00001e-400", true, 12, 0.0},
        {"123" + std::string(400, '0') + "e-400", true, 408, 123.0},
    };
    for (const auto& c : cases) {
        double out = 12345.0;
        EXPECT_EQ(ScanReal(c.text.data(), c.text.data() + c.text.size(), c.exponent, out), c.used)
            << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
    // The end of the range ends the number, whatever follows it in memory.
    const char text[] = "12.75e2";
    double out = 0.0;
    EXPECT_EQ(ScanReal(text, text + 4, true, out), 4);
    EXPECT_EQ(out, 12.7);
    EXPECT_EQ(ScanReal(text, text + 6, true, out), 5);  // "12.75e" stops before the "e"
    EXPECT_EQ(out, 12.75);
}

TEST(ScanReal, NoNumberLeavesTheOutputAloneAndAZeroKeepsItsSign) {
    for (const std::string text : {"", ".", "+.", "-", "e5", "x1", " 1"}) {
        double out = 12345.0;
        EXPECT_EQ(ScanReal(text.data(), text.data() + text.size(), true, out), 0) << text;
        EXPECT_EQ(out, 12345.0) << text;
    }
    double out = 0.0;
    const std::string tiny = "-1e-400";
    EXPECT_EQ(ScanReal(tiny.data(), tiny.data() + tiny.size(), true, out), 7);
    EXPECT_EQ(out, 0.0);
    EXPECT_TRUE(std::signbit(out));
}
