// The terminal's batch controls: the bytes that draw, redraw and erase the progress line.
#include <gtest/gtest.h>

#include <cstdio>  // tmpfile
#include <string>

#include "cli/progress.h"

namespace {

// The bytes written to the stream since the last call.
class Captured {
public:
    Captured() : file(std::tmpfile()) {}
    ~Captured() { std::fclose(file); }
    std::FILE* stream() { return file; }
    std::string Take() {
        std::fflush(file);
        std::string bytes;
        std::fseek(file, static_cast<long>(taken), SEEK_SET);
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            bytes += static_cast<char>(c);
        }
        taken += bytes.size();
        return bytes;
    }

private:
    std::FILE* file;
    std::size_t taken = 0;
};

// The width of the terminal the lines below are drawn for; a test may narrow it.
int columns = 80;
int Columns() {
    return columns;
}

// A line drawn into a captured stream, on a terminal 80 columns wide until a test narrows it.
class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override { columns = 80; }

    Captured out;
    ProgressLine line{out.stream(), Columns};
};

}  // namespace

TEST_F(ProgressLineTest, OneFileDrawsTheFileBarAndErasesItAtTheEnd) {
    line.Post(PROGRESS_FILE, 30);  // a hidden bar draws nothing
    EXPECT_EQ(out.Take(), "");

    line.Show(PROGRESS_FILE, 1);
    EXPECT_EQ(out.Take(), "\rfile [######..............]  30%");
    line.Post(PROGRESS_FILE, 0);
    line.Show(PROGRESS_ABORT, 1);
    EXPECT_EQ(out.Take(),
              "\rfile [....................]   0%"
              "\rfile [....................]   0%  Ctrl-C aborts");
    line.Post(PROGRESS_FILE, 40);
    line.Post(PROGRESS_FILE, 100);
    EXPECT_EQ(out.Take(),
              "\rfile [########............]  40%  Ctrl-C aborts"
              "\rfile [####################] 100%  Ctrl-C aborts");

    // Hiding the file bar leaves no bar to hint at: the whole line is blanked and the cursor
    // returns to its start.
    line.Show(PROGRESS_FILE, 0);
    EXPECT_EQ(out.Take(), "\r" + std::string(47, ' ') + "\r");
    line.Show(PROGRESS_ABORT, 0);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(line.Text(), "");
}

TEST_F(ProgressLineTest, BatchBarPrecedesTheFileBarAndShorterTextsBlankTheRest) {
    line.Show(PROGRESS_OVERALL, 1);
    line.Post(PROGRESS_OVERALL, 66);
    line.Show(PROGRESS_FILE, 1);
    out.Take();
    EXPECT_EQ(line.Text(), "batch [#############.......]  66%  file [....................]   0%");

    line.Post(PROGRESS_FILE, 250);  // out of range positions are held to the bar's ends
    EXPECT_EQ(line.Text(), "batch [#############.......]  66%  file [####################] 100%");
    out.Take();

    line.Show(PROGRESS_OVERALL, 0);
    EXPECT_EQ(out.Take(), "\rfile [####################] 100%" + std::string(35, ' ') +
                              "\rfile [####################] 100%");
}

namespace {

// A batch of twelve files at its third, its name as long as a real plot's.
ProgressState ThirdOfTwelve(const std::string& name) {
    ProgressState state;
    state.shown[PROGRESS_OVERALL] = state.shown[PROGRESS_FILE] = state.shown[PROGRESS_ABORT] = 1;
    state.position[PROGRESS_OVERALL] = 16;
    state.position[PROGRESS_FILE] = 50;
    state.name = name;
    state.unit = 3;
    state.units = 12;
    return state;
}

}  // namespace

TEST_F(ProgressLineTest, TheLineFitsTheTerminalGivingWayPartByPart) {
    struct Case {
        int columns;
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        // Wide: everything, the bars at their full twenty cells.
        {120, "quartz.ps",
         "batch 3/12 quartz.ps [###.................]  16%  file [##########..........]  50%"
         "  Ctrl-C aborts"},
        // The bars shorten before anything else goes.
        {80, "quartz.ps",
         "batch 3/12 quartz.ps [#..........]  16%  file [#####......]  50%  Ctrl-C aborts"},
        // The name comes first: the abort hint gives way to it,
        {80, "quartz-corundum-2024.ps",
         "batch 3/12 quartz-corundum-2024.ps [#..........]  16%  file [#####......]  50%"},
        // then the file's bar, which leaves the batch bar its full length again,
        {60, "quartz.ps", "batch 3/12 quartz.ps [###.................]  16%"},
        {40, "quartz.ps", "batch 3/12 quartz.ps [#..........]  16%"},
        // then the batch bar's cells and the file's place; only then is the name cut, its
        // start and its end kept,
        {40, "quartz-corundum-2024.ps", "batch quartz-co...m-2024.ps [....]  16%"},
        // and then it goes.
        {26, "quartz.ps", "batch [#...........]  16%"},
        {20, "quartz.ps", "batch [......]  16%"},
        // Past bars of one cell the line is cut at the edge.
        {12, "quartz.ps", "batch []  1"},
        {1, "quartz.ps", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, " + c.name);
        EXPECT_EQ(ProgressText(ThirdOfTwelve(c.name), c.columns), c.text);
    }
}

TEST_F(ProgressLineTest, NoWidthMakesTheLineWrap) {
    const ProgressState state = ThirdOfTwelve("a-rather-long-name-of-a-plot-file.ps");
    ProgressState single = state;
    single.shown[PROGRESS_OVERALL] = 0;
    for (int width = 0; width <= 130; ++width) {
        SCOPED_TRACE(width);
        const std::size_t room = width > 0 ? static_cast<std::size_t>(width - 1) : 0;
        EXPECT_LE(ProgressText(state, width).size(), room);
        EXPECT_LE(ProgressText(single, width).size(), room);
    }
    // One file names none: the name belongs to the batch bar.
    EXPECT_EQ(ProgressText(single, 80), "file [##########..........]  50%  Ctrl-C aborts");
}

TEST_F(ProgressLineTest, EachFileThatBeginsRedrawsTheBatchBarWithItsName) {
    line.Show(PROGRESS_OVERALL, 1);
    line.Show(PROGRESS_FILE, 1);
    out.Take();
    line.BeginFile("a.ps", 1, 2);
    EXPECT_EQ(out.Take(),
              "\rbatch 1/2 a.ps [....................]   0%  file [....................]   0%");
    line.Post(PROGRESS_OVERALL, 50);
    line.BeginFile("b.ps", 2, 2);
    EXPECT_EQ(out.Take(),
              "\rbatch 1/2 a.ps [##########..........]  50%  file [....................]   0%"
              "\rbatch 2/2 b.ps [##########..........]  50%  file [....................]   0%");
}

TEST_F(ProgressLineTest, LinesSaidDuringTheBatchReplaceTheBarWhichFollowsThem) {
    line.Interject("before any bar\n");  // nothing to erase yet
    EXPECT_EQ(out.Take(), "before any bar\n");

    line.Show(PROGRESS_FILE, 1);
    line.Post(PROGRESS_FILE, 40);
    out.Take();
    line.Interject("zelk: b.ps: No such file or directory\n");
    EXPECT_EQ(out.Take(), "\r" + std::string(32, ' ') + "\r" +
                              "zelk: b.ps: No such file or directory\n"
                              "\rfile [########............]  40%");
}

TEST_F(ProgressLineTest, ATerminalThatNarrowsIsBlankedOnlyUpToItsEdge) {
    line.Show(PROGRESS_FILE, 1);
    line.Show(PROGRESS_ABORT, 1);
    out.Take();
    // The old line reaches past the new edge: the terminal has already cut it there, and
    // blanks beyond it would wrap onto the next line.
    columns = 30;
    line.Post(PROGRESS_FILE, 5);
    EXPECT_EQ(out.Take(), "\rfile [.................]   5%");
    columns = 20;
    line.Show(PROGRESS_FILE, 0);
    EXPECT_EQ(out.Take(), "\r" + std::string(19, ' ') + "\r");
}
