// Small helpers on file paths. Destination buffers hold at least kPathBytes bytes.
#pragma once

#include <cstddef>  // size_t
#include <string>

// The size of a path buffer on the platform the program and its files come from (MAX_PATH):
// a path of at most kPathBytes - 1 characters and its terminator. The one path limit.
constexpr std::size_t kPathBytes = 260;

// Where the drive and directory end and the last component begins: just after the last "\" or
// "/", or after a drive ("C:") when there is no separator, else 0.
std::size_t DirectoryEnd(const char* path);

int GetExeDirectory(char* destination);
void GetPathDirectory(char* destination, const char* path);
char* GetCurrentDir();  // new[]'d text owned by the caller (delete[]), or null
const char* GetFileNamePart(const char* path);
int ChangeExtension(char* path, const char* extension);  // 0 on success, 1 on failure

// Makes the directory the process's current one; 1 on success.
int SetCurrentDir(const char* directory);

// GetFileNamePart under a stated rule: with slashSeparates 1 a "/" separates components, as
// "\" and ":" do (POSIX); with 0 a "/" in the file name refuses the path (Windows).
// GetFileNamePart applies the rule of the platform it runs on.
const char* GetFileNamePartWith(const char* path, int slashSeparates);
extern const int kSlashSeparates;

// Whether two path texts name one file by the platform's rule: byte for byte on POSIX, up to
// ASCII case on Windows, whose file names ignore case. Only the texts are compared: two
// spellings of one directory ("a/./b", a link) are not seen as one.
bool SamePath(const char* a, const char* b);
// SamePath under a stated rule: with ignoreCase an ASCII letter matches its other case
// (Windows), without it every byte must be equal (POSIX).
bool SamePathWith(const char* a, const char* b, bool ignoreCase);
// A text two paths share exactly when SamePath holds for them, for looking paths up: the path
// itself on POSIX, its ASCII letters in lower case on Windows.
std::string PathKey(const char* path);
std::string PathKeyWith(const char* path, bool ignoreCase);
