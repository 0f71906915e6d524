// The batch: the worker thread's file loop, its log head and tail, tones and progress.
#include "batch/batch_worker.h"

#include <cerrno>
#include <cstdlib>  // exit
#include <cstring>  // strlen, strerror

#include <vector>

#include "batch/file_set.h"
#include "batch/last_directory.h"  // LastDirectory, which each batch sets
#include "extract/extractor.h"     // oExtractor
#include "scan/pages.h"            // FindPages
#include "output/output_format.h"  // FORMAT_XYYY
#include "support/abort_flag.h"
#include "support/files.h"     // my_StartThread, my_CheckSource
#include "support/messages.h"  // my_MessageBox, my_FatalError
#include "support/paths.h"     // GetPathDirectory
#include "support/text_stream.h"

std::atomic<int> BusyFlag{0};
int32_t CurrentOutputFormat = FORMAT_XYYY;  // at every start; not kept between runs
std::string LogPath;

WindowHandle OverallBar = nullptr;
WindowHandle FileBar = nullptr;
WindowHandle AbortButton = nullptr;
BatchOutcome LastBatchOutcome = {0, 0, 0, 1};

namespace {

constexpr int kShow = 1;
constexpr int kHide = 0;

template <std::size_t N>
void Play(const Tone (&tune)[N]) {
    for (const Tone& tone : tune) {
        GetUiOps().beep(tone.frequency_hz, tone.duration_ms);
    }
}

// Writes the two rules and the abort line or the count line; returns 1 for the abort line.
int WriteLogTail(TextStream& log, int32_t converted, int32_t total) {
    log << "\n==================================\n"
        << "==================================\n\n";
    if (AbortRequested()) {
        log << "The process has been aborted by the user.\n\n";
        return 1;
    }
    const double percentage = total > 0 ? static_cast<double>(converted) / total * 100.0 : 0.0;
    log << converted << " out of " << total << " (" << percentage
        << "%) Successfully Converted.\n\n";
    return 0;
}

// The drive and directory of a path of any length. GetPathDirectory fills a path buffer
// (kPathBytes) and cuts a longer directory there; a full result is extended by the directory part
// of the rest, read behind "//" so that nothing in its middle is taken for a drive.
std::string DirectoryOf(const char* path) {
    constexpr std::size_t kFull = kPathBytes - 1;  // the most characters a buffer takes
    char part[kFull + 1];
    GetPathDirectory(part, path);
    std::string directory = part;
    for (std::size_t got = directory.size(); got == kFull; got = std::strlen(part)) {
        const std::string rest = "//" + std::string(path + directory.size());
        GetPathDirectory(part, rest.c_str());
        directory += part + 2;
    }
    return directory;
}

// The pages of each source, in the set's order: none for a source converted whole. A source
// whose name is refused is converted whole, so that its one error line is written once.
std::vector<std::vector<PageRange>> PagesOf(FileSet* fs) {
    std::vector<std::vector<PageRange>> pages;
    fs->ResetCursor();
    std::string unused;
    for (const char* path = fs->NextPath(); path != nullptr; path = fs->NextPath()) {
        // Only a source that may be read is looked into: a FIFO would block the batch here.
        const bool readable =
            GetFileNamePart(path) != nullptr && my_CheckSource(path, unused) == SOURCE_READABLE;
        pages.push_back(readable ? FindPages(path) : std::vector<PageRange>());
    }
    return pages;
}

// 1 when some source of the set is the batch log's own path: the log is then not written,
// so that it cannot destroy that source.
int LogIsASource(FileSet* fs, const std::string& logPath) {
    fs->ResetCursor();
    for (const char* path = fs->NextPath(); path != nullptr; path = fs->NextPath()) {
        if (SamePath(path, logPath.c_str())) {
            return 1;
        }
    }
    return 0;
}

// A table already written by this batch, and the source that made it.
struct TakenTable {
    std::string table;
    std::string source;
};

// Why a file's table may not be written, or empty when it may: its source, or the table, is
// the batch log, or an earlier file of the batch made a table of the same name.
std::string OutputClash(const oExtractor& extractor, const std::string& logPath,
                        const std::vector<TakenTable>& taken) {
    if (SamePath(extractor.SourcePath(), logPath.c_str())) {
        return "it is the batch log";
    }
    if (extractor.OutputPath()[0] == '\0') {
        return std::string();  // no table path: the table stage reports it
    }
    if (SamePath(extractor.OutputPath(), logPath.c_str())) {
        return "its table would be the batch log";
    }
    for (const TakenTable& t : taken) {
        if (SamePath(extractor.OutputPath(), t.table.c_str())) {
            return std::string("its table is the one made from ") + t.source;
        }
    }
    return std::string();
}

// The log while a batch writes it, for a fatal error, which must not lose what it holds.
TextStream* openLog = nullptr;

void FlushOpenLog() {
    if (openLog != nullptr) {
        openLog->Flush();
    }
}

// Nothing may unwind out of the thread's entry, as nothing may out of a window procedure:
// only memory exhaustion can throw here, and it ends the program with the fatal box.
int WorkerRoutine(void* fs) {
    try {
        const int result = BatchWorker(static_cast<FileSet*>(fs));
        GetUiOps().batch_ended();
        return result;
    } catch (...) {
        my_FatalError("Exception in BatchWorker.");
    }
}

}  // namespace

int MainControl(FileSet* fs) {
    BusyFlag.store(1, std::memory_order_relaxed);
    AbortFlag.store(0, std::memory_order_relaxed);
    EnableMenus(0);
    if (my_StartThread(WorkerRoutine, fs) == 0) {
        my_MessageBox(MainWindow, MB_WARNING_STYLE, "Program Termination Notification",
                      "Error while creating a thread in MainControl( FileSet * fs ).");
        std::exit(1);
    }
    return 1;
}

int BatchWorker(FileSet* fs) {
    const UiOps& ui = GetUiOps();
    // Every page of a source of several pages counts as a file of its own.
    const std::vector<std::vector<PageRange>> pages = PagesOf(fs);
    int32_t total = 0;
    for (const std::vector<PageRange>& ranges : pages) {
        total += ranges.empty() ? 1 : static_cast<int32_t>(ranges.size());
    }
    int32_t converted = 0;

    if (total > 1) {
        ui.show_control(OverallBar, kShow);
        ui.post_position(OverallBar, 0);
    }
    ui.show_control(FileBar, kShow);
    ui.show_control(AbortButton, kShow);

    MakeLogPath(fs, LastDirectory, LogPath);
    TextStream log;
    // Without a log the batch goes on: the tables are written all the same, and the front end
    // is told why the log is missing. A log that would replace one of the sources is not
    // opened at all.
    std::string logProblem;
    if (LogIsASource(fs, LogPath)) {
        logProblem = "it is one of the files to convert";
    } else if (!LogPath.empty() && !log.Open(LogPath.c_str(), TextStream::TEXT)) {
        logProblem = std::strerror(errno);
    }
    openLog = &log;
    SetFatalCleanup(FlushOpenLog);
    log << "DIRECTORY: " << LastDirectory.c_str() << "\n\n";

    std::vector<TakenTable> taken;
    fs->ResetCursor();
    int32_t progress = 0;  // 100 for every file (page) finished without abort
    int32_t unit = 0;
    int32_t source = 0;
    for (const char* path = fs->NextPath(); path != nullptr; path = fs->NextPath(), ++source) {
        const std::vector<PageRange>& ranges = pages[static_cast<std::size_t>(source)];
        const int32_t count = ranges.empty() ? 1 : static_cast<int32_t>(ranges.size());
        const char* name = GetFileNamePart(path);
        for (int32_t page = 0; page < count; ++page) {
            ui.file_begins(source, name != nullptr ? name : path, ++unit, total);
            ui.post_position(FileBar, 0);
            oExtractor extractor(path, nullptr, fs->GetOutputFormat());
            if (!ranges.empty()) {
                extractor.SelectPage(ranges[page].first, ranges[page].end, page + 1, count);
            }
            const std::string clash = OutputClash(extractor, LogPath, taken);
            if (!clash.empty()) {
                extractor.RefuseOutput();
            }
            if (extractor.Convert(FileBar, log) == 1) {
                ++converted;
                taken.push_back({extractor.OutputPath(), path});
                Play(SuccessTune);
            } else if (AbortRequested()) {
                break;  // cut short by Abort: no tones
            } else {
                std::string reason = extractor.Failure();
                if (!clash.empty()) {
                    reason += " (" + clash + ")";
                }
                if (!ranges.empty()) {
                    reason = "page " + std::to_string(page + 1) + " of " + std::to_string(count) +
                             ": " + reason;
                }
                ui.file_failed(source, reason.c_str());
                Play(FailureTune);
            }
            log.Flush();  // each finished block stays, whatever ends the program later
            if (AbortRequested()) {
                break;  // the file just done does not move the overall bar
            }
            progress += 100;
            if (total > 1) {
                ui.post_position(OverallBar, progress / total);
            }
        }
        if (AbortRequested()) {
            break;
        }
    }

    LastBatchOutcome = {total, converted, WriteLogTail(log, converted, total), 1};
    log.Close();
    SetFatalCleanup(nullptr);
    openLog = nullptr;
    if (logProblem.empty() && log.Failed()) {
        logProblem = std::strerror(log.FailureErrno() != 0 ? log.FailureErrno() : EIO);
    }
    if (!logProblem.empty()) {
        LastBatchOutcome.logWritten = 0;
        ui.log_failed(LogPath.c_str(), logProblem.c_str());
    }
    delete fs;

    if (total > 1) {
        ui.show_control(OverallBar, kHide);
    }
    ui.show_control(FileBar, kHide);
    ui.show_control(AbortButton, kHide);

    ui.show_text_file(MainWindow, LogPath.c_str());
    BusyFlag.store(0, std::memory_order_relaxed);
    AbortFlag.store(0, std::memory_order_relaxed);
    EnableMenus(1);
    return 1;
}

void MakeLogPath(FileSet* fs, std::string& directory, std::string& path) {
    path.clear();
    if (fs->ResetCursor() == 0) {
        return;
    }
    directory = DirectoryOf(fs->NextPath());
    path = fs->GetLogPath().empty() ? directory + "log.txt" : fs->GetLogPath();
}

void EnableMenus(int flag) {
    const UiOps& ui = GetUiOps();
    MenuHandle bar = ui.get_menu(MainWindow);
    if (bar == nullptr) {
        return;
    }
    for (int p = 0;; ++p) {
        MenuHandle sub = ui.get_sub_menu(bar, p);
        if (sub == nullptr) {
            return;
        }
        for (int i = 0; ui.enable_menu_item(sub, i, flag != 0 ? 1 : 0) != -1; ++i) {
        }
    }
}
