// Ghostscript as an independent reader of the samples: every file in examples/ must render
// without a PostScript error. Skipped when gs is not installed, except in CI, where it must be.
#include <gtest/gtest.h>

#include <cstdlib>  // getenv, system
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing.h"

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

}  // namespace
