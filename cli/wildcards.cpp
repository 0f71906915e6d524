// Expansion of wildcards in the terminal program's file arguments.
#include "cli/wildcards.h"

#include <algorithm>  // sort, lexicographical_compare

#include "cli/options.h"    // ValueOptionOf, ValueOptionNamed: the options that take a value
#include "support/paths.h"  // DirectoryEnd, kWindowsPaths
#include "support/text.h"   // LowerAscii

namespace {

// '*' and '?' alone, without the ".*" rule; letters match in either case in the ASCII range
// only, as the bytes above it belong to a code page this code does not know. A walk that goes
// back to the last '*' seen and lets it take one more character whenever the rest fails.
bool MatchesPlain(const std::string& pattern, const std::string& name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool LessWithoutCase(const std::string& a, const std::string& b) {
    const auto folded = [](char x, char y) { return LowerAscii(x) < LowerAscii(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) {
        return false;
    }
    return a < b;  // names that differ in case alone keep one order
}

// Whether the option argument `arg` (not "--") leaves its value to the next argument.
bool TakesNextArgument(const std::string& arg) {
    if (arg[1] == '-') {
        return ValueOptionNamed(arg) != nullptr;  // "--log=FILE" holds its value
    }
    for (std::size_t i = 1; i < arg.size(); ++i) {
        if (ValueOptionOf(arg[i]) != nullptr) {
            return i + 1 == arg.size();  // "-fxyxy" holds its value
        }
    }
    return false;
}

// The operand `pattern` as the files it names, or as given when it names none.
void AppendMatches(const std::string& pattern, ListDirectory list, std::vector<std::string>& out) {
    const std::string directory = pattern.substr(0, DirectoryEnd(pattern.c_str(), kWindowsPaths));
    const std::string last = pattern.substr(directory.size());
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : list(directory)) {
        const bool dots = entry.name == "." || entry.name == "..";
        if (!entry.directory && !dots && MatchesWildcards(last, entry.name)) {
            names.push_back(entry.name);
        }
    }
    if (names.empty()) {
        out.push_back(pattern);
        return;
    }
    std::sort(names.begin(), names.end(), LessWithoutCase);
    for (const std::string& name : names) {
        out.push_back(directory + name);
    }
}

}  // namespace

bool HasWildcards(const std::string& argument) {
    return argument.find_first_of("*?", DirectoryEnd(argument.c_str(), kWindowsPaths)) !=
           std::string::npos;
}

bool MatchesWildcards(const std::string& pattern, const std::string& name) {
    if (MatchesPlain(pattern, name)) {
        return true;
    }
    const std::size_t n = pattern.size();
    const bool endsInDotStar = n >= 2 && pattern.compare(n - 2, 2, ".*") == 0;
    return endsInDotStar && MatchesPlain(pattern.substr(0, n - 2), name);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments,
                                         ListDirectory list) {
    std::vector<std::string> out;
    bool optionsEnded = false;
    bool isValue = false;  // the argument is the value of the option before it
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        const bool isOption =
            i > 0 && !optionsEnded && !isValue && arg.size() >= 2 && arg[0] == '-';
        const bool isFile = i > 0 && !isValue && !isOption;
        isValue = isOption && arg != "--" && TakesNextArgument(arg);
        optionsEnded = optionsEnded || (isOption && arg == "--");
        if (isFile && !optionsEnded && HasWildcards(arg)) {
            AppendMatches(arg, list, out);
        } else {
            out.push_back(arg);
        }
    }
    return out;
}

std::vector<const char*> ArgumentPointers(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& arg : arguments) {
        pointers.push_back(arg.c_str());
    }
    return pointers;
}
