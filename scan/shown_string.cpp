// ReadShownString: a PostScript string and its show operator, read without interpreting them.
#include "scan/shown_string.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

int ReadShownString(const char* line, std::string& text) {
    const char* p = line;
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p != '(') {
        return 0;
    }
    const char* start = ++p;
    int depth = 1;  // the string ends where its opening parenthesis is matched
    for (; *p != '\0'; ++p) {
        if (*p == '\\' && p[1] != '\0') {
            ++p;
        } else if (*p == '(') {
            ++depth;
        } else if (*p == ')' && --depth == 0) {
            break;
        }
    }
    if (depth != 0) {
        return 0;
    }
    const char* close = p++;
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p != 's') {
        return 0;
    }
    ++p;
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p != '\0') {
        return 0;
    }
    text.assign(start, close);
    return 1;
}
