// Wildcards in the terminal program's file arguments, expanded by the program itself where the
// console does not (Windows): the matching rule and the walk over the command line, apart from
// the directory listing, which the platform supplies.
#pragma once

#include <string>
#include <vector>

// Whether the last component of `argument` (after the last '/', '\' or drive colon) holds a
// '*' or a '?'.
bool HasWildcards(const std::string& argument);

// Whether `name` matches `pattern`, letters compared without case: '*' stands for any run of
// characters (none included), '?' for exactly one, and a pattern that ends in ".*" also matches
// a name without that dot, so "*.*" matches every name, as it does on Windows.
bool MatchesWildcards(const std::string& pattern, const std::string& name);

// One name of a directory's listing.
struct DirectoryEntry {
    std::string name;
    bool directory;
};

// The listing of `directory`, a directory part as the user gave it: empty for the current
// directory, else ending in a separator or a drive colon. Empty when it cannot be read.
using ListDirectory = std::vector<DirectoryEntry> (*)(const std::string& directory);

// The arguments (the program's name first) with each file operand that holds wildcards replaced
// by its directory part as given followed by the name of each file that matches, sorted without
// case (directories, "." and ".." never match); an operand that matches nothing stays as given.
// Options, the values of the options that take one (-f xyyy, --log FILE) and every argument
// after "--" are kept as they are.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments,
                                         ListDirectory list);

// Pointers to the arguments' texts, in the form of main's argv; valid while `arguments` lives
// unchanged.
std::vector<const char*> ArgumentPointers(const std::vector<std::string>& arguments);
