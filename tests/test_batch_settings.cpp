// The settings file of the Windows program: its text, its tolerant reading and its safe writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/last_directory.h"  // ExeDirectory
#include "batch/settings.h"
#include "common/testing.h"

namespace fs = std::filesystem;

namespace {

// Checks that settings survive a trip through text and through a file, and that unreadable input
// falls back to the defaults instead of failing. The text tests call SettingsText and
// SettingsFromText on strings. The file tests go through SaveSettings and LoadSettings, which get
// a bare name and find the folder in the global ExeDirectory, so the fixture points that at a
// temporary directory before each test and clears it afterwards. EverySetting feeds the round
// trips of both groups, and Same compares the results.
constexpr char kName[] = "ZELK.INI";

KeptSettings Settings(int32_t layout, int32_t outputs) {
    KeptSettings settings;
    settings.layout = layout;
    settings.outputs = outputs;
    return settings;
}

::testing::AssertionResult Same(const KeptSettings& actual, const KeptSettings& expected) {
    if (actual.layout == expected.layout && actual.outputs == expected.outputs) {
        return ::testing::AssertionSuccess();
    }
    // An AssertionResult instead of a bool lets EXPECT_TRUE print both settings when they differ.
    return ::testing::AssertionFailure()
           << "layout " << actual.layout << " outputs 0x" << std::hex << actual.outputs
           << ", expected layout " << expected.layout << " outputs 0x" << expected.outputs;
}

// Every setting the file can hold: both layouts with each choice of the four outputs.
std::vector<KeptSettings> EverySetting() {
    std::vector<KeptSettings> all;
    for (const int32_t layout : {FORMAT_XYYY, FORMAT_XYXY}) {
        // Each bit of choice stands for one output, so 0 to 15 runs through every combination: 5
        // is binary 0101 and gives FORMAT_CSV | FORMAT_JSON. With the two layouts that makes 32
        // settings.
        for (int32_t choice = 0; choice < 16; ++choice) {
            const int32_t outputs =
                ((choice & 1) != 0 ? FORMAT_CSV : 0) | ((choice & 2) != 0 ? FORMAT_SVG : 0) |
                ((choice & 4) != 0 ? FORMAT_JSON : 0) | ((choice & 8) != 0 ? FORMAT_CIF : 0);
            all.push_back(Settings(layout, outputs));
        }
    }
    return all;
}

TEST(SettingsText, IsTheVersionThenOneLinePerSettingWithCrLf) {
    EXPECT_EQ(SettingsText(Settings(FORMAT_XYXY, FORMAT_CSV | FORMAT_JSON)),
              "version=1\r\nformat=xyxy\r\ncsv=1\r\nsvg=0\r\njson=1\r\ncif=0\r\n");
    // Outputs that are off are still written, as 0, and a default-constructed KeptSettings is the
    // xyyy layout with no output.
    EXPECT_EQ(SettingsText(KeptSettings()),
              "version=1\r\nformat=xyyy\r\ncsv=0\r\nsvg=0\r\njson=0\r\ncif=0\r\n");
}

TEST(SettingsText, EverySettingReadsBackAsWritten) {
    for (const KeptSettings& settings : EverySetting()) {
        SCOPED_TRACE(SettingsText(settings));
        EXPECT_TRUE(Same(SettingsFromText(SettingsText(settings)), settings));
    }
}

TEST(SettingsFromText, TakesWhatItUnderstandsAndDefaultsTheRest) {
    struct Case {
        const char* situation;
        std::string text;
        KeptSettings expected;
    };
    const KeptSettings defaults;
    // The two binary texts pass their length, since a std::string made from a plain literal would
    // stop at the first zero byte. The rows with a missing or wrong version carry settings other
    // than the defaults where they can, so a reader that ignored the version would be caught. The
    // version may also follow the settings, so whether they count is not known until the whole
    // text has been read.
    const Case cases[] = {
        {"an empty file", "", defaults},
        {"binary garbage", std::string("\x00\xff\x13=\x01\r\n\x80", 8), defaults},
        {"a last-directory file's bytes", std::string("\x08\0\0\0X:\\data\0", 12), defaults},
        {"no version line", "format=xyxy\r\ncsv=1\r\n", defaults},
        {"a later version", "version=2\r\nformat=xyxy\r\ncsv=1\r\n", defaults},
        {"a version that is no number", "version=1x\r\nformat=xyxy\r\n", defaults},
        {"cut inside the version line", "versi", defaults},
        {"cut after the version line", "version=1\r\n", defaults},
        {"cut inside the layout's value", "version=1\r\nformat=xy", defaults},
        {"cut inside a later key: the keys before it count",
         "version=1\r\nformat=xyxy\r\ncsv=1\r\nsv", Settings(FORMAT_XYXY, FORMAT_CSV)},
        {"LF line ends, blanks and capitals", "Version = 1\n FORMAT\t= XYXY \nCsv=1\nCIF =1",
         Settings(FORMAT_XYXY, FORMAT_CSV | FORMAT_CIF)},
        {"the version after the settings", "svg=1\r\nversion=1\r\n",
         Settings(FORMAT_XYYY, FORMAT_SVG)},
        {"comments, a section and unknown keys are passed over",
         "; kept by zelk.exe\r\n[ZELK]\r\nversion=1\r\ncolour=red\r\njson=1\r\n",
         Settings(FORMAT_XYYY, FORMAT_JSON)},
        {"values not understood keep the default",
         "version=1\r\nformat=xyzz\r\ncsv=yes\r\nsvg=\r\ncif=1\r\n",
         Settings(FORMAT_XYYY, FORMAT_CIF)},
        {"a key given twice: the later value", "version=1\r\ncsv=1\r\nformat=xyxy\r\ncsv=0\r\n",
         Settings(FORMAT_XYXY, 0)},
        {"an '=' in the version's value", "version=1=1\r\ncsv=1\r\n", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_TRUE(Same(SettingsFromText(c.text), c.expected));
    }
}

// The file beside the executable, in a directory of its own for each test.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters: FilePath joins the name straight onto the folder.
        exe = fs::canonical(tmp.path()).string() + "/";
        ExeDirectory = exe;
    }
    void TearDown() override { ExeDirectory.clear(); }
    std::string FilePath() const { return exe + kName; }

    TempDir tmp;
    std::string exe;
};

TEST_F(SettingsFile, SavedSettingsLoadAsSavedAndLeaveNoOtherFile) {
    WriteFileBytes(FilePath(), "version=1\r\nformat=xyxy\r\nsvg=1\r\n");  // an older file
    for (const KeptSettings& settings : EverySetting()) {
        SCOPED_TRACE(SettingsText(settings));
        ASSERT_EQ(SaveSettings(kName, settings), 1);
        EXPECT_EQ(ReadFileBytes(FilePath()), SettingsText(settings));
        EXPECT_TRUE(Same(LoadSettings(kName), settings));
    }
    EXPECT_EQ(NamesIn(exe), std::vector<std::string>{kName});  // no temporary file left
}

TEST_F(SettingsFile, AFileThatCannotBeReadGivesTheDefaults) {
    struct Case {
        const char* situation;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}},
        {"an empty file", [](const std::string& path) { WriteFileBytes(path, ""); }},
        {"a directory in its place", [](const std::string& path) { fs::create_directory(path); }},
        {"a file longer than any settings (4097 bytes)",
         [](const std::string& path) {
             // These are 31 bytes of valid settings that differ from the defaults, padded with
             // 4066 line feeds to 4097. A load that cut the file at its limit instead of refusing
             // it would return xyxy with csv and fail the check.
             const std::string settings = "version=1\r\nformat=xyxy\r\ncsv=1\r\n";
             WriteFileBytes(path, settings + std::string(4097 - settings.size(), '\n'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        std::error_code ignored;
        // Clears what the case before left, which may be a directory; the error code keeps
        // remove_all from throwing.
        fs::remove_all(FilePath(), ignored);
        c.make(FilePath());
        EXPECT_TRUE(Same(LoadSettings(kName), KeptSettings()));
    }
    // The longest file the settings may be is still read.
    const std::string settings = "version=1\r\nformat=xyxy\r\ncsv=1\r\n";
    fs::remove_all(FilePath());
    // Here 4065 line feeds fill the file to exactly 4096 bytes, and the blank lines do not disturb
    // the settings before them.
    WriteFileBytes(FilePath(), settings + std::string(4096 - settings.size(), '\n'));
    EXPECT_TRUE(Same(LoadSettings(kName), Settings(FORMAT_XYXY, FORMAT_CSV)));
}

TEST_F(SettingsFile, ASaveThatCannotBeMadeChangesNothing) {
    const KeptSettings chosen = Settings(FORMAT_XYXY, FORMAT_CIF);
    // The executable's folder is gone.
    ExeDirectory = exe + "gone/";
    EXPECT_EQ(SaveSettings(kName, chosen), 0);
    EXPECT_FALSE(FileExists(ExeDirectory));
    // The folder and the name make 260 characters, one more than a path buffer holds with its
    // terminator: nothing is read or written.
    ExeDirectory = exe + std::string(260 - std::string(kName).size() - exe.size() - 1, 'd') + "/";
    ASSERT_EQ(ExeDirectory.size() + std::string(kName).size(), 260u);
    fs::create_directory(ExeDirectory);
    EXPECT_EQ(SaveSettings(kName, chosen), 0);
    EXPECT_TRUE(NamesIn(ExeDirectory).empty());
    // A valid file with settings other than the defaults is put there without SaveSettings, so
    // getting the defaults back shows that the path was refused and not that the file was missing.
    WriteFileBytes(ExeDirectory + kName, SettingsText(chosen));
    EXPECT_TRUE(Same(LoadSettings(kName), KeptSettings()));
}

}  // namespace
