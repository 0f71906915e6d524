// The platform's file and thread services: temporary files, deletion, detached and joined
// threads, the batch's protected sources and the log's open.
#include <gtest/gtest.h>

#include <sys/stat.h>  // stat, fstat: the log's inode, a replaced file

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/testing.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

TEST(MakeTempFile, CreatesDistinctEmptyFilesNamedXyInTheTemporaryDirectory) {
    TempDir dir;
    TmpDirSetting setting(dir.path() + "/");  // a trailing separator names the same directory
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        char* path = my_MakeTempFile();
        ASSERT_NE(path, nullptr);
        const std::string made = path;
        delete[] path;
        EXPECT_EQ(made, dir.path() + "/" + BaseName(made));
        EXPECT_EQ(BaseName(made).rfind("xy", 0), 0u) << made;
        EXPECT_TRUE(FileExists(made)) << "made, not only named: " << made;
        EXPECT_EQ(ReadFileBytes(made), "");
        EXPECT_TRUE(names.insert(made).second) << "a name given twice: " << made;
    }
    for (const std::string& made : names) {
        EXPECT_EQ(my_DeleteFile(made.c_str()), 1);
        EXPECT_FALSE(FileExists(made));
    }
    EXPECT_EQ(my_DeleteFile(dir.file("never made").c_str()), 0);
}

TEST(MakeTempFile, GivesNullWhenTheDirectoryIsMissing) {
    TempDir dir;
    TmpDirSetting setting(dir.file("gone"));
    EXPECT_EQ(my_MakeTempFile(), nullptr);
}

TEST(StartThread, RunsTheRoutineOnItsOwnThreadWithTheArgument) {
    // Static: the detached thread may still be leaving the lock when the test ends.
    static struct Shared {
        std::mutex lock;
        std::condition_variable done;
        int value = 0;
        std::thread::id ranOn;
    } shared;
    auto routine = [](void* argument) -> int {
        auto* s = static_cast<Shared*>(argument);
        std::lock_guard<std::mutex> hold(s->lock);
        s->value = 42;
        s->ranOn = std::this_thread::get_id();
        s->done.notify_one();
        return 1;
    };
    ASSERT_EQ(my_StartThread(routine, &shared), 1);
    std::unique_lock<std::mutex> hold(shared.lock);
    ASSERT_TRUE(
        shared.done.wait_for(hold, std::chrono::seconds(30), [&] { return shared.value == 42; }));
    EXPECT_NE(shared.ranOn, std::this_thread::get_id());
}

// A join returns only once the thread is through: what it did last is seen, with nothing else
// to wait on. The thread is held back at its start so that the join comes first.
TEST(JoinThread, ReturnsOnlyOnceTheThreadHasEnded) {
    struct Shared {
        std::atomic<bool> go{false};
        std::atomic<int> steps{0};
        std::thread::id ranOn;
    };
    for (int round = 0; round < 20; ++round) {
        Shared shared;
        auto routine = [](void* argument) -> int {
            auto* s = static_cast<Shared*>(argument);
            while (!s->go.load()) {
                std::this_thread::yield();
            }
            s->ranOn = std::this_thread::get_id();
            for (int i = 0; i < 1000; ++i) {
                s->steps.fetch_add(1);
            }
            return 1;
        };
        const intptr_t thread = my_StartJoinableThread(routine, &shared);
        ASSERT_NE(thread, 0);
        shared.go.store(true);
        my_JoinThread(thread);
        ASSERT_EQ(shared.steps.load(), 1000) << "round " << round;
        EXPECT_NE(shared.ranOn, std::this_thread::get_id());
    }
}

// A source is found by any name that leads to its file, and only by those.
TEST(ProtectedSources, AreFoundThroughEveryLinkAndOnlyThrough) {
    TempDir dir;
    WriteFileBytes(dir.file("a.ps"), "a");
    WriteFileBytes(dir.file("b.ps"), "a");  // the same bytes, another file
    fs::create_symlink("a.ps", dir.file("soft"));
    fs::create_hard_link(dir.file("a.ps"), dir.file("hard"));
    my_ProtectSources(
        {dir.file("missing.ps"), dir.file("b.ps"), dir.file("a.ps"), dir.file("soft")});
    struct Case {
        const char* name;
        int found;  // the index of the first path given of that file
    };
    const Case cases[] = {{"a.ps", 2}, {"soft", 2},        {"hard", 2},
                          {"b.ps", 1}, {"missing.ps", -1}, {"other", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(my_ProtectedSourceAt(dir.file(c.name).c_str()), c.found) << c.name;
    }
    ReplacingFile replacing;
    EXPECT_EQ(my_BeginReplace(dir.file("hard").c_str(), replacing), 0);
    my_ProtectSources({});
    EXPECT_EQ(my_ProtectedSourceAt(dir.file("a.ps").c_str()), -1);
    EXPECT_EQ(ReadFileBytes(dir.file("a.ps")), "a");
}

// The log empties its own file in place (so that a lock on it still holds), and puts a file of
// its own in the place of a link, whatever the link leads to.
TEST(OpenLog, WritesOnlyTheNamesOwnFile) {
    TempDir dir;
    WriteFileBytes(dir.file("notes"), "notes");
    WriteFileBytes(dir.file("source.ps"), "plot");
    struct Case {
        const char* what;
        void (*make)(const TempDir&);
        bool sameFile;  // the log is the file that was under its name
        int result;
    };
    const Case cases[] = {
        {"an earlier log", [](const TempDir& d) { WriteFileBytes(d.file("log.txt"), "old"); }, true,
         1},
        {"no file", [](const TempDir&) {}, false, 1},
        {"a symbolic link",
         [](const TempDir& d) { fs::create_symlink("notes", d.file("log.txt")); }, false, 1},
        {"a hard link",
         [](const TempDir& d) { fs::create_hard_link(d.file("notes"), d.file("log.txt")); }, false,
         1},
        {"a link to no file",
         [](const TempDir& d) { fs::create_symlink("made", d.file("log.txt")); }, false, 1},
        {"a symbolic link to a protected source",
         [](const TempDir& d) { fs::create_symlink("source.ps", d.file("log.txt")); }, true, -1},
    };
    my_ProtectSources({dir.file("source.ps")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir.file("log.txt"));
        c.make(dir);
        struct stat before = {};
        stat(dir.file("log.txt").c_str(), &before);
        std::FILE* log = nullptr;
        ASSERT_EQ(my_OpenLog(dir.file("log.txt").c_str(), log), c.result);
        if (log != nullptr) {
            std::fputs("log", log);
            std::fclose(log);
        }
        struct stat after = {};
        stat(dir.file("log.txt").c_str(), &after);
        EXPECT_EQ(before.st_ino == after.st_ino, c.sameFile);
        EXPECT_FALSE(c.result == 1 && fs::is_symlink(dir.file("log.txt")));
        EXPECT_EQ(ReadFileBytes(dir.file("log.txt")), c.result == 1 ? "log" : "plot");
        EXPECT_EQ(ReadFileBytes(dir.file("notes")), "notes");
        EXPECT_EQ(ReadFileBytes(dir.file("source.ps")), "plot");
        EXPECT_FALSE(FileExists(dir.file("made")));
    }
    my_ProtectSources({});
}

// A batch lets go of the tables it replaced after its turn at the log: until then it keeps the
// replaced file itself, and yet holds the name against no one, so that another batch's table of
// that name can be begun at once.
TEST(CommitReplace, HandsOnTheReplacedFileWithoutHoldingItsName) {
    TempDir dir;
    const std::string path = dir.file("run1.txt");
    WriteFileBytes(path, "earlier");
    ReplacingFile replacing;
    ASSERT_EQ(my_BeginReplace(path.c_str(), replacing), 1);
    std::fputs("new", replacing.stream);
    std::fclose(replacing.stream);
    intptr_t replaced = -1;
    ASSERT_EQ(my_CommitReplace(replacing, &replaced), 1);
    EXPECT_EQ(ReadFileBytes(path), "new");
    ASSERT_NE(replaced, -1);
    struct stat kept;
    ASSERT_EQ(fstat(static_cast<int>(replaced), &kept), 0);
    EXPECT_EQ(kept.st_nlink, 0u);  // the replaced file, no longer under any name
    EXPECT_EQ(kept.st_size, 7);
    ReplacingFile next;
    EXPECT_EQ(my_BeginReplace(path.c_str(), next), 1);  // the name is not held
    std::fclose(next.stream);
    my_DiscardReplace(next);
    my_ReleaseReplaced(replaced);

    // A name that held no file hands on none.
    const std::string fresh = dir.file("run2.txt");
    ASSERT_EQ(my_BeginReplace(fresh.c_str(), replacing), 1);
    std::fclose(replacing.stream);
    ASSERT_EQ(my_CommitReplace(replacing, &replaced), 1);
    EXPECT_EQ(replaced, -1);
}
