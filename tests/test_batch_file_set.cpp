// FileSet: order, ownership and growth of the paths; the open-file dialog's result list.
#include <gtest/gtest.h>

#include <cstring>  // memcpy
#include <string>
#include <vector>

#include "batch/file_set.h"

namespace {

std::vector<std::string> Drain(FileSet& set) {
    std::vector<std::string> paths;
    for (const char* p = set.NextPath(); p != nullptr; p = set.NextPath()) {
        paths.push_back(p);
    }
    return paths;
}

char* OwnedText(const std::string& text) {
    char* buffer = new char[text.size() + 10];  // a drop's buffer: its length plus 10
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}  // namespace

TEST(FileSet, KeepsEveryPathInOrderAcrossGrowthSteps) {
    // 16 paths cross the growth steps at the 6th, 11th and 16th; a wrong capacity writes past
    // the array, which the sanitized build reports.
    FileSet set(1);
    std::vector<std::string> expected;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "run" + std::to_string(i) + ".ps";
        switch (i % 3) {
            case 0:
                set.AddCopy(("/data/" + name).c_str());
                expected.push_back("/data/" + name);
                break;
            case 1:
                set.AddJoined("C:\\data", name.c_str());
                expected.push_back("C:\\data\\" + name);
                break;
            default:
                set.AddOwned(OwnedText("D:\\" + name));
                expected.push_back("D:\\" + name);
                break;
        }
        ASSERT_EQ(set.GetCount(), i + 1);
    }
    EXPECT_EQ(Drain(set), expected);
    EXPECT_EQ(set.GetOutputFormat(), 1);
}

TEST(FileSet, NextPathStaysNullUntilResetCursor) {
    FileSet set(0);
    EXPECT_EQ(set.NextPath(), nullptr);  // an empty set
    char copied[] = "a.ps";
    set.AddCopy(copied);
    copied[0] = 'X';  // the set holds its own copy
    set.AddCopy("b.ps");
    EXPECT_STREQ(set.NextPath(), "a.ps");
    EXPECT_STREQ(set.NextPath(), "b.ps");
    EXPECT_EQ(set.NextPath(), nullptr);
    EXPECT_EQ(set.NextPath(), nullptr);
    EXPECT_EQ(set.ResetCursor(), 2);
    EXPECT_STREQ(set.NextPath(), "a.ps");
}

TEST(FileSetFromSelection, BuildsFullPathsFromTheDialogList) {
    struct Case {
        const char* situation;
        std::string list;  // zero-separated, ended by an empty string
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"one file: its full path alone",
         std::string("C:\\data\\run1.ps\0\0", 17),
         {"C:\\data\\run1.ps"}},
        {"a directory and three names, in list order",
         std::string("C:\\data\0b.ps\0a.ps\0c d.ps\0\0", 26),
         {"C:\\data\\b.ps", "C:\\data\\a.ps", "C:\\data\\c d.ps"}},
        {"a root directory already ends with its separator",
         std::string("C:\\\0one.ps\0two.ps\0\0", 19),
         {"C:\\\\one.ps", "C:\\\\two.ps"}},
        {"an empty list", std::string("\0\0", 2), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        FileSet* set = FileSetFromSelection(c.list.data(), 1);
        EXPECT_EQ(set->GetOutputFormat(), 1);
        EXPECT_EQ(Drain(*set), c.paths);
        delete set;
    }
}
