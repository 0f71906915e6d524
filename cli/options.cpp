// Parsing of the terminal program's command line.
#include "cli/options.h"

#include <cerrno>
#include <cstdio>   // fclose
#include <cstdlib>  // strtol
#include <cstring>  // strerror
#include <filesystem>

#include "cli/terminal.h"          // kProgramName
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_XYXY
#include "support/files.h"         // my_BeginReplace: the output directory tried
#include "support/text.h"          // LowerAscii

// The synopsis, which the help's first line is too.
std::string CliUsage() {
    return std::string("usage: ") + kProgramName +
           " [-f xyyy|xyxy] [-q] [-v] [-j N] [--csv] [--svg] [--json] [--cif] [--unscale] "
           "[--beep] [--log FILE] [-o DIR] FILE...\n";
}

std::string CliTryHelp() {
    return std::string("Try '") + kProgramName + " --help' for more information.\n";
}

namespace {

// The help below its synopsis.
constexpr char kHelpBody[] =
    "Reads GSAS Rietveld plots (PostScript) back into tab-separated tables, one batch for\n"
    "all FILEs in the order given. Each table is written beside its source (run1.ps gives\n"
    "run1.txt); the batch log log.txt goes into the first file's directory and is printed\n"
    "when the batch ends. Each file that fails is named on standard error with its reason.\n"
    "A FILE that is the batch's own output (its log, or a table, picture, JSON record or CIF\n"
    "that another FILE writes in this run) is skipped and named, so that zelk * runs again.\n"
    "\n"
    "On Linux and macOS every file name the system takes converts, and every path up to the\n"
    "system's own limit. The Windows programs (zelk.exe, zelkc.exe) take names of ASCII\n"
    "letters, digits, spaces and _ . - + ( ) only, and paths of at most 260 characters: any\n"
    "other fails with \"Source File Name Error.\" and the reason.\n"
    "\n"
    "  -f, --format=FORMAT  xyyy: one X column shared by all curves (the default)\n"
    "                       xyxy: an X and a Y column for every curve\n"
    "  -q, --quiet          do not print the log (failures are still named)\n"
    "  -v, --verbose        name on standard error, file by file, the curves of observed\n"
    "                       points (EXP) and of points below zero (PLOT) found\n"
    "  -j, --jobs=N         convert up to N files at once (default: one per processor);\n"
    "                       the log, the tables and the exit status are those of -j 1\n"
    "      --csv            write NAME.csv (comma-separated, LF line ends, plain column\n"
    "                       names) instead of NAME.txt\n"
    "      --svg            also draw each table as a picture, NAME.svg, beside it\n"
    "      --json           also write NAME.json beside each table: the plot's titles and\n"
    "                       axis names, what they say, its axes and its columns\n"
    "      --cif            also write a profile plot as a powder CIF, NAME.cif, beside its\n"
    "                       table (a plot of another kind is named and gives none)\n"
    "      --unscale        where GSAS drew the profile larger from some X on (its title's\n"
    "                       Scaling: line, named on standard error), divide EXP, THE and\n"
    "                       DIF back by each range's factor (DIF from its zero line)\n"
    "      --beep           ring the terminal bell after each file\n"
    "      --log=FILE       write the batch log to FILE instead of log.txt\n"
    "  -o, --output-dir=DIR\n"
    "                       write the tables, every other output and the log (unless\n"
    "                       given by --log) into DIR, which must exist, instead of beside\n"
    "                       each source; of two sources of one name, the first makes\n"
    "                       the table\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the name and version and exit\n"
    "\n"
    "While a batch runs its log is locked: a second batch that would write the same log\n"
    "converts nothing; give it a log of its own with --log.\n"
    "\n"
    "Ctrl-C aborts the batch: the file in progress stops and writes no table, and the log\n"
    "ends with the abort line. A second Ctrl-C, SIGTERM and SIGHUP abort the same way.\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file failed, or the log, the output directory\n"
    "or standard output could not be written, 2 usage error, 3 a fatal error (out of\n"
    "memory), 130 aborted by Ctrl-C (SIGINT), 143 by SIGTERM, 129 by SIGHUP.\n";

// One row per option that takes a value, and both lookups below search it. Each "needs" text
// starts with a space because it is appended straight to the option's name, as in "option -f needs
// a value: xyyy or xyxy". TakeValue tells the rows apart by the first letter of the long name, so
// a new option needs a first letter of its own and a case there.
constexpr ValueOption kValueOptions[] = {
    {'f', "--format", " needs a value: xyyy or xyxy"},
    {'j', "--jobs", " needs a number"},
    {'\0', "--log", " needs a file name"},
    {'o', "--output-dir", " needs a directory"},
};

// The highest count -j accepts, quoted in its error message too. It bounds only what the user
// types, since the per-processor default is not chosen in this file.
constexpr int kMostJobs = 256;

// Compares without regard to ASCII case, so "XyXy" counts as xyxy. Returns 1 with `format` set, or
// 0 with `format` left as it was.
int ParseFormat(const std::string& value, int32_t& format) {
    std::string lower;
    for (const char c : value) {
        lower += LowerAscii(c);
    }
    if (lower == "xyyy") {
        format = FORMAT_XYYY;
        return 1;
    }
    if (lower == "xyxy") {
        format = FORMAT_XYXY;
        return 1;
    }
    return 0;
}

// The argument list as the parser walks it: the value of an option that takes one is the
// rest of its own argument, or else the next argument.
class Arguments {
public:
    Arguments(int argc, const char* const* argv) : argc(argc), argv(argv) {}
    bool More() const { return next < argc; }
    // Has no bounds check of its own, so a caller must have seen More() return true first. Each
    // call uses up one argument, and that is how an option's value is kept from being read again
    // as a file.
    std::string Take() { return argv[next++]; }

private:
    int argc;
    const char* const* argv;
    // Starts at 1 because argv[0] is the program's name.
    int next = 1;
};

// What an option that takes a value does with it; 0 and `error` set when it is refused.
int TakeValue(char option, const std::string& value, CliOptions& options, std::string& error) {
    if (option == 'j') {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // Each test catches a different bad value: "" would leave `end` on the terminator and pass
        // the second test, "4x" stops at the x, and 0 is refused because in the options it means
        // one job per processor. A number too large for a long comes back from strtol as its
        // limit, which the range test refuses.
        if (value.empty() || *end != '\0' || n < 1 || n > kMostJobs) {
            error = "invalid number of jobs '" + value + "': use 1 to " + std::to_string(kMostJobs);
            return 0;
        }
        options.jobs = static_cast<int>(n);
        return 1;
    }
    if (option == 'f') {
        if (!ParseFormat(value, options.format)) {
            error = "unknown format '" + value + "': use xyyy or xyxy";
            return 0;
        }
        return 1;
    }
    // --log or --output-dir, each known by its long name's first letter.
    const ValueOption& named = *ValueOptionNamed(option == 'o' ? "--output-dir" : "--log");
    // An empty value, as from "--log=", is refused because an empty string in the options already
    // means that the option was not given.
    if (value.empty()) {
        error = std::string("option ") + named.name + named.needs;
        return 0;
    }
    (option == 'o' ? options.outputDir : options.log) = value;
    return 1;
}

// The value of `option`, named `name` in the message, whose argument ends at `rest`.
int ValueOf(const ValueOption& option, const std::string& name, const std::string& rest,
            Arguments& args, std::string& value, std::string& error) {
    // An empty `rest` means nothing was attached to the option, so the value is looked for in the
    // next argument.
    if (!rest.empty()) {
        value = rest;
        return 1;
    }
    if (!args.More()) {
        error = "option " + name + option.needs;
        return 0;
    }
    // The next argument is taken whatever it looks like: in "-f -q" the value is "-q", which
    // ParseFormat then refuses, and in "--log -- a.ps" the log is named "--".
    value = args.Take();
    return 1;
}

// One argument of short options ("-qv", "-qf xyxy", "-fxyxy"); CLI_RUN when it is taken.
CliAction ParseShort(const std::string& arg, Arguments& args, CliOptions& options,
                     std::string& error) {
    // Starts after the dash and handles the letters from left to right. h or V returns at once, so
    // letters behind it are never looked at and "-hz" still gives the help.
    for (std::size_t i = 1; i < arg.size(); ++i) {
        switch (arg[i]) {
            case 'h':
                return CLI_HELP;
            case 'V':
                return CLI_VERSION;
            case 'q':
                options.quiet = true;
                break;
            case 'v':
                options.verbose = true;
                break;
            default: {
                const ValueOption* option = ValueOptionOf(arg[i]);
                if (option == nullptr) {
                    error = std::string("unknown option '-") + arg[i] + "'";
                    return CLI_USAGE_ERROR;
                }
                std::string value;
                // In "-fxyxy" the f is at index 1 and the rest is "xyxy". In "-qf xyxy" it is at
                // index 2, the rest is empty and the next argument is taken. An equals sign is not
                // stripped here, so "-f=xyxy" gives the value "=xyxy", which is refused.
                if (!ValueOf(*option, std::string("-") + arg[i], arg.substr(i + 1), args, value,
                             error) ||
                    !TakeValue(arg[i], value, options, error)) {
                    return CLI_USAGE_ERROR;
                }
                return CLI_RUN;  // the value was the rest of the argument
            }
        }
    }
    return CLI_RUN;
}

// One long option, "--name" or "--name=value"; CLI_RUN when it is taken.
CliAction ParseLong(const std::string& arg, Arguments& args, CliOptions& options,
                    std::string& error) {
    const std::size_t equals = arg.find('=');
    // Splits at the first equals sign only, so "--log=a=b" names the file "a=b". Without one,
    // `equals` is npos and substr returns the whole argument.
    const std::string name = arg.substr(0, equals);
    const bool joined = equals != std::string::npos;
    const struct {
        const char* name;
        bool* flag;
    } flags[] = {{"--quiet", &options.quiet}, {"--verbose", &options.verbose},
                 {"--beep", &options.beep},   {"--csv", &options.csv},
                 {"--svg", &options.svg},     {"--unscale", &options.unscale},
                 {"--json", &options.json},   {"--cif", &options.cif}};
    // Names must match in full; a shortened one such as "--verb" ends as an unknown option.
    for (const auto& f : flags) {
        if (name == f.name) {
            *f.flag = true;
            if (joined) {
                error = "option " + name + " takes no value";
                return CLI_USAGE_ERROR;
            }
            return CLI_RUN;
        }
    }
    // With a value attached, as in "--help=x", this test and the next fail, no value option
    // matches either, and the argument is reported as unknown.
    if (name == "--help" && !joined) {
        return CLI_HELP;
    }
    if (name == "--version" && !joined) {
        return CLI_VERSION;
    }
    if (const ValueOption* option = ValueOptionNamed(name)) {
        std::string value;
        // A joined value bypasses ValueOf, which would read an empty one as missing and take the
        // next argument. Here "--log= a.ps" reaches TakeValue with an empty value and is refused,
        // and a.ps is not taken for the log.
        if (joined) {
            value = arg.substr(equals + 1);
        } else if (!ValueOf(*option, name, "", args, value, error)) {
            return CLI_USAGE_ERROR;
        }
        // The character after the two dashes selects the option: f, j, l or o. For f, j and o it
        // equals the short letter, while l falls through to the --log case in TakeValue.
        return TakeValue(name[2], value, options, error) != 0 ? CLI_RUN : CLI_USAGE_ERROR;
    }
    error = "unknown option '" + name + "'";
    return CLI_USAGE_ERROR;
}

}  // namespace

std::string CliHelp() {
    return CliUsage() + kHelpBody;
}

// The pointer returned leads into the constant table, so it stays valid for the whole run and the
// caller must not free it.
const ValueOption* ValueOptionOf(char letter) {
    for (const ValueOption& option : kValueOptions) {
        // The test for '\0' keeps that letter from matching --log, whose row holds '\0' because it
        // has no short form.
        if (letter != '\0' && option.letter == letter) {
            return &option;
        }
    }
    return nullptr;
}

const ValueOption* ValueOptionNamed(const std::string& name) {
    for (const ValueOption& option : kValueOptions) {
        if (name == option.name) {
            return &option;
        }
    }
    return nullptr;
}

// Walks the arguments once, so files and options may be mixed and a repeated option's last value
// wins. The first help, version or error result stops the walk, leaving `options` filled only as
// far as it had got.
CliAction ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                           std::string& error) {
    Arguments args(argc, argv);
    bool optionsEnded = false;
    while (args.More()) {
        const std::string arg = args.Take();
        // The size test takes in "" as well as "-", and it guarantees that arg[1] exists further
        // down.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);  // "-" alone is a file name like any other
            continue;
        }
        // Reached only while options are still being read, so a second "--" is a file name.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const CliAction action = arg[1] == '-' ? ParseLong(arg, args, options, error)
                                               : ParseShort(arg, args, options, error);
        if (action != CLI_RUN) {
            return action;
        }
    }
    // Checked only after the walk, so that help and version work without a file.
    if (options.files.empty()) {
        error = "no file given";
        return CLI_USAGE_ERROR;
    }
    return CLI_RUN;
}

std::string OutputDirectoryProblem(const std::string& directory) {
    // Asked as every output is written: a file made beside a name in the directory, never put
    // in place. The name is only held, and only when a file has it.
    const std::string probe =
        (std::filesystem::path(directory) / ".zelk-output-directory-check").string();
    ReplacingFile file;
    // Cleared so that a failure which sets no errno is not explained by a leftover value; such a
    // failure is reported as EACCES.
    errno = 0;
    if (my_BeginReplace(probe.c_str(), file) == 0) {
        return std::strerror(errno != 0 ? errno : EACCES);
    }
    // The stream is closed before the discard, since Windows may refuse to remove a file that is
    // still open.
    std::fclose(file.stream);
    my_DiscardReplace(file);
    return std::string();
}

std::string CurrentDirectory() {
    std::error_code ignored;
    // The overload with an error code does not throw when the directory cannot be found; it
    // returns an empty path, which becomes the empty string.
    return std::filesystem::current_path(ignored).string();
}

std::string AbsoluteNormalPath(const std::string& path, const std::string& current) {
    namespace fs = std::filesystem;
    const fs::path given(path);
    fs::path absolute;
    if (given.is_absolute()) {
        // Joining by hand is kept to systems whose separator is '/', since a Windows path such as
        // "C:x" or "\x" depends on a drive. An empty path is left out too, because joining it
        // would only add a trailing separator.
        absolute = given;
    } else if (fs::path::preferred_separator == '/' && !given.empty() && !current.empty()) {
        absolute = fs::path(current) / given;  // what absolute() gives here, asked once
    } else {
        std::error_code ignored;
        absolute = fs::absolute(given, ignored);
        if (absolute.empty()) {
            absolute = given;  // no current directory: keep it as given
        }
    }
    // Works on the text alone: "../a//b.ps" against "/home/u" becomes "/home/a/b.ps". A ".."
    // cancels the name before it even where that name is a symbolic link leading elsewhere.
    return absolute.lexically_normal().string();
}
