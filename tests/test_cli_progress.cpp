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

}  // namespace

TEST(ProgressLine, OneFileDrawsTheFileBarAndErasesItAtTheEnd) {
    Captured out;
    ProgressLine line(out.stream());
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

TEST(ProgressLine, BatchBarPrecedesTheFileBarAndShorterTextsBlankTheRest) {
    Captured out;
    ProgressLine line(out.stream());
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
