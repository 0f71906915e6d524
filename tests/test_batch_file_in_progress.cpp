// The words a window shows for the file in progress: its place in the batch, then its name
// as given, whatever it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "batch/file_in_progress.h"

namespace {

struct Case {
    int32_t unit;
    int32_t units;
    const char* name;
    const char* shown;
};

const Case kCases[] = {
    {2, 5, "run2.ps", "2 of 5: run2.ps"},
    {1, 1, "run1.ps", "1 of 1: run1.ps"},
    {148, 500, "Fe2O3 (100K).ps", "148 of 500: Fe2O3 (100K).ps"},      // several digits, blanks
    {9, 10, "a&b.ps", "9 of 10: a&b.ps"},                              // no mnemonic, no escape
    {3, 4, "C:\\data\\run@300K.ps", "3 of 4: C:\\data\\run@300K.ps"},  // a refused name's path
    {1, 2, "", "1 of 2: "},
    {1, 2, nullptr, "1 of 2: "},
};

}  // namespace

TEST(FileInProgressText, GivesThePlaceThenTheName) {
    for (const Case& c : kCases) {
        EXPECT_EQ(FileInProgressText(c.unit, c.units, c.name), c.shown)
            << c.unit << " " << c.units << " " << (c.name != nullptr ? c.name : "(null)");
    }
}
