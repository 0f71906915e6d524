// The texts of the batch log, as the converter and the batch worker write them (CR LF ends).
#pragma once

#include <string>

// The head of a batch's log: the directory of its first file, then a blank line.
std::string LogHead(const std::string& directory);

// The rule and the INPUT line that open the block of one source.
std::string InputLine(const std::string& name);

// The block of a source stem.ps converted to stem.txt: its INPUT line, the category count
// lines given (each ending in CR LF), the OUTPUT line and the success line.
std::string SuccessBlock(const std::string& stem, const std::string& countLines);

// The two rules that open the tail of the log, before its count line or its abort line.
extern const std::string kLogRules;
extern const std::string kAbortLine;
// The block line of a source that holds no plot.
extern const std::string kNotAPlotLine;
