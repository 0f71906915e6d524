// Helpers shared by the tests: a private temporary directory, whole-file reading, TMPDIR.
#pragma once

#include <gtest/gtest.h>  // AssertionResult

#include <string>
#include <utility>  // pair
#include <vector>

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    std::string file(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

std::string ReadFileBytes(const std::string& path);  // empty when the file cannot be read
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names of a directory's entries, sorted.
std::vector<std::string> NamesIn(const std::string& directory);
// Every regular file of a directory with its bytes, sorted by name.
using NamedFiles = std::vector<std::pair<std::string, std::string>>;
NamedFiles FilesIn(const std::string& directory);
// Whether two sets of files are the same, names and bytes; where not, the names only one set
// holds and, for each file of both that differs, its first line that differs: a few lines,
// not the files' megabytes.
::testing::AssertionResult SameFiles(const NamedFiles& actual, const NamedFiles& expected);

// The drawing of a one-page plot's bytes as page `number` of a printer file: a "%%Page:" line
// of that number, then what follows the plot's own "%%Page:" line (the whole plot without one).
std::string AsPage(const std::string& plot, int number);

// Sets TMPDIR (where the program makes its temporary files) for one scope and puts the old
// value back, or unsets it when it was not set.
class TmpDirSetting {
public:
    explicit TmpDirSetting(const std::string& value);
    ~TmpDirSetting();
    TmpDirSetting(const TmpDirSetting&) = delete;
    TmpDirSetting& operator=(const TmpDirSetting&) = delete;

private:
    bool hadOld;
    std::string oldValue;
};
