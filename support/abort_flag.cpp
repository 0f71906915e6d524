/*
 * Defines the single abort flag the whole process shares.
 */
#include "support/abort_flag.h"

// Constant-initialised, so even other files' static constructors can read it.
std::atomic<int> AbortFlag{0};
