// The programs' own test points: nothing happens at any of them. This file holds nothing else,
// so that a test build's own my_TestPoint takes its place at link time.
#include "support/test_points.h"

int my_TestPoint(TestPoint, const char*) {
    return 0;
}
