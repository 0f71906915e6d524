#include "support/held_file.h"

HeldFile::HeldFile(HeldFile&& other) noexcept : file(other.file) {
    other.file = ReplacingFile{nullptr, nullptr, nullptr, -1};
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        Discard();
        file = other.file;
        other.file = ReplacingFile{nullptr, nullptr, nullptr, -1};
    }
    return *this;
}

void HeldFile::Adopt(ReplacingFile& replacing) {
    Discard();
    file = replacing;
    replacing = ReplacingFile{nullptr, nullptr, nullptr, -1};
}

int HeldFile::Commit() {
    return Holds() ? my_CommitReplace(file) : 0;
}

void HeldFile::Discard() {
    if (Holds()) {
        my_DiscardReplace(file);
    }
}
