#include "support/held_file.h"

HeldFile::HeldFile(HeldFile&& other) noexcept : file(other.file) {
    other.file = ReplacingFile{};
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        Discard();
        file = other.file;
        other.file = ReplacingFile{};
    }
    return *this;
}

void HeldFile::Adopt(ReplacingFile& replacing) {
    Discard();
    file = replacing;
    replacing = ReplacingFile{};
}

int HeldFile::Commit() {
    return Holds() ? my_CommitReplace(file) : 0;
}

void HeldFile::Discard() {
    if (Holds()) {
        my_DiscardReplace(file);
    }
}
