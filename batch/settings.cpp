// The settings file: "key=value" text lines, versioned, read tolerantly and replaced whole.
#include "batch/settings.h"

#include <cstdio>  // FILE, fopen, fread, fwrite, fclose

#include "batch/last_directory.h"  // PathBesideExecutable
#include "support/files.h"         // my_BeginReplace, my_CommitReplace, my_DiscardReplace
#include "support/text.h"          // LowerAscii

namespace {

// The one version of the file's text this program writes and reads.
constexpr int kSettingsVersion = 1;

// The keys of the file and, for an output, its bit; written in this order after the version.
constexpr char kVersionKey[] = "version";
constexpr char kLayoutKey[] = "format";
struct OutputKey {
    const char* key;
    int32_t bit;
};
constexpr OutputKey kOutputKeys[] = {
    {"csv", FORMAT_CSV}, {"svg", FORMAT_SVG}, {"json", FORMAT_JSON}, {"cif", FORMAT_CIF}};

// The layouts' words, as the terminal program's --format takes them.
constexpr char kSharedXWord[] = "xyyy";
constexpr char kPairedXWord[] = "xyxy";

// A file this long holds far more than the settings: it is not one the program wrote.
constexpr std::size_t kMostSettingsBytes = 4096;

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        c = LowerAscii(c);
    }
    return text;
}

// One "key=value" line of the text, the key and the value trimmed and in lower case.
struct Entry {
    std::string key;
    std::string value;
};

// The lines of the text that hold a "=", in their order.
template <typename Visit>
void ForEachEntry(const std::string& text, Visit visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            visit(Entry{Lowered(Trimmed(line.substr(0, equals))),
                        Lowered(Trimmed(line.substr(equals + 1)))});
        }
        start = end + 1;
    }
}

// Takes one entry into the settings when its key is known and its value understood.
void TakeEntry(const Entry& entry, KeptSettings& settings) {
    if (entry.key == kLayoutKey) {
        if (entry.value == kSharedXWord) {
            settings.layout = FORMAT_XYYY;
        } else if (entry.value == kPairedXWord) {
            settings.layout = FORMAT_XYXY;
        }
        return;
    }
    for (const OutputKey& output : kOutputKeys) {
        if (entry.key == output.key) {
            if (entry.value == "1") {
                settings.outputs |= output.bit;
            } else if (entry.value == "0") {
                settings.outputs &= ~output.bit;
            }
            return;
        }
    }
}

}  // namespace

std::string SettingsText(const KeptSettings& settings) {
    std::string text = std::string(kVersionKey) + "=" + std::to_string(kSettingsVersion) + "\r\n";
    text += std::string(kLayoutKey) + "=" +
            (LayoutOf(settings.layout) == FORMAT_XYXY ? kPairedXWord : kSharedXWord) + "\r\n";
    for (const OutputKey& output : kOutputKeys) {
        text += std::string(output.key) + "=" + ((settings.outputs & output.bit) != 0 ? "1" : "0") +
                "\r\n";
    }
    return text;
}

KeptSettings SettingsFromText(const std::string& text) {
    bool ours = false;
    ForEachEntry(text, [&](const Entry& entry) {
        if (entry.key == kVersionKey) {
            ours = entry.value == std::to_string(kSettingsVersion);
        }
    });
    KeptSettings settings;
    if (ours) {
        ForEachEntry(text, [&](const Entry& entry) { TakeEntry(entry, settings); });
    }
    return settings;
}

KeptSettings LoadSettings(const char* name) {
    std::string path;
    if (PathBesideExecutable(name, path) == 0) {
        return KeptSettings();
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return KeptSettings();
    }
    std::string text(kMostSettingsBytes + 1, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || got > kMostSettingsBytes) {
        return KeptSettings();
    }
    text.resize(got);
    return SettingsFromText(text);
}

int SaveSettings(const char* name, const KeptSettings& settings) {
    std::string path;
    if (PathBesideExecutable(name, path) == 0) {
        return 0;
    }
    ReplacingFile file;
    if (my_BeginReplace(path.c_str(), file) == 0) {
        return 0;
    }
    const std::string text = SettingsText(settings);
    const bool written = std::fwrite(text.data(), 1, text.size(), file.stream) == text.size();
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (!written || !closed) {
        my_DiscardReplace(file);
        return 0;
    }
    return my_CommitReplace(file);
}
