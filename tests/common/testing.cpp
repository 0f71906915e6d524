/*
 * Gives tests a directory and a TMPDIR value that last as long as an object does, and reads,
 * writes and compares whole files. A TempDir looks at TMPDIR when it is made, so one made during
 * the life of a TmpDirSetting goes under that setting's value. The comparison walks two lists in
 * step and needs both sorted by name, which is how the directory reader returns its list.
 */
#include "common/testing.h"

#include <algorithm>  // sort
#include <cstdlib>    // getenv, mkdtemp, setenv, unsetenv
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset; both lead to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelk-test-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a buffer of its own that can be
    // changed and ends in a null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    root = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing, which a
    // destructor must not do.
    std::filesystem::remove_all(root, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::vector<std::string> NamesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory entries come in no fixed order; sorting lets a test compare the names with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TmpDirSetting::TmpDirSetting(const std::string& value) {
    const char* old = std::getenv("TMPDIR");
    hadOld = old != nullptr;
    if (hadOld) {
        // The value is copied because the setenv below may overwrite or release what getenv
        // pointed to.
        oldValue = old;
    }
    setenv("TMPDIR", value.c_str(), 1);
}

TmpDirSetting::~TmpDirSetting() {
    // A variable that was unset is removed again, not left as an empty value, since programs can
    // tell the two apart.
    if (hadOld) {
        setenv("TMPDIR", oldValue.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

std::string AsPage(const std::string& plot, int number) {
    const std::size_t page = plot.find("\n%%Page:");
    // The body begins after the first page line that follows a line end; with no such line it is
    // the whole text. For number 3, "%!PS\n%%Page: 1 1\nabc\n" becomes "%%Page: 3 3\nabc\n".
    const std::size_t body = page == std::string::npos ? 0 : plot.find('\n', page + 1) + 1;
    const std::string n = std::to_string(number);
    return "%%Page: " + n + " " + n + "\n" + plot.substr(body);
}

NamedFiles FilesIn(const std::string& directory) {
    NamedFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        // Subdirectories are passed over and not entered.
        if (entry.is_regular_file()) {
            files.emplace_back(entry.path().filename().string(),
                               ReadFileBytes(entry.path().string()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// The first line at which two texts differ, numbered from 1, with both versions of it.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::size_t line = 1, start = 0;
    for (std::size_t i = 0; i < actual.size() && i < expected.size() && actual[i] == expected[i];
         ++i) {
        if (actual[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    auto lineOf = [start](const std::string& text) {
        // When one text ends where the other goes on with a new line, `start` equals its size and
        // it is shown as the end. A last line without a line end makes `end` npos, and substr then
        // takes the rest.
        const std::size_t end = text.find('\n', start);
        return start >= text.size() ? std::string("(the end)")
                                    : "\"" + text.substr(start, end - start).substr(0, 200) + "\"";
    };
    return "line " + std::to_string(line) + ": " + lineOf(actual) + ", expected " +
           lineOf(expected) + " (" + std::to_string(actual.size()) + " bytes against " +
           std::to_string(expected.size()) + ")";
}

}  // namespace

::testing::AssertionResult SameFiles(const NamedFiles& actual, const NamedFiles& expected) {
    std::string differences;
    std::size_t a = 0, e = 0;
    while (a < actual.size() || e < expected.size()) {
        // The smaller name of the two heads cannot appear further on in the other sorted list, so
        // it is reported and only its side moves on. With a, c actual and b, c expected, a is not
        // expected, b is missing, and the two c are compared by content.
        if (e == expected.size() || (a < actual.size() && actual[a].first < expected[e].first)) {
            differences += "\n  " + actual[a++].first + ": not expected";
        } else if (a == actual.size() || expected[e].first < actual[a].first) {
            differences += "\n  " + expected[e++].first + ": missing";
        } else {
            if (actual[a].second != expected[e].second) {
                differences += "\n  " + actual[a].first + ": " +
                               FirstDifference(actual[a].second, expected[e].second);
            }
            ++a;
            ++e;
        }
    }
    if (differences.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the files differ:" << differences;
}
