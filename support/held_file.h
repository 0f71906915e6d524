// A file written whole under a temporary name beside its final name, held there until its
// owner puts it in place or lets it go.
#pragma once

#include <cstdint>  // intptr_t

#include "support/files.h"  // ReplacingFile

class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile() { Discard(); }
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Takes over a replacement whose stream the caller has closed; `file` is left empty.
    void Adopt(ReplacingFile& file);
    bool Holds() const { return file.tempPath != nullptr; }
    // Where the bytes wait, for a reader that needs them before they are in place.
    const char* TempPath() const { return file.tempPath; }
    // Renames the file over its final name; 1 when it is in place. Holds nothing after. Given
    // `replaced`, the file it replaced is handed there, as my_CommitReplace does.
    int Commit(intptr_t* replaced = nullptr);
    // Deletes the temporary file; holds nothing after.
    void Discard();

private:
    ReplacingFile file = {nullptr, nullptr, nullptr, -1};
};
