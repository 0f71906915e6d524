// Internal consistency failures: never shown to the user, only written to standard error.
#include <cstdio>   // fputs, fflush, stderr
#include <cstdlib>  // _Exit

#include "support/messages.h"

void my_ConsistencyFailure(const char* message) {
    RunFatalCleanup();
    std::fputs(message, stderr);
    std::fflush(stderr);
    std::_Exit(1);
}
