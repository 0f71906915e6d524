// The platform's file and thread services: temporary files, deletion, detached and joined
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "common/testing.h"
#include "support/files.h"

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
