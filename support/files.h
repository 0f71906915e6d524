// The file and thread services the core takes from the platform.
#pragma once

#include <cstdint>  // intptr_t
#include <cstdio>   // FILE
#include <string>

// Makes and creates a new, empty temporary file whose name begins with "xy", in one step so
// that no other program can take the name in between. Returns its path (new[]'d, released
// with delete[]), or null when no file could be made.
char* my_MakeTempFile();

// 1 when the file is gone; callers ignore a failure.
int my_DeleteFile(const char* path);

// Starts routine(argument) on a new detached thread at once; 0 when no thread could be made.
int my_StartThread(int (*routine)(void*), void* argument);
// Starts routine(argument) on a new thread that my_JoinThread is to wait for; its handle, or 0
// when no thread could be made.
intptr_t my_StartJoinableThread(int (*routine)(void*), void* argument);
// Returns once the thread of the handle has ended, and lets the handle go.
void my_JoinThread(intptr_t thread);

// Opens the file for writing in binary mode, created or emptied, only when no other open of it
// holds it; the hold lasts until the stream is closed. Null when the file cannot be opened or
// another open holds it, which leaves its contents untouched.
std::FILE* my_OpenExclusive(const char* path);

// What a path is as a source, found without reading it: a FIFO, a device or a directory is
// never opened, so that nothing can block the batch in an open.
enum SourceCheck {
    SOURCE_READABLE,    // a regular file this program may open for reading
    SOURCE_UNREADABLE,  // missing, not a regular file, or not to be opened: see the reason
    SOURCE_TOO_LARGE,   // longer than a 32-bit offset can address (2^31 - 1 bytes)
};
// The reason, when not readable, is the system's words ("No such file or directory", "Is a
// directory", "Permission denied"), or "Is not a regular file".
SourceCheck my_CheckSource(const char* path, std::string& reason);

// A file written under a temporary name in the directory of its final name and put in place
// whole, so that no ending, not even a power cut, leaves a partial file under the final name.
struct ReplacingFile {
    std::FILE* stream;  // the temporary file, open for writing in binary mode
    char* tempPath;     // new[]'d
    char* finalPath;    // new[]'d
    intptr_t hold;      // the hold on the final name against other writers; -1 for none
};
// Holds the final name as my_OpenExclusive does, without emptying it, and creates the
// temporary file in one step (a name nobody else can take in between). 0, with nothing held or
// made, when another open holds the final name, the final name is not a file that may be
// written, or no temporary file can be made; errno is EWOULDBLOCK when another open holds it.
int my_BeginReplace(const char* path, ReplacingFile& file);
// For a stream already closed by the caller: renames the temporary file over the final name
// (replacing it) and lets the final name go; 1 when it is in place. A file that cannot be put
// in place is deleted.
int my_CommitReplace(ReplacingFile& file);
// Deletes the temporary file (its stream closed by the caller) and lets the final name go.
void my_DiscardReplace(ReplacingFile& file);
