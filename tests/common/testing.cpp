#include "common/testing.h"

#include <algorithm>  // sort
#include <cstdlib>    // getenv, mkdtemp, setenv, unsetenv
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelk-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    root = name.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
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
    std::sort(names.begin(), names.end());
    return names;
}

TmpDirSetting::TmpDirSetting(const std::string& value) {
    const char* old = std::getenv("TMPDIR");
    hadOld = old != nullptr;
    if (hadOld) {
        oldValue = old;
    }
    setenv("TMPDIR", value.c_str(), 1);
}

TmpDirSetting::~TmpDirSetting() {
    if (hadOld) {
        setenv("TMPDIR", oldValue.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

std::string AsPage(const std::string& plot, int number) {
    const std::size_t page = plot.find("\n%%Page:");
    const std::size_t body = page == std::string::npos ? 0 : plot.find('\n', page + 1) + 1;
    const std::string n = std::to_string(number);
    return "%%Page: " + n + " " + n + "\n" + plot.substr(body);
}

std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            files.emplace_back(entry.path().filename().string(),
                               ReadFileBytes(entry.path().string()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}
