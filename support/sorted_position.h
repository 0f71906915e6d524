// The place of a key among values held in ascending order, found by halving.
#pragma once

#include <cstdint>  // int32_t

// Searches valueAt(0) .. valueAt(count - 1), held in ascending order, for `key`: returns the
// index of a value equal to it (found 1), or else the index at which it would be inserted
// (found 0). Each value is compared through its difference from the key.
template <typename ValueAt>
int32_t SortedPosition(int32_t count, double key, ValueAt valueAt, int& found) {
    found = 0;
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const double d = key - valueAt(mid);
        if (d == 0.0) {
            found = 1;
            return mid;
        }
        if (d < 0.0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}
