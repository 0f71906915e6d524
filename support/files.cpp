// The batch's protected sources: the files no output may replace, on any platform.
#include <algorithm>  // sort, lower_bound

#include "support/files.h"

namespace {

// A protected file and the index of the first path that led to it, sorted by the identity.
struct Protected {
    FileIdentity file;
    int index;
};

bool Before(const FileIdentity& a, const FileIdentity& b) {
    return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

// Written by the batch before its jobs start and after they end; read by the jobs between.
std::vector<Protected> protectedFiles;

}  // namespace

void my_ProtectSources(const std::vector<std::string>& paths) {
    std::vector<Protected> files;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileIdentity file;
        if (my_FileIdentity(paths[i].c_str(), file)) {
            files.push_back({file, static_cast<int>(i)});
        }
    }
    // Equal identities keep their paths' order, so the first path of a file is found.
    std::stable_sort(files.begin(), files.end(),
                     [](const Protected& a, const Protected& b) { return Before(a.file, b.file); });
    protectedFiles.swap(files);
}

int my_ProtectedSourceAt(const char* path) {
    FileIdentity file;
    if (protectedFiles.empty() || !my_FileIdentity(path, file)) {
        return -1;
    }
    const auto found = std::lower_bound(
        protectedFiles.begin(), protectedFiles.end(), file,
        [](const Protected& p, const FileIdentity& f) { return Before(p.file, f); });
    if (found == protectedFiles.end() || Before(file, found->file)) {
        return -1;
    }
    return found->index;
}
