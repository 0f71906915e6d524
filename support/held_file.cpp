/*
 * Passes a pending replacement between owners by copying its struct and emptying the source, so
 * that two never delete or commit it.
 */
#include "support/held_file.h"

HeldFile::HeldFile(HeldFile&& other) noexcept : file(other.file) {
    other.file = ReplacingFile{};
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    // A self-move would otherwise delete the file it should keep.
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

int HeldFile::Commit(intptr_t* replaced) {
    if (!Holds()) {
        if (replaced != nullptr) {
            *replaced = -1;
        }
        return 0;
    }
    return my_CommitReplace(file, replaced);
}

void HeldFile::Discard() {
    // After a move the source has no temporary path, so its destructor deletes nothing.
    if (Holds()) {
        my_DiscardReplace(file);
    }
}
