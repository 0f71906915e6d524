// The test points of the fatal errors' test builds (zelk_fatal, and zelkc_fatal.exe under
// Wine): once a conversion's passes are about to begin, ZELK_TEST_HEAP_FAILURE ("null" or
// "raise") makes every request of the private heap fail that way, as an exhausted heap may.
#include <cstdlib>  // getenv
#include <cstring>  // strcmp

#include "support/heap_testing.h"
#include "support/test_points.h"

int my_TestPoint(TestPoint point, const char*) {
    const char* failure = std::getenv("ZELK_TEST_HEAP_FAILURE");
    if (point != TEST_POINT_PASSES || failure == nullptr) {
        return 0;
    }
    if (std::strcmp(failure, "null") == 0) {
        SetHeapFailure(HEAP_FAILURE_NULL);
    } else if (std::strcmp(failure, "raise") == 0) {
        SetHeapFailure(HEAP_FAILURE_RAISE);
    }
    return 0;
}
