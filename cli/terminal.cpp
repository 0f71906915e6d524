// The terminal's width where the terminal cannot tell it.
#include <cstdlib>  // getenv, strtol

#include "cli/terminal.h"

namespace {

constexpr int kDefaultColumns = 80;
constexpr long kWidestColumns = 100000;  // past this COLUMNS is taken for garbage

}  // namespace

int FallbackColumns() {
    const char* columns = std::getenv("COLUMNS");
    if (columns != nullptr) {
        char* end = nullptr;
        const long value = std::strtol(columns, &end, 10);
        if (end != columns && *end == '\0' && value > 0 && value < kWidestColumns) {
            return static_cast<int>(value);
        }
    }
    return kDefaultColumns;
}
