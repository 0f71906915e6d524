// Fatal errors and message boxes without a window system: exact texts on standard error,
// bounded formatting, exit status (kConsoleFatalStatus) and the OK answer.
#include <gtest/gtest.h>

#include <string>

#include "support/message_text.h"  // kConsoleFatalStatus
#include "support/messages.h"

namespace {

const std::string kEnding = "\nProgram Terminates.\n";

}  // namespace

TEST(FatalErrorDeathTest, WritesTheFormattedTextAndEndsWithTheConsoleFatalStatus) {
    EXPECT_EXIT(my_FatalError("Error %d in %s: %.2f", -7, "MainWndProc", 2.5),
                testing::ExitedWithCode(kConsoleFatalStatus),
                testing::Eq("ZELK: Error -7 in MainWndProc: 2.50" + kEnding));
}

TEST(FatalErrorDeathTest, LongTextsAreCutSoTheEndingStillFits) {
    // 1000 bytes hold the text, the 20-byte ending and the zero: 979 bytes of text at most.
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    for (const Case& c : {Case{979, 979}, Case{980, 979}, Case{5000, 979}}) {
        const std::string text(c.length, 'x');
        EXPECT_EXIT(my_FatalError("%s", text.c_str()), testing::ExitedWithCode(kConsoleFatalStatus),
                    testing::Eq("ZELK: " + std::string(c.kept, 'x') + kEnding))
            << c.length;
    }
}

TEST(MessageBox, WritesCaptionAndTextAndAnswersOk) {
    testing::internal::CaptureStderr();
    const int answer =
        my_MessageBox(nullptr, MB_WARNING_STYLE, "Sorry", "%d files: %s", 3, "too many");
    EXPECT_EQ(answer, ID_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sorry: 3 files: too many\n");
}

TEST(MessageBox, LongTextsAreCutAt9999Bytes) {
    const std::string text(20000, 'y');
    testing::internal::CaptureStderr();
    EXPECT_EQ(my_MessageBox(nullptr, MB_OK_STYLE, "ZELK", "%s", text.c_str()), ID_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZELK: " + std::string(9999, 'y') + "\n");
}
