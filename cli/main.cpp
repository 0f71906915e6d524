// zelk: the terminal program. Converts the files named on the command line in one batch, with
// progress bars on a terminal, Ctrl-C as the Abort button and the log printed at the end.
#include <cstdio>  // fprintf, stderr
#include <string>
#include <vector>

#include "batch/batch_worker.h"
#include "batch/file_set.h"
#include "cli/front_end.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "cli/terminal.h"
#include "cli/wildcards.h"         // ArgumentPointers
#include "output/output_format.h"  // FORMAT_CSV, FORMAT_SVG, FORMAT_JSON, ...
#include "support/abort_flag.h"
#include "support/files.h"     // my_LockLog
#include "support/messages.h"  // my_FatalError
#include "support/sync.h"      // my_ProcessorCount

namespace {

int UsageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n%s%s", kProgramName, message.c_str(), CliUsage().c_str(),
                 CliTryHelp().c_str());
    return CLI_EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    std::string error;
    const std::vector<std::string> arguments = ExpandArguments(argc, argv);
    const std::vector<const char*> argumentTexts = ArgumentPointers(arguments);
    switch (ParseCommandLine(static_cast<int>(argumentTexts.size()), argumentTexts.data(), options,
                             error)) {
        case CLI_USAGE_ERROR:
            return UsageError(error);
        case CLI_HELP:
            PrintToStandardOutput(CliHelp().c_str());
            return CloseStandardOutput(CLI_EXIT_CONVERTED);
        case CLI_VERSION:
            PrintToStandardOutput("zelk " ZELK_VERSION "\n");
            return CloseStandardOutput(CLI_EXIT_CONVERTED);
        case CLI_RUN:
            break;
    }

    // Every ending from here on aborts the batch and lets it clean up behind itself.
    InstallEndingHandler(RequestEnding);

    // The layout alone is the program's setting; the other bits go with this batch.
    BatchSession& batch = TerminalBatch();
    batch.layout = options.format;
    FileSet* set =
        new FileSet(batch.layout | (options.csv ? FORMAT_CSV : 0) | (options.svg ? FORMAT_SVG : 0) |
                    (options.unscale ? FORMAT_UNSCALE : 0) | (options.json ? FORMAT_JSON : 0) |
                    (options.cif ? FORMAT_CIF : 0));
    set->SetJobs(options.jobs > 0 ? options.jobs : my_ProcessorCount());
    const std::string current = CurrentDirectory();
    for (const std::string& file : options.files) {
        set->AddCopy(AbsoluteNormalPath(file, current).c_str());
    }
    if (!options.log.empty()) {
        set->SetLogPath(AbsoluteNormalPath(options.log, current));
    }
    // A directory that cannot take the outputs is said before anything is converted. It is
    // not made: a mistyped name would scatter the tables into a new folder unseen.
    if (!options.outputDir.empty()) {
        const std::string problem = OutputDirectoryProblem(options.outputDir);
        if (!problem.empty()) {
            std::fprintf(stderr, "zelk: cannot write into the output directory %s: %s\n",
                         options.outputDir.c_str(), problem.c_str());
            delete set;
            return CLI_EXIT_FAILED;
        }
        set->SetOutputDirectory(AbsoluteNormalPath(options.outputDir, current));
    }

    // A log another batch is writing is left to it, and so is the whole batch. A log that
    // cannot even be opened is no reason to refuse: the batch reports it.
    std::string directory, logPath;
    MakeLogPath(set, directory, logPath);
    if (my_LockLog(logPath.c_str()) == LOG_IN_USE) {
        std::fprintf(stderr, "%s: %s is in use by another batch; use --log FILE\n", kProgramName,
                     logPath.c_str());
        delete set;
        return CLI_EXIT_FAILED;
    }

    SetBinaryStdout();
    ProgressLine line(stderr, TerminalColumns);
    InstallTerminalUi(options, StderrIsTerminal() ? &line : nullptr, stdout, stderr);
    if (InitBatchEnd() == 0) {
        my_FatalError("Error while preparing the batch.");
    }

    StartBatchWorker(batch, set);
    if (EndingRequested()) {
        AbortFlag.store(true, std::memory_order_relaxed);  // asked before the batch began
    }
    // The worker has let go of every global of the program once it raises the end.
    WaitForBatchEnd();
    return CloseStandardOutput(BatchExitStatus());
}
