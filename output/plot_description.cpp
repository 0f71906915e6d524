// The description of a converted plot.
#include "output/plot_description.h"

bool IsProfileKind(const std::string& kind) {
    // The size is tested first because `kind.size() - n` would wrap round for a kind shorter than
    // the ending.
    for (const char* ending : {"Profile", "Profiles"}) {
        const std::size_t n = std::char_traits<char>::length(ending);
        if (kind.size() >= n && kind.compare(kind.size() - n, n, ending) == 0) {
            return true;
        }
    }
    return false;
}
