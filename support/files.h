// The file and thread services the core takes from the platform.
#pragma once

#include <cstdio>  // FILE

// Makes and creates a new, empty temporary file whose name begins with "xy", in one step so
// that no other program can take the name in between. Returns its path (new[]'d, released
// with delete[]), or null when no file could be made.
char* my_MakeTempFile();

// 1 when the file is gone; callers ignore a failure.
int my_DeleteFile(const char* path);

// Starts routine(argument) on a new detached thread at once; 0 when no thread could be made.
int my_StartThread(int (*routine)(void*), void* argument);

// Opens the file for writing in binary mode, created or emptied, only when no other open of it
// holds it; the hold lasts until the stream is closed. Null when the file cannot be opened or
// another open holds it, which leaves its contents untouched.
std::FILE* my_OpenExclusive(const char* path);
