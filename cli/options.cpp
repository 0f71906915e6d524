// Parsing of the terminal program's command line.
#include "cli/options.h"

#include <filesystem>

#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY

const char* const CliUsage = "usage: zelk [-f xyyy|xyxy] [-q] [--beep] FILE...\n";

const char* const CliHelp =
    "usage: zelk [-f xyyy|xyxy] [-q] [--beep] FILE...\n"
    "Reads GSAS Rietveld plots (PostScript) back into tab-separated tables, one batch for\n"
    "all FILEs in the order given. Each table is written beside its source (run1.ps gives\n"
    "run1.txt); the batch log log.txt goes into the first file's directory and is printed\n"
    "when the batch ends.\n"
    "\n"
    "  -f, --format=FORMAT  xyyy: one X column shared by all curves (the default)\n"
    "                       xyxy: an X and a Y column for every curve\n"
    "  -q, --quiet          do not print the log\n"
    "      --beep           ring the terminal bell after each file\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the name and version and exit\n"
    "\n"
    "Ctrl-C aborts the batch: the file in progress stops and writes no table. A second\n"
    "Ctrl-C ends the program at once.\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file failed, 2 usage error, 130 aborted.\n";

namespace {

int ParseFormat(const std::string& value, int32_t& format) {
    if (value == "xyyy") {
        format = FORMAT_XYYY;
        return 1;
    }
    if (value == "xyxy") {
        format = FORMAT_XYXY;
        return 1;
    }
    return 0;
}

}  // namespace

CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                           std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);  // "-" alone is a file name like any other
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            return CLI_HELP;
        } else if (arg == "-V" || arg == "--version") {
            return CLI_VERSION;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--beep") {
            options.beep = true;
        } else if (arg == "-f" || arg == "--format" || arg.compare(0, 2, "-f") == 0 ||
                   arg.compare(0, 9, "--format=") == 0) {
            std::string value;
            if (arg == "-f" || arg == "--format") {
                if (i + 1 >= argc) {
                    error = "option " + arg + " needs a value: xyyy or xyxy";
                    return CLI_USAGE_ERROR;
                }
                value = argv[++i];
            } else {
                value = arg[1] == 'f' ? arg.substr(2) : arg.substr(9);
            }
            if (!ParseFormat(value, options.format)) {
                error = "unknown format '" + value + "': use xyyy or xyxy";
                return CLI_USAGE_ERROR;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return CLI_USAGE_ERROR;
        }
    }
    if (options.files.empty()) {
        error = "no file given";
        return CLI_USAGE_ERROR;
    }
    return CLI_RUN;
}

std::string AbsoluteNormalPath(const std::string& path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) {
        absolute = std::filesystem::path(path);  // no current directory: keep it as given
    }
    return absolute.lexically_normal().string();
}
