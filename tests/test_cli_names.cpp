// The terminal program on the file names and paths users have: every name the system takes
// converts under every locale, its bytes as they are in the log, in each layout of the outputs;
// a path past a Windows path buffer converts; what matches nothing is a missing file.
#include <gtest/gtest.h>

#include <fcntl.h>     // open, O_*
#include <stdlib.h>    // setenv, unsetenv
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, execv, dup2, chdir

#include <cctype>  // isalnum
#include <filesystem>
#include <string>
#include <vector>

#include "common/testing.h"

namespace fs = std::filesystem;

namespace {

const std::string kZelk = std::string(ZELK_BINARY_DIR) + "/zelk";

struct Outcome {
    int status;
    std::string err;
};

// Runs zelk -q with `args` in `cwd` under the locale `locale` (LC_ALL); standard error is kept.
Outcome Zelk(const std::vector<std::string>& args, const std::string& cwd,
             const std::string& locale) {
    TempDir io;
    const std::string errPath = io.file("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        dup2(none, 1);
        if (chdir(cwd.c_str()) != 0) {
            _exit(99);
        }
        setenv("LC_ALL", locale.c_str(), 1);
        unsetenv("COLUMNS");
        std::vector<char*> argv{const_cast<char*>(kZelk.c_str()), const_cast<char*>("-q")};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(kZelk.c_str(), argv.data());
        _exit(98);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFileBytes(errPath)};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string Stem(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

// Names the Windows file API refuses and every POSIX system takes: punctuation, brackets, a
// quote, bytes above ASCII in UTF-8, and the separators of Windows paths.
const std::vector<std::string> kNames = {
    "x=0.5.ps",          "run#1.ps",    "Fe2O3[100K].ps",
    "run@300K.ps",       "sample,2.ps", "o'brien.ps",
    "T~300.ps",          "a&b.ps",      "Probe_\xC3\xA9_\xC3\xBC.ps",
    "Probe_\xCE\xB1.ps", "a\\b.ps",     "c:d.ps",
};
// The locales a user may run under; one whose letters are Latin-1 bytes among them.
const std::vector<std::string> kLocales = {"C", "C.UTF-8", "de_DE.ISO-8859-1"};

// Where a batch's outputs go: the options that say so, and the directory of the tables and the
// log for sources in `sources` (the current directory of the run).
struct Layout {
    const char* name;
    std::vector<std::string> (*options)(const std::string& outputs);
    bool besideSources;
};
const Layout kLayouts[] = {
    {"beside each source", [](const std::string&) { return std::vector<std::string>{}; }, true},
    {"in an output directory",
     [](const std::string& outputs) {
         return std::vector<std::string>{"-o", outputs};
     },
     false},
};

// Stands for the log's directory in the plain name's log.
const std::string kDirectory = "\x01";

class NamesTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        root = fs::canonical(tmp.path()).string() + "/";
        plot = ReadFileBytes(std::string(ZELK_SOURCE_DIR) + "/examples/quartz.ps");
        ASSERT_FALSE(plot.empty());
        // The same plot under a plain name, converted once: its table, and its log with the
        // directory and the name as placeholders.
        const std::string plain = Sources("plain");
        WriteFileBytes(plain + "plain.ps", plot);
        ASSERT_EQ(Run({"plain.ps"}, "plain", "C").status, 0);
        table = ReadFileBytes(Outputs("plain") + "plain.txt");
        ASSERT_FALSE(table.empty());
        std::string log = ReadFileBytes(Outputs("plain") + "log.txt");
        log = Replaced(log, "DIRECTORY: " + plain, "DIRECTORY: " + kDirectory);
        blockText = log.substr(log.find("\r\n\r\n") + 4);
        blockText =
            blockText.substr(0, blockText.find("\r\n==================================\r\n"));
        headText = log.substr(0, log.find("\r\n\r\n") + 4);
        tailText = log.substr(log.find("\r\n==================================\r\n"));
    }

    // The directory of the sources of run `run`, and of its outputs, each ending in "/".
    std::string Sources(const std::string& run) {
        fs::create_directories(root + run + "/in");
        return root + run + "/in/";
    }
    std::string Outputs(const std::string& run) {
        const std::string dir =
            GetParam().besideSources ? root + run + "/in/" : root + run + "/out/";
        fs::create_directories(dir);
        return dir;
    }
    Outcome Run(std::vector<std::string> files, const std::string& run, const std::string& locale) {
        std::vector<std::string> args = GetParam().options(Outputs(run));
        args.push_back("--");
        args.insert(args.end(), files.begin(), files.end());
        return Zelk(args, Sources(run), locale);
    }

    // The log of a batch of these names, converted, each as the plain name's block.
    std::string LogOf(const std::vector<std::string>& names, const std::string& directory) {
        std::string log = Replaced(headText, kDirectory, directory);
        for (const std::string& name : names) {
            log += Replaced(Replaced(blockText, "INPUT : plain.ps", "INPUT : " + name),
                            "OUTPUT: plain.txt", "OUTPUT: " + Stem(name) + ".txt");
        }
        const std::string count = std::to_string(names.size());
        return log + Replaced(tailText, "1 out of 1", count + " out of " + count);
    }

    TempDir tmp;
    std::string root;
    std::string plot;
    std::string table;
    std::string headText, blockText, tailText;
};

TEST_P(NamesTest, EachNameConvertsAloneUnderEveryLocaleWithItsBytesInTheLog) {
    int run = 0;
    for (const std::string& locale : kLocales) {
        for (const std::string& name : kNames) {
            SCOPED_TRACE(name + " under " + locale);
            const std::string id = "alone" + std::to_string(run++);
            WriteFileBytes(Sources(id) + name, plot);
            const Outcome o = Run({name}, id, locale);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.err, "");
            EXPECT_EQ(ReadFileBytes(Outputs(id) + Stem(name) + ".txt"), table);
            EXPECT_EQ(ReadFileBytes(Outputs(id) + "log.txt"), LogOf({name}, Sources(id)));
        }
    }
}

TEST_P(NamesTest, AllNamesConvertInOneBatchInTheirOrder) {
    for (const std::string& locale : kLocales) {
        SCOPED_TRACE(locale);
        const std::string id = "batch-" + locale;
        for (const std::string& name : kNames) {
            WriteFileBytes(Sources(id) + name, plot);
        }
        const Outcome o = Run(kNames, id, locale);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        for (const std::string& name : kNames) {
            EXPECT_EQ(ReadFileBytes(Outputs(id) + Stem(name) + ".txt"), table) << name;
        }
        EXPECT_EQ(ReadFileBytes(Outputs(id) + "log.txt"), LogOf(kNames, Sources(id)));
    }
}

// The 260 characters of a Windows path buffer are no limit here: a path converts up to the
// system's own limit, and one past it fails with the system's words.
TEST_P(NamesTest, AnAbsolutePathPastTwoHundredAndSixtyCharactersConverts) {
    const std::string id = "deep";
    std::string deep = Sources(id);
    while (deep.size() < 1000) {
        deep += std::string(120, 'd') + "/";
    }
    fs::create_directories(deep);
    const std::string source = deep + "run@300K.ps";
    WriteFileBytes(source, plot);
    const Outcome o = Run({source}, id, "C");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    const std::string outputs = GetParam().besideSources ? deep : Outputs(id);
    EXPECT_EQ(ReadFileBytes(outputs + "run@300K.txt"), table);
    EXPECT_EQ(ReadFileBytes(outputs + "log.txt"), LogOf({"run@300K.ps"}, deep));

    const std::string tooLong = root + std::string(5000, 'p') + ".ps";  // its log goes in root
    const Outcome refused = Zelk({tooLong}, root, "C");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "zelk: " + tooLong + ": File name too long\n");
}

// A pattern the shell found nothing for reaches the program as typed, and is a file like any
// other: a missing one.
TEST_P(NamesTest, APatternThatMatchedNothingIsAMissingFile) {
    const std::string id = "nomatch";
    const Outcome o = Run({"nomatch*.ps"}, id, "C");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "zelk: nomatch*.ps: No such file or directory\n");
    const std::string log = ReadFileBytes(Outputs(id) + "log.txt");
    EXPECT_NE(log.find("\r\nINPUT : nomatch*.ps\r\n\r\n\r\n=================================="),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Layouts, NamesTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
