/*
 * Gives the flag that AbortRequested loads its one definition.
 */
#include "support/abort_flag.h"

// Constant-initialized, so even other files' static constructors read false, not garbage.
std::atomic<bool> AbortFlag{false};
