// Endings at random moments of a batch of real plots under four jobs: SIGINT, SIGTERM, SIGHUP
// and SIGKILL, each at 20 moments drawn from a fixed seed. After each, every table on disk is
// whole and named in the log; only SIGKILL may leave a temporary table, and never under a
// table's name.
#include <gtest/gtest.h>

#include <fcntl.h>     // open, O_*
#include <signal.h>    // kill, SIG*
#include <sys/stat.h>  // chmod
#include <sys/wait.h>
#include <unistd.h>  // fork, setuid, geteuid, dup2, execve

#include <cstring>  // strsignal
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/gsas_files.h"  // GsasRealPlots
#include "common/held_program.h"
#include "common/spawn.h"
#include "common/testing.h"

namespace fs = std::filesystem;

namespace {

// Starts the test build on `files` with four jobs, in `dir`, its TMPDIR `tmpdir`, holding as
// `hold` says; standard output and error go to /dev/null.
pid_t StartHeld(const std::vector<std::string>& files, const std::string& tmpdir,
                const HeldConversion& hold) {
    std::vector<std::string> args = {"-q", "-j4"};
    args.insert(args.end(), files.begin(), files.end());
    int error = 0;
    return SpawnProgram(kZelkHeld, args, tmpdir, hold.Environment(), "/dev/null", "/dev/null",
                        error);
}

// The names of the log's OUTPUT lines.
std::set<std::string> TablesNamedIn(const std::string& log) {
    std::set<std::string> names;
    const std::string tag = "OUTPUT: ";
    for (std::size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at)) {
        at += tag.size();
        names.insert(log.substr(at, log.find("\r\n", at) - at));
    }
    return names;
}

struct Moment {
    std::string point;   // "passes" or "table"
    std::string source;  // the file name of the source held there
};

TEST(HostileEndings, AtTwentyMomentsEachLeaveOnlyWholeTablesTheLogNames) {
    const std::vector<std::string> plots = GsasRealPlots();
    if (plots.empty()) {
        GTEST_SKIP() << "no real GSAS plots here (ZELK_GSAS_REAL)";
    }
    std::vector<std::string> names;
    for (const std::string& plot : plots) {
        names.push_back(fs::path(plot).filename().string());
    }
    // The tables a clean run writes.
    std::map<std::string, std::string> clean;
    {
        TempDir dir;
        std::vector<std::string> files;
        for (std::size_t i = 0; i < plots.size(); ++i) {
            files.push_back(dir.file(names[i]));
            fs::copy_file(plots[i], files.back());
        }
        HeldConversion none("passes", "");
        const pid_t pid = StartHeld(files, dir.path(), none);
        ASSERT_GT(pid, 0);
        int raw = 0;
        waitpid(pid, &raw, 0);
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        for (const std::string& name : NamesIn(dir.path())) {
            if (fs::path(name).extension() == ".txt" && name != "log.txt") {
                clean[name] = ReadFileBytes(dir.file(name));
            }
        }
    }
    ASSERT_GE(clean.size(), plots.size());

    std::mt19937 draw(20261231);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
    for (const int signal : signals) {
        for (int run = 0; run < 20; ++run) {
            const Moment moment{draw() % 2 == 0 ? "passes" : "table", names[draw() % names.size()]};
            SCOPED_TRACE(std::string(strsignal(signal)) + " at " + moment.point + " of " +
                         moment.source);
            TempDir dir, tmpdir;
            std::vector<std::string> files;
            for (std::size_t i = 0; i < plots.size(); ++i) {
                files.push_back(dir.file(names[i]));
                fs::copy_file(plots[i], files.back());
            }
            HeldConversion hold(moment.point, moment.source);
            const pid_t pid = StartHeld(files, tmpdir.path(), hold);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(hold.WaitUntilHeld());
            ASSERT_EQ(kill(pid, signal), 0);
            int raw = 0;
            waitpid(pid, &raw, 0);

            const std::string log = ReadFileBytes(dir.file("log.txt"));
            const std::set<std::string> named = TablesNamedIn(log);
            for (const std::string& name : NamesIn(dir.path())) {
                if (name == "log.txt" ||
                    std::find(names.begin(), names.end(), name) != names.end()) {
                    continue;
                }
                if (clean.count(name) != 0) {
                    EXPECT_EQ(named.count(name), 1u) << name << " is not named in the log";
                    EXPECT_TRUE(ReadFileBytes(dir.file(name)) == clean[name])
                        << name << " is not whole";
                } else {
                    // A table's temporary name: its table's name and a dot and six letters.
                    const bool temporary = name.size() > 7 &&
                                           clean.count(name.substr(0, name.size() - 7)) != 0 &&
                                           name[name.size() - 7] == '.';
                    EXPECT_TRUE(signal == SIGKILL && temporary) << name << " left behind";
                }
            }
            if (signal != SIGKILL) {
                EXPECT_EQ(WEXITSTATUS(raw), 128 + signal);
                EXPECT_NE(log.find("The process has been aborted by the user."), std::string::npos);
                EXPECT_TRUE(NamesIn(tmpdir.path()).empty()) << "curve files left";
            }
        }
    }
}

// A folder that becomes unwritable while its table is written keeps neither the table nor its
// temporary file, and the failure is named. The program runs as a user whom the folder's mode
// stops: as itself, or as nobody when the test runs as root.
TEST(HostileEndings, AFolderMadeUnwritableWhileATableIsWrittenKeepsNoTemporaryTable) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string folder = dir.file("plots");
    fs::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    const std::string source = folder + "/run.ps";
    WriteFileBytes(source, ReadFileBytes(std::string(ZELK_SOURCE_DIR) + "/fuzz/corpus/zelk.ps"));
    ASSERT_EQ(chmod(source.c_str(), 0644), 0);
    const std::string log = dir.file("log.txt"), err = dir.file("stderr");

    HeldConversion hold("table", "run.ps");
    std::vector<std::string> env = hold.Environment();
    env.push_back("TMPDIR=" + dir.path());
    std::vector<char*> envp,
        argv = {const_cast<char*>(kZelkHeld.c_str()), const_cast<char*>("-q"),
                const_cast<char*>("--log"),           const_cast<char*>(log.c_str()),
                const_cast<char*>(source.c_str()),    nullptr};
    for (std::string& e : env) {
        envp.push_back(&e[0]);
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (errFd < 0 || dup2(errFd, 2) < 0 ||
            (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))) {
            _exit(77);
        }
        if (access(folder.c_str(), W_OK) != 0) {
            _exit(77);  // this user cannot reach the folder: nothing to show here
        }
        execve(kZelkHeld.c_str(), argv.data(), envp.data());
        _exit(78);
    }
    ASSERT_GT(pid, 0);
    const bool held = hold.WaitUntilHeld();
    int raw = 0;
    if (!held) {
        waitpid(pid, &raw, 0);
        if (WIFEXITED(raw) && WEXITSTATUS(raw) == 77) {
            GTEST_SKIP() << "no user here whom a folder's mode stops";
        }
        FAIL() << "the conversion was never held";
    }
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    hold.Release();
    waitpid(pid, &raw, 0);
    chmod(folder.c_str(), 0777);

    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_EQ(ReadFileBytes(err), "zelk: " + source +
                                      ": Error with output file. (the table could not be put "
                                      "in place: Permission denied)\n");
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"run.ps"});
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find(">>>> Conversion Success <<<<\r\nError with output file.\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0 out of 1 (0%) Successfully Converted."), std::string::npos) << text;
}

}  // namespace
