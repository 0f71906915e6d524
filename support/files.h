// The file and thread services the core takes from the platform.
#pragma once

#include <cstdint>  // intptr_t
#include <cstdio>   // FILE
#include <string>
#include <vector>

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

// A file itself, whatever name leads to it: two names of one file (a symbolic link, a hard
// link) have one identity. The device and inode on POSIX; the volume serial number and the file
// index on Windows.
struct FileIdentity {
    uint64_t volume;
    uint64_t index;
};
// 1 with the identity of the file the path leads to, through any links; 0 when it leads to none.
int my_FileIdentity(const char* path, FileIdentity& identity);

// The files a batch reads, which nothing it writes may replace, by the files themselves: the
// identities of the files the paths lead to now (a path that leads to none adds nothing).
// Replaces the files noted before; an empty list lets them all go. Set before the batch's jobs
// start and cleared after they end, so that they only read it.
void my_ProtectSources(const std::vector<std::string>& paths);
// The index in the list given to my_ProtectSources of the first path whose file `path` leads to
// now, or -1 when it leads to none of them. Every output of a batch is checked by it before
// anything is opened for writing: my_BeginReplace and my_OpenLog refuse such a path.
int my_ProtectedSourceAt(const char* path);

// Opens the batch log for writing, emptied, in such a way that no link under its name leads
// a write anywhere else: a symbolic link there, or a file with other names too (a hard link),
// is replaced by a new file of the log's own (made beside it and renamed over it, and locked
// against other batches as the terminal program locks a log). 1 opened; 0 not opened (errno
// says why); -1 the path leads to a protected source, which is left as it was.
int my_OpenLog(const char* path, std::FILE*& log);

// The advisory lock that keeps two batches from writing one log, held until the process
// ends. The file is opened for reading only (and made, empty, when missing), so that a source
// of that name is never harmed; a symbolic link under the name is never followed to make a
// file, only to lock the file it leads to until my_OpenLog replaces the link.
enum LogLock {
    LOG_LOCKED,     // the lock is held
    LOG_IN_USE,     // another process holds it
    LOG_UNLOCKABLE  // the path cannot be opened (a directory, no right to make it): no lock
};
LogLock my_LockLog(const char* path);

// A file written under a temporary name in the directory of its final name and put in place
// whole, so that no ending, not even a power cut, leaves a partial file under the final name.
struct ReplacingFile {
    std::FILE* stream = nullptr;  // the temporary file, open for writing in binary mode
    char* tempPath = nullptr;     // new[]'d; where the bytes can be read before they are in place
    char* finalPath = nullptr;    // new[]'d
    intptr_t hold = -1;           // the hold on the final name against other writers; -1 for none
    // Where the system makes files without a name (Linux), the temporary file has none until
    // it is put in place, so that no ending and no refusal of the directory can leave it
    // behind: this descriptor keeps it, and tempPath reads it. -1 for a named temporary file.
    intptr_t unnamed = -1;
};
// Holds the final name as my_OpenExclusive does, without emptying it, and creates the
// temporary file in one step (a name nobody else can take in between). 0, with nothing held or
// made, when another open holds the final name, the final name is not a file that may be
// written, it leads to a protected source (errno EEXIST), or no temporary file can be made;
// errno is EWOULDBLOCK when another open holds it. A symbolic link under the final name is
// neither followed nor held: the rename replaces the link itself.
int my_BeginReplace(const char* path, ReplacingFile& file);
// For a stream already closed by the caller: renames the temporary file over the final name
// (replacing it) and lets the final name go; 1 when it is in place. A file that cannot be put
// in place is deleted. Given `replaced`, the hold on the file the rename replaced is handed
// there instead of let go (-1 for none), for my_ReleaseReplaced: letting go of a replaced
// file's last hold frees its blocks, which may wait for the disk (an online discard), so that
// a caller who puts files in place one at a time in a given order lets go of them after.
int my_CommitReplace(ReplacingFile& file, intptr_t* replaced = nullptr);
void my_ReleaseReplaced(intptr_t replaced);
// Deletes the temporary file (its stream closed by the caller) and lets the final name go.
void my_DiscardReplace(ReplacingFile& file);
// The system's words for why this thread's last my_BeginReplace or my_CommitReplace failed
// ("Permission denied"), without a line end: the C library's words for errno on POSIX, the
// system's own message text on Windows.
std::string my_ReplaceFailureText();
