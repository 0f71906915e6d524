// The batch: the worker thread's file loop, its log head and tail, tones and progress.
#include "batch/batch_worker.h"

#include <cerrno>
#include <cstdlib>  // exit
#include <cstring>  // strlen, strerror

#include "batch/file_set.h"
#include "batch/job_crew.h"
#include "batch/last_directory.h"  // LastDirectory, which each batch sets
#include "batch/units.h"
#include "output/output_format.h"  // FORMAT_XYYY, FORMAT_UNSCALE
#include "support/abort_flag.h"
#include "support/files.h"        // my_StartThread, my_ProtectSources
#include "support/messages.h"     // my_MessageBox, my_FatalError, my_FatalExitStatus
#include "support/paths.h"        // GetPathDirectory
#include "support/test_points.h"  // TEST_POINT_BATCH_BEGINS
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

// Why a batch's log is not written when it leads to one of the files to convert.
const char kLogIsASource[] = "it is one of the files to convert";

// 1 when some unit's source is the batch log's own path: the log is then not written, so that
// it cannot destroy that source (a path that leads to a source's file through a link
// my_OpenLog refuses).
int LogIsASource(const BatchPlan& plan, const std::string& logPath) {
    for (int32_t source = 0; source < plan.SourceCount(); ++source) {
        if (SamePath(plan.SourcePath(source).c_str(), logPath.c_str())) {
            return 1;
        }
    }
    return 0;
}

// Notes the batch's sources, so that no output of the batch (its log, tables and pictures)
// replaces one of them, whatever name leads to it; a source is noted once, however many pages
// it has, under its own index.
void ProtectSources(const BatchPlan& plan) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(plan.SourceCount()));
    for (int32_t source = 0; source < plan.SourceCount(); ++source) {
        paths.push_back(plan.SourcePath(source));
    }
    my_ProtectSources(paths);
}

// The log while a batch writes it, for a fatal error, which must not lose what it holds.
TextStream* openLog = nullptr;

void FlushOpenLog() {
    if (openLog != nullptr) {
        openLog->Flush();
    }
}

// The batch's account of its finished units, kept in their order.
struct Tally {
    int32_t total;
    int32_t format;  // the batch's, for what the front end is told
    int32_t converted = 0;
    int32_t progress = 0;  // 100 for every unit finished without abort
};

// What follows a unit's conversion and its log block, in the batch's order: its tune or its
// failure, and the overall bar.
void FinishUnit(BatchUnit& unit, void* context) {
    Tally& tally = *static_cast<Tally*>(context);
    const UiOps& ui = GetUiOps();
    if (unit.converted == 1) {
        ++tally.converted;
        if (!unit.scaled.empty()) {
            ui.file_scaled(unit.source, PagePrefix(unit).c_str(), unit.scaled.c_str(),
                           (tally.format & FORMAT_UNSCALE) != 0 ? 1 : 0);
        }
        if (!unit.picture.empty()) {
            ui.file_failed(unit.source, unit.picture.c_str());  // the table stands all the same
        }
        Play(SuccessTune);
    } else if (!unit.endedAfterAbort) {
        ui.file_failed(unit.source, unit.reason.c_str());
        Play(FailureTune);
    }  // cut short by Abort: no tones
    if (AbortRequested()) {
        return;  // the unit just done does not move the overall bar
    }
    tally.progress += 100;
    if (tally.total > 1) {
        ui.post_position(OverallBar, tally.progress / tally.total);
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
    my_TestPoint(TEST_POINT_BATCH_BEGINS, "");
    BusyFlag.store(1, std::memory_order_relaxed);
    AbortFlag.store(0, std::memory_order_relaxed);
    EnableMenus(0);
    if (my_StartThread(WorkerRoutine, fs) == 0) {
        my_MessageBox(MainWindow, MB_WARNING_STYLE, "Program Termination Notification",
                      "Error while creating a thread in MainControl( FileSet * fs ).");
        std::exit(my_FatalExitStatus());
    }
    return 1;
}

int BatchWorker(FileSet* fs) {
    const UiOps& ui = GetUiOps();
    // Every page of a source of several pages counts as a file of its own. The threads that
    // look into the sources stay for the conversions.
    JobCrew crew;
    BatchPlan plan(fs, crew);
    const int32_t total = plan.UnitCount();
    const int jobs = fs->GetJobs() < total ? fs->GetJobs() : total;

    if (total > 1) {
        ui.show_control(OverallBar, kShow);
        ui.post_position(OverallBar, 0);
    }
    // Several jobs at once have no one file to show the progress of.
    if (jobs <= 1) {
        ui.show_control(FileBar, kShow);
    }
    ui.show_control(AbortButton, kShow);

    MakeLogPath(fs, LastDirectory, LogPath);
    TextStream log;
    // Without a log the batch goes on: the tables are written all the same, and the front end
    // is told why the log is missing. A log that would replace one of the sources is not
    // opened at all.
    ProtectSources(plan);
    std::string logProblem;
    if (LogIsASource(plan, LogPath)) {
        logProblem = kLogIsASource;
    } else if (!LogPath.empty()) {
        const int opened = log.OpenLog(LogPath.c_str(), TextStream::TEXT);
        logProblem = opened == 1 ? "" : opened == -1 ? kLogIsASource : std::strerror(errno);
    }
    openLog = &log;
    SetFatalCleanup(FlushOpenLog);
    log << "DIRECTORY: " << LastDirectory.c_str() << "\n\n";

    Tally tally;
    tally.total = total;
    tally.format = fs->GetOutputFormat();
    if (jobs > 1) {
        ConvertUnitsAtOnce(plan, crew, jobs, LogPath, log, FinishUnit, &tally);
    } else {
        for (int32_t k = 0; k < total && !AbortRequested(); ++k) {
            BatchUnit& unit = plan.Unit(k);
            ui.file_begins(unit.source, unit.name.c_str(), k + 1, total);
            ui.post_position(FileBar, 0);
            ConvertUnit(plan, k, LogPath, FileBar, log);
            log.Flush();  // each finished block stays, whatever ends the program later
            PlaceTable(unit, log);
            FinishUnit(unit, &tally);
            plan.DropFirst();
        }
    }
    my_ProtectSources({});
    const int32_t converted = tally.converted;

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
    if (jobs <= 1) {
        ui.show_control(FileBar, kHide);
    }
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
