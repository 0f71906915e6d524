// The terminal program's command line: the options and the files of the one batch it runs.
#pragma once

#include <cstdint>  // int32_t
#include <string>
#include <vector>

struct CliOptions {
    int32_t format = 0;              // an OutputFormat; X-Y-Y-Y unless -f says otherwise
    bool quiet = false;              // print no log
    bool verbose = false;            // print the conversions' diagnostic lines
    bool beep = false;               // ring the terminal bell for each tune
    bool csv = false;                // NAME.csv, comma-separated, instead of NAME.txt
    bool svg = false;                // NAME.svg, a picture of each table, beside it
    bool json = false;               // NAME.json, the plot's words and figures, beside it
    bool cif = false;                // NAME.cif, a profile plot's powder CIF, beside it
    bool unscale = false;            // divide the ranges GSAS drew larger back to counts
    int jobs = 0;                    // files converted at once; 0: one per processor
    std::string log;                 // the batch log as given; empty: log.txt beside the first file
    std::string outputDir;           // where the outputs go, as given; empty: beside each source
    std::vector<std::string> files;  // as given, in the batch's order
};

enum CliAction { CLI_RUN, CLI_HELP, CLI_VERSION, CLI_USAGE_ERROR };

// An option that takes a value: the rest of its own argument ("-fxyxy", "--log=FILE"), or else
// the next argument, which is then no file.
struct ValueOption {
    char letter;        // its short form, '\0' for none
    const char* name;   // its long form
    const char* needs;  // what a usage error says is missing, after the option's name
};
// The option of that short letter, or of that long name ("--log"); null for none.
const ValueOption* ValueOptionOf(char letter);
const ValueOption* ValueOptionNamed(const std::string& name);

// Fills the options; for CLI_USAGE_ERROR, `error` holds a one-line reason without line end.
// Short options combine ("-qvf xyxy", "-fxyxy"); a long option's value follows it or an "=".
CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                           std::string& error);

// The synopsis line, the line that closes every usage error, and the whole help text (the
// synopsis and the options); each ends with a line end and names the program as it is called
// on its platform (zelk, zelkc).
std::string CliUsage();
std::string CliTryHelp();
std::string CliHelp();

// Why the outputs cannot be written into `directory`, in the system's words ("No such file or
// directory", "Not a directory", "Permission denied"); empty when they can. Nothing is left in
// it by the asking.
std::string OutputDirectoryProblem(const std::string& directory);

// The current directory; empty when there is none.
std::string CurrentDirectory();
// The path made absolute against the current directory, `current` (from CurrentDirectory),
// and normalised without looking at the file system ("." and ".." steps folded, repeated
// separators merged; symbolic links kept as they are).
std::string AbsoluteNormalPath(const std::string& path, const std::string& current);
