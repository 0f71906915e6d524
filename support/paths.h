// Small helpers on file paths, read by the rule of the platform's paths. Destination buffers
// hold at least kPathBytes bytes.
#pragma once

#include <cstddef>  // size_t
#include <string>

// The size of a path buffer on the platform the program and its files come from (MAX_PATH):
// a path of at most kPathBytes - 1 characters and its terminator. The limit of the fixed
// buffers of that platform's file formats (LAD.DAT) and of its programs' paths.
constexpr std::size_t kPathBytes = 260;

// How a platform's paths are read. The Windows programs take paths as the Windows file API
// they were written for does; the terminal program on POSIX takes every path the system takes.
struct PathRule {
    // "\" and a drive's ":" end a directory and a file name may not hold "/" (Windows); else
    // only "/" ends a directory and "\" and ":" are bytes of a name like any other (POSIX).
    bool windowsSeparators;
    // A file name may hold only kPlainNameCharacters (Windows); else any byte but "/".
    bool plainNamesOnly;
    // The most characters a source's path may hold; 0 for no limit but the system's own.
    std::size_t longestPath;
};
constexpr PathRule kWindowsPaths{true, true, kPathBytes};
constexpr PathRule kPosixPaths{false, false, 0};
// The rule of the platform the program runs on (support/paths_posix.cpp, paths_win32.cpp).
extern const PathRule kPlatformPaths;

// What a file name may hold under plainNamesOnly: ASCII letters and digits, and these.
inline constexpr char kPlainNameCharacters[] = " _.-+()";
// Why a path is refused by the rule, for the line that names its file: its name holds another
// character than these.
inline constexpr char kPlainNameReason[] =
    "a name may hold only ASCII letters, digits, spaces and _ . - + ( )";
// Why a path longer than the rule's longestPath is refused ("a path may hold at most 260
// characters").
std::string LongPathReason(const PathRule& rule = kPlatformPaths);

// Where the drive and directory end and the last component begins: just after the last
// separator of the rule ("/", and under Windows' rule also "\"), or after a drive ("C:") when
// Windows' rule sees no separator, else 0.
std::size_t DirectoryEnd(const char* path, const PathRule& rule = kPlatformPaths);

int GetExeDirectory(char* destination);
void GetPathDirectory(char* destination, const char* path, const PathRule& rule = kPlatformPaths);
char* GetCurrentDir();  // new[]'d text owned by the caller (delete[]), or null
// Where the file name begins in the path, or null when the rule refuses it (or there is none).
// Under Windows' rule "\" and ":" end a directory, a "/" or a character outside the plain
// ones in the name refuses it, and the path's first character is not examined; under POSIX's
// the name is what follows the last "/", whatever its bytes.
const char* GetFileNamePart(const char* path, const PathRule& rule = kPlatformPaths);
// 0 on success, 1 on failure.
int ChangeExtension(char* path, const char* extension, const PathRule& rule = kPlatformPaths);

// Makes the directory the process's current one; 1 on success.
int SetCurrentDir(const char* directory);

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
