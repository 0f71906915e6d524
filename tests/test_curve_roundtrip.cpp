// The values of a curve on their way to the table: kept in the curve file as their six-digit
// text reads back, and written as text again. The table must hold what the text round trip
// gives for every value, awkward ones among them (negative zero, subnormals, the largest
// doubles, values whose text rounds up to the next power of ten, exact and near ties, repeated
// X, values whose text is no number), whichever way the number text and the reader compute it.
#include <gtest/gtest.h>

#include <algorithm>  // min
#include <cfloat>     // DBL_MAX, DBL_MIN, DBL_TRUE_MIN
#include <charconv>   // from_chars
#include <cmath>      // nextafter, isfinite, ldexp
#include <cstdint>    // uint64_t
#include <cstdio>     // snprintf
#include <cstring>    // memcpy
#include <random>
#include <string>
#include <system_error>  // errc
#include <utility>       // pair
#include <vector>

#include "common/curves.h"
#include "common/testing.h"
#include "curves/curve_file.h"
#include "curves/curve_store.h"
#include "output/output_format.h"
#include "output/table_writer.h"
#include "scan/number_scan.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// What a curve file's text gives back for a value: the value as the table's text, read again.
// Not-a-number and the infinities read as no number at all: `readable` is false then.
double RoundTrip(double value, bool& readable) {
    const std::string text = Text(value);
    double back = 0.0;
    const int used = ScanReal(text.data(), text.data() + text.size(), true, back);
    readable = used == static_cast<int>(text.size()) && std::isfinite(back);
    return back;
}

double FromBits(uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Values chosen to be hard for the number text and the reader: random bit patterns over the
// whole range, subnormals, values next to a six-digit halfway point on either side of it,
// exact halfway points, the extremes and both zeros.
class AwkwardValues {
public:
    explicit AwkwardValues(uint64_t seed) : random(seed) {}

    double Next() {
        switch (random() % 8) {
            case 0: {
                double v;
                do {
                    v = FromBits(random());
                } while (!std::isfinite(v));
                return v;
            }
            case 1:  // a subnormal of either sign
                return FromBits((random() & ((uint64_t{1} << 52) - 1)) | (random() & 1) << 63);
            case 2:
            case 3:
                return NearHalfway();
            case 4: {
                const double fixed[] = {0.0,          -0.0,     DBL_MAX,     -DBL_MAX, DBL_MIN,
                                        DBL_TRUE_MIN, 999999.5, 9.999995e-5, 1e-22,    0x1p53};
                return fixed[random() % (sizeof fixed / sizeof fixed[0])];
            }
            default:  // a value as plots have them: a few digits across a few decades
                return Sign() * std::ldexp(static_cast<double>(random() % 1000000007),
                                           static_cast<int>(random() % 80) - 60);
        }
    }

    // Next to (or exactly on) the halfway point between two six-digit decimals.
    double NearHalfway() {
        const uint64_t digits7 = 1000005 + 10 * (random() % 900000);
        const int exponent = static_cast<int>(random() % 60) - 30;
        char text[40];
        std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(digits7),
                      exponent);
        double v = 0.0;
        std::from_chars(text, text + std::char_traits<char>::length(text), v);
        const int step = static_cast<int>(random() % 3) - 1;
        if (step != 0) {
            v = std::nextafter(v, step * HUGE_VAL);
        }
        return Sign() * v;
    }

    double Sign() { return random() % 2 == 0 ? 1.0 : -1.0; }

    uint64_t Below(uint64_t n) { return random() % n; }

private:
    std::mt19937_64 random;
};

// The text the C library gives with six significant digits, read back: for every value but an
// exact halfway point, where the library rounds to even and the program away from zero.
double LibraryRounding(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5e", value);
    double back = 0.0;
    std::from_chars(text, text + std::char_traits<char>::length(text), back);
    return back;
}

// True when the value lies exactly halfway between two six-digit decimals: the seven-digit
// text of its exact value ends in 5 and nothing follows.
bool IsExactHalfway(double value) {
    char near[64];
    std::snprintf(near, sizeof near, "%.6e", value);
    if (near[value < 0 ? 8 : 7] != '5') {
        return false;  // not even its seven rounded digits end in 5
    }
    char text[1200];
    const int n = std::snprintf(text, sizeof text, "%.1100e", value);
    const char* e = text;
    while (*e != 'e') {
        ++e;
    }
    const int seventh = value < 0 ? 8 : 7;  // after the sign, the first digit and the point
    if (text[seventh] != '5') {
        return false;
    }
    for (const char* p = text + seventh + 1; p < e; ++p) {
        if (*p != '0') {
            return false;
        }
    }
    return n > 0;
}

std::string Table(const std::vector<Points>& curves, int32_t format) {
    CurveStore store(CurveCategory);
    int32_t category = CAT_EXP;
    for (const Points& points : curves) {
        EXPECT_EQ(store.AddCurve(MakeCurve(category++, points)), 1);
    }
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    EXPECT_EQ(TableWriter(store).WriteTable(path.c_str(), format), TableResult::TABLE_WRITTEN);
    return ReadFileBytes(path);
}

// The points as the curve file gives them back, from the reference round trip; unreadable
// points are dropped, as the reader passes over them.
Points RoundTripped(const Points& points) {
    Points back;
    for (const auto& p : points) {
        bool xReadable = false, yReadable = false;
        const double x = RoundTrip(p.first, xReadable);
        const double y = RoundTrip(p.second, yReadable);
        if (xReadable && yReadable) {
            back.push_back({x, y});
        }
    }
    return back;
}

// A curve whose X runs one way: random steps, some far below the sixth digit (so that neighbours
// share a text) and some zero (a repeated X), between two ends far enough apart that the
// rounded X still runs the same way. Y takes awkward values, now and then one whose text is no
// number.
Points MonotoneCurve(AwkwardValues& values, double direction) {
    Points points;
    const double start = values.Sign() * std::ldexp(1.0, static_cast<int>(values.Below(40)) - 20);
    const double span = std::fabs(start) * 3.0 + 1.0;
    const int n = 2 + static_cast<int>(values.Below(60));
    double x = start;
    points.push_back({x, values.Next()});
    for (int i = 1; i < n; ++i) {
        const uint64_t kind = values.Below(4);
        const double step = kind == 0   ? 0.0
                            : kind == 1 ? std::fabs(x) * 1e-9 + DBL_TRUE_MIN
                                        : span / n;
        x += direction * step;
        double y = values.Next();
        if (values.Below(40) == 0) {
            const double noNumber[] = {std::nan(""), HUGE_VAL, -HUGE_VAL};
            y = noNumber[values.Below(3)];
        }
        points.push_back({x, y});
    }
    points.push_back({x + direction * span, values.Next()});
    return points;
}

}  // namespace

TEST(CurveRoundTripNumbers, SixDigitTextRoundsTheExactBinaryValue) {
    AwkwardValues values(19690720);
    for (int i = 0; i < 250000; ++i) {
        const double v = values.Next();
        const std::string text = Text(v);
        double back = 0.0;
        ASSERT_EQ(ScanReal(text.data(), text.data() + text.size(), true, back),
                  static_cast<int>(text.size()))
            << text;
        if (v == 0.0) {
            ASSERT_EQ(text, "0");
            continue;
        }
        // An exact halfway point rounds as the next value away from zero does.
        const double reference = IsExactHalfway(v)
                                     ? LibraryRounding(std::nextafter(v, v * HUGE_VAL))
                                     : LibraryRounding(v);
        ASSERT_EQ(Bits(back), Bits(reference)) << text << " for " << Bits(v);
        // Written again, the value read back gives the same text: the table shows what the
        // temporary file held.
        ASSERT_EQ(Text(back), text) << Bits(v);
    }
}

TEST(CurveRoundTripNumbers, TheReaderGivesTheCorrectlyRoundedDouble) {
    // Decimal texts of up to twenty digits with and without a point and an exponent, against
    // the C++ library's conversion.
    std::mt19937_64 random(8091);
    for (int i = 0; i < 300000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 20);
        const int point = static_cast<int>(random() % (digits + 2));
        for (int d = 0; d < digits; ++d) {
            if (d == point) {
                text += '.';
            }
            text += static_cast<char>('0' + (d == 0 && random() % 3 == 0 ? 0 : random() % 10));
        }
        if (random() % 2 == 0) {
            text += "e" + std::to_string(static_cast<int>(random() % 70) - 35);
        }
        double expected = 0.0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_EQ(r.ec, std::errc()) << text;
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        double got = 1.0;
        ASSERT_EQ(ScanReal(text.data(), text.data() + text.size(), true, got),
                  static_cast<int>(text.size()))
            << text;
        ASSERT_EQ(Bits(got), Bits(expected)) << text;
    }
}

TEST(CurveRoundTrip, EachPointReadsBackAsItsTextReadAgain) {
    AwkwardValues values(4004);
    for (int round = 0; round < 200; ++round) {
        Points points;
        for (int i = 0; i < 100; ++i) {
            points.push_back({values.Next(), values.Next()});
        }
        points.push_back({std::nan(""), 1.0});  // written, but no number when read back
        points.push_back({1.0, HUGE_VAL});
        points.push_back({-HUGE_VAL, 1.0});
        const std::unique_ptr<CurveFile> written(MakeCurve(CAT_EXP, points));
        CurveFile& curve = *written;
        ASSERT_EQ(curve.OpenFile(CurveFile::READ), 1);
        // Point by point: no point where a text is no number, the round trip's values elsewhere.
        for (const auto& p : points) {
            bool xReadable = false, yReadable = false;
            const double xBack = RoundTrip(p.first, xReadable);
            const double yBack = RoundTrip(p.second, yReadable);
            double x = 0.0, y = 0.0;
            const int r = curve.ReadPoint(x, y);
            if (!xReadable || !yReadable) {
                ASSERT_EQ(r, CurveFile::NO_POINT) << Text(p.first) << " " << Text(p.second);
                continue;
            }
            ASSERT_EQ(r, CurveFile::POINT_READ);
            ASSERT_EQ(Bits(x), Bits(xBack)) << Text(xBack);
            ASSERT_EQ(Bits(y), Bits(yBack)) << Text(yBack);
        }
        double x, y;
        EXPECT_EQ(curve.ReadPoint(x, y), CurveFile::END_OF_FILE);
    }
}

TEST(CurveRoundTrip, TablesHoldWhatTheTextRoundTripGives) {
    // The table of the raw values against the table of the values the text round trip gives
    // back, which a curve file holds exactly: byte for byte, in both layouts and both
    // directions, for one to four curves that share some X values and not others.
    AwkwardValues values(271828);
    for (int round = 0; round < 150; ++round) {
        const double direction = round % 2 == 0 ? 1.0 : -1.0;
        std::vector<Points> raw;
        const int curves = 1 + static_cast<int>(values.Below(4));
        for (int c = 0; c < curves; ++c) {
            raw.push_back(MonotoneCurve(values, direction));
            const uint64_t share = c > 0 ? values.Below(3) : 0;
            if (share != 0) {
                // The X values of the curve before, or the first of them, with Y of its own:
                // the same X, or X a billionth away, which only the rounding puts in one row.
                const double apart = share == 1 ? 0.0 : 1e-9;
                raw[c].resize(std::min(raw[c].size(), raw[c - 1].size()));
                for (std::size_t i = 0; i < raw[c].size(); ++i) {
                    raw[c][i].first = raw[c - 1][i].first * (1.0 + apart);
                }
            }
        }
        std::vector<Points> reference;
        for (const Points& points : raw) {
            reference.push_back(RoundTripped(points));
        }
        for (int32_t format : {FORMAT_XYYY, FORMAT_XYXY}) {
            SCOPED_TRACE("round " + std::to_string(round) + " format " + std::to_string(format));
            const std::string expected = Table(reference, format);
            ASSERT_GT(expected.size(), 10u);
            ASSERT_EQ(Table(raw, format), expected);
        }
    }
}
