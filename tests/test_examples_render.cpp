// Ghostscript as an independent reader of the samples: every file in examples/ must render
// without a PostScript error. Skipped when gs is not installed, except in CI, where it must be.
// And the screenshot of the two-phase garnet's picture, as rsvg-convert renders it, made where
// CI keeps it.
#include <gtest/gtest.h>

#include <cstdlib>  // getenv, system
#include <filesystem>
#include <sstream>  // istringstream
#include <string>
#include <vector>

#include "common/curves.h"      // ConvertCopy
#include "common/gsas_files.h"  // GsasRealDirectory
#include "common/svg_elements.h"
#include "common/testing.h"
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_SVG
#include "output/svg_writer.h"     // kSvgWidth, kSvgHeight

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        std::error_code ignored;
        if (end > start && fs::is_regular_file(candidate, ignored)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Width and height from the IHDR chunk that opens every PNG file.
bool PngSize(const std::string& bytes, unsigned& width, unsigned& height) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
        return false;
    }
    const auto word = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return v;
    };
    width = word(16);
    height = word(20);
    return true;
}

TEST(ExamplesRender, EveryExampleRendersWithoutPostScriptError) {
    if (!OnPath("gs")) {
        if (std::getenv("CI") != nullptr) {
            FAIL() << "Ghostscript (gs) is not installed, and CI must render the examples";
        }
        GTEST_SKIP() << "Ghostscript (gs) is not installed: the examples are not rendered";
    }
    std::vector<fs::path> examples;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(ZELK_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() == ".ps") {
            examples.push_back(entry.path());
        }
    }
    ASSERT_FALSE(examples.empty()) << "no examples/*.ps";
    TempDir dir;
    for (const fs::path& example : examples) {
        const std::string name = example.stem().string();
        SCOPED_TRACE(name);
        const std::string png = dir.file(name + ".png");
        const std::string log = dir.file(name + ".log");
        const std::string command =
            "gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 -sOutputFile='" + png + "' '" +
            example.string() + "' >'" + log + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = ReadFileBytes(log);
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(PngSize(ReadFileBytes(png), width, height)) << "no page rendered";
        if (name != "not-a-plot") {
            // A landscape letter page at 100 dots per inch: the plot's page setup took effect.
            EXPECT_EQ(width, 1100u);
            EXPECT_EQ(height, 850u);
        }
    }
}

// A PNG's colours and how many pixels each, as ImageMagick's histogram counts them; empty when
// it cannot be read.
std::vector<std::pair<long, unsigned>> ColoursOf(const std::string& png,
                                                 const std::string& histogram) {
    const std::string command =
        "convert '" + png + "' -format %c histogram:info:- >'" + histogram + "' 2>&1";
    std::vector<std::pair<long, unsigned>> colours;
    if (std::system(command.c_str()) != 0) {
        return colours;
    }
    std::istringstream lines(ReadFileBytes(histogram));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {  // "  487: (251,233,233) #FBE9E9 srgb(...)"
            colours.emplace_back(std::atol(line.c_str()),
                                 std::stoul(line.substr(hash + 1, 6), nullptr, 16));
        }
    }
    return colours;
}

// The pixels of a colour ("#17becf"), or near it as a stroke of a pixel's width blends it.
long PixelsNear(const std::vector<std::pair<long, unsigned>>& colours, const std::string& hex) {
    constexpr int kNear = 40;  // per channel
    const unsigned wanted = std::stoul(hex.substr(1), nullptr, 16);
    long pixels = 0;
    for (const auto& c : colours) {
        bool near = true;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((c.second >> shift) & 0xff);
            const int b = static_cast<int>((wanted >> shift) & 0xff);
            near = near && std::abs(a - b) <= kNear;
        }
        pixels += near ? c.first : 0;
    }
    return pixels;
}

// Where CI finds the screenshot of the two-phase garnet's picture, in the build tree.
const char* const kGarnetShot = ZELK_BINARY_DIR "/shots/garnet-2phase-diff.png";

TEST(ExamplesRender, TheTwoPhaseGarnetsPictureRendersAsTheScreenshot) {
    const std::string source = GsasRealDirectory() + "/powplot_GARNET_2phase_diff.PS";
    if (!fs::is_regular_file(source)) {
        GTEST_SKIP() << "no " << source << ": no screenshot of its picture";
    }
    for (const char* tool : {"rsvg-convert", "convert"}) {
        if (!OnPath(tool)) {
            if (std::getenv("CI") != nullptr) {
                FAIL() << tool << " is not installed, and CI must make the screenshot";
            }
            GTEST_SKIP() << tool << " is not installed (Debian: librsvg2-bin, imagemagick)";
        }
    }
    TempDir dir;
    const ExampleConversion c =
        ConvertCopy(source, dir, "powplot_GARNET_2phase_diff.PS", FORMAT_XYYY | FORMAT_SVG);
    ASSERT_EQ(c.result, 1) << c.log;
    ASSERT_EQ(c.svgProblem, "");
    const std::string svg = dir.file("powplot_GARNET_2phase_diff.svg");
    fs::create_directories(fs::path(kGarnetShot).parent_path());
    fs::remove(kGarnetShot);
    const std::string log = dir.file("rsvg.log");
    const std::string command =
        "rsvg-convert -o '" + std::string(kGarnetShot) + "' '" + svg + "' >'" + log + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(log);
    unsigned width = 0, height = 0;
    ASSERT_TRUE(PngSize(ReadFileBytes(kGarnetShot), width, height)) << "no PNG at " << kGarnetShot;
    EXPECT_EQ(width, static_cast<unsigned>(kSvgWidth));
    EXPECT_EQ(height, static_cast<unsigned>(kSvgHeight));
    // Not blank: every colour a curve, a tick row or the frame is drawn in shows, in its legend
    // sample at least.
    const auto colours = ColoursOf(kGarnetShot, dir.file("histogram.txt"));
    ASSERT_FALSE(colours.empty()) << "ImageMagick could not read " << kGarnetShot;
    for (const SvgElement& path : ReadSvgElements(ReadFileBytes(svg), "path")) {
        const std::string colour = path.Attribute("stroke");
        EXPECT_GE(PixelsNear(colours, colour), 10) << colour << " does not show in " << kGarnetShot;
    }
}

}  // namespace
