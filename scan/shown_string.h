// The text of a line that shows a string, "(text) s": what a title or an axis name says.
#pragma once

#include <string>

// 1 when the line, blanks aside, is one string followed by the show operator "s"; `text` then
// holds the string as written between its outer parentheses. Parentheses inside the string
// that pair up belong to it, as they do in PostScript: "(Scaling: 40.0(  2.0X)) s" is one
// string. A backslash and the byte after it are kept as written ("\(" is no parenthesis that
// counts; GSAS's own escapes such as "\g" stay as they are). 0 for any other line.
int ReadShownString(const char* line, std::string& text);
