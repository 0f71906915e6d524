/*
 * Spells out the fixed wording of the log with explicit CR LF ends and puts the caller's names and
 * count lines into it.
 */
#include "common/log_text.h"

std::string LogHead(const std::string& directory) {
    return "DIRECTORY: " + directory + "\r\n\r\n";
}

std::string InputLine(const std::string& name) {
    return "\r\n===================================\r\nINPUT : " + name + "\r\n\r\n";
}

// The CR LF before OUTPUT makes a blank line only because the last count line brings its own line
// end.
std::string SuccessBlock(const std::string& stem, const std::string& countLines) {
    return InputLine(stem + ".ps") + countLines + "\r\nOUTPUT: " + stem +
           ".txt\r\n\r\n>>>> Conversion Success <<<<\r\n";
}

const std::string kLogRules =
    "\r\n==================================\r\n==================================\r\n\r\n";
const std::string kAbortLine = "The process has been aborted by the user.\r\n\r\n";
const std::string kNotAPlotLine =
    "Either file format is not compatible, or source file has problem.\r\n";
