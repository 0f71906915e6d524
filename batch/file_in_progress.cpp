// FileInProgressText: the place of the file in its batch, then its name.
#include "batch/file_in_progress.h"

std::string FileInProgressText(int32_t unit, int32_t units, const char* name) {
    return std::to_string(unit) + " of " + std::to_string(units) + ": " +
           (name != nullptr ? name : "");
}
