// FileSet and the parsing of an open-file dialog's result list.
#include "batch/file_set.h"

#include <cstring>  // strlen, memcpy

#include "support/heap.h"  // my_GrowForOne, my_free

namespace {

constexpr int32_t kGrowthSlots = 5;  // the item array grows by this many slots at a time

char* NewText(std::size_t length) {
    char* text = new char[length + 1];
    text[length] = '\0';
    return text;
}

}  // namespace

FileSet::FileSet(int32_t outputFormat)
    : outputFormat(outputFormat), cursor(0), count(0), items(nullptr) {}

FileSet::~FileSet() {
    for (int32_t i = 0; i < count; ++i) {
        delete[] items[i];
    }
    my_free(items);
}

int FileSet::ResetCursor() {
    cursor = 0;
    return count;
}

const char* FileSet::NextPath() {
    if (cursor >= count) {
        return nullptr;
    }
    return items[cursor++];
}

int FileSet::AddCopy(const char* path) {
    const std::size_t length = std::strlen(path);
    char* copy = NewText(length);
    std::memcpy(copy, path, length);
    return Append(copy);
}

int FileSet::AddJoined(const char* directory, const char* name) {
    // No look at the directory's last character: a root directory already ends with a
    // backslash and then gives two in a row, which the platform accepts.
    const std::size_t directoryLength = std::strlen(directory);
    const std::size_t nameLength = std::strlen(name);
    char* joined = NewText(directoryLength + 1 + nameLength);
    std::memcpy(joined, directory, directoryLength);
    joined[directoryLength] = '\\';
    std::memcpy(joined + directoryLength + 1, name, nameLength);
    return Append(joined);
}

int FileSet::AddOwned(char* buffer) {
    return Append(buffer);
}

int FileSet::Append(char* path) {
    my_GrowForOne(items, count, kGrowthSlots);
    items[count++] = path;
    return 1;
}

FileSet* FileSetFromSelection(const char* list, int32_t outputFormat) {
    FileSet* set = new FileSet(outputFormat);
    const char* first = list;
    if (*first == '\0') {
        return set;  // an empty list: nothing chosen
    }
    const char* next = first + std::strlen(first) + 1;
    if (*next == '\0') {
        // A single choice comes as its full path alone.
        set->AddCopy(first);
        return set;
    }
    for (const char* name = next; *name != '\0'; name += std::strlen(name) + 1) {
        set->AddJoined(first, name);
    }
    return set;
}
