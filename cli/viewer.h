// The text viewer of a build without windows: a whole text file written to a stream.
#pragma once

#include <cstdio>  // FILE

#include "batch/viewer_text.h"  // ViewerOpenErrorText

// Writes the file's bytes as stored (line ends included) up to its first zero byte, or
// ViewerOpenErrorText and a line end when it cannot be opened. A file that cannot be read
// whole ends the process with the viewer's "Program Termination" box.
void PrintTextFile(const char* path, std::FILE* out);
