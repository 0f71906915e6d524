// Number text: the six-digit general format of reals, pinned on the hard cases, and checked
// against an independent rounding over many random values; decimal integers.
#include <gtest/gtest.h>

#include <cfloat>    // DBL_MAX, DBL_MIN, DBL_TRUE_MIN
#include <charconv>  // from_chars
#include <cmath>     // nan, HUGE_VAL
#include <cstdint>   // INT32_MIN, INT32_MAX, uint64_t
#include <cstdio>    // snprintf
#include <cstring>   // memcpy, strlen
#include <random>
#include <string>

#include "support/number_text.h"

namespace {

std::string Real(double value) {
    char text[kNumberTextSize];
    const int length = FormatReal(value, text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << text;
    return text;
}

std::string Int(int32_t value) {
    char text[kNumberTextSize];
    const int length = FormatInt(value, text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << text;
    return text;
}

struct RealCase {
    double value;
    const char* text;
};

void ExpectTexts(std::initializer_list<RealCase> cases) {
    for (const RealCase& c : cases) {
        EXPECT_EQ(Real(c.value), c.text) << "for " << c.text;
    }
}

double Parse(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

}  // namespace

TEST(FormatReal, WritesTheGeneralFormatOfTheDocumentedExamples) {
    ExpectTexts({
        {0.0, "0"},
        {100.0, "100"},
        {2.5, "2.5"},
        {-0.125, "-0.125"},
        {1.0 / 3.0, "0.333333"},
        {1.23456e5, "123456"},
        {1.234567e6, "1.23457e+006"},
        {9.999995e5, "1e+006"},
        {0.0001, "0.0001"},
        {0.00001, "1e-005"},
        {0.000123456789, "0.000123457"},
        {6.02e23, "6.02e+023"},
        {1e100, "1e+100"},
        {42.0, "42"},
        {1e-5, "1e-005"},
        {-2.5e-7, "-2.5e-007"},
        {1.234565e6, "1.23457e+006"},
    });
}

TEST(FormatReal, ExactTiesRoundAwayFromZeroAndNearTiesFollowTheBinaryValue) {
    ExpectTexts({
        // Exactly halfway in binary: away from zero, where round-half-even would differ.
        {1234565.0, "1.23457e+006"},
        {-1234565.0, "-1.23457e+006"},
        {1234575.0, "1.23458e+006"},
        {1234585.0, "1.23459e+006"},
        {100000.5, "100001"},
        {0.001953125, "0.00195313"},    // 2^-9
        {0.0009765625, "0.000976563"},  // 2^-10
        {1.234565e19, "1.23457e+019"},  // 1234565 x 5^13 x 2^13, exact in a double
        {999999.5, "1e+006"},
        // Written as a tie, but the double lies just below or just above it.
        {1.234565, "1.23456"},
        {12345.65, "12345.6"},
        {123.4565, "123.457"},
        {1234.565, "1234.57"},
        {0.15, "0.15"},
        {2.5e-5, "2.5e-005"},
    });
}

TEST(FormatReal, ChoosesTheNotationByTheRoundedExponent) {
    ExpectTexts({
        {999999.0, "999999"},
        {999999.4, "999999"},
        {999999.6, "1e+006"},
        {9.999995e-5, "0.0001"},  // just above the tie: rounds up into fixed notation
        {9.99999e-5, "9.99999e-005"},
        {0.00012, "0.00012"},
        {123456.7, "123457"},
        {1e6, "1e+006"},
        {1.5e6, "1.5e+006"},
        {-1e-300, "-1e-300"},
    });
}

TEST(FormatReal, ExtremesZerosAndNonNumbers) {
    ExpectTexts({
        {1e308, "1e+308"},
        {DBL_MAX, "1.79769e+308"},
        {-DBL_MAX, "-1.79769e+308"},
        {DBL_MIN, "2.22507e-308"},
        {DBL_TRUE_MIN, "4.94066e-324"},
        {-0.0, "0"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
    });
}

TEST(FormatReal, ReadsBackAsTheValueRoundedToSixDigits) {
    // The oracle is the C library's exact "%.5e"; exact ties, where the two may round apart,
    // do not occur among random values.
    std::mt19937_64 random(20020605);
    std::uniform_real_distribution<double> decades(-12.0, 12.0);
    for (int i = 0; i < 200000; ++i) {
        double value;
        if (i % 2 == 0) {
            const uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) {
                continue;
            }
        } else {
            value = std::pow(10.0, decades(random)) * (i % 4 == 1 ? 1 : -1);
        }
        const std::string text = Real(value);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.5e", value);
        const double back = Parse(text);
        ASSERT_EQ(back, Parse(expected)) << text << " for " << expected;
        ASSERT_EQ(Real(back), text) << "not stable: " << expected;
    }
}

TEST(FormatInt, WritesDecimalWithoutPaddingOrPlus) {
    struct Case {
        int32_t value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{-7, "-7"}, Case{42, "42"},
                          Case{INT32_MAX, "2147483647"}, Case{INT32_MIN, "-2147483648"}}) {
        EXPECT_EQ(Int(c.value), c.text);
    }
}
