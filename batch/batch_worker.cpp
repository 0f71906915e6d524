// The batch: the worker thread's file loop, its log head and tail, tones and progress.
#include "batch/batch_worker.h"

#include <cerrno>
#include <cstdlib>     // exit
#include <cstring>     // strlen, strerror
#include <filesystem>  // path: the log in the output directory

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

namespace {

constexpr int kShow = 1;
constexpr int kHide = 0;

template <std::size_t N>
void Play(const Tone (&tune)[N]) {
    for (const Tone& tone : tune) {
        GetUiOps().beep(tone.frequency_hz, tone.duration_ms);
    }
}

// Writes the two rules and the abort line or the count line; true for the abort line.
bool WriteLogTail(TextStream& log, int32_t converted, int32_t total) {
    log << "\n==================================\n"
        << "==================================\n\n";
    if (AbortRequested()) {
        log << "The process has been aborted by the user.\n\n";
        return true;
    }
    const double percentage = total > 0 ? static_cast<double>(converted) / total * 100.0 : 0.0;
    log << converted << " out of " << total << " (" << percentage
        << "%) Successfully Converted.\n\n";
    return false;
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

// Whether some unit's source is the batch log's own path: the log is then not written, so that
// it cannot destroy that source (a path that leads to a source's file through a link
// my_OpenLog refuses).
bool LogIsASource(const BatchPlan& plan, const std::string& logPath) {
    for (int32_t source = 0; source < plan.SourceCount(); ++source) {
        if (plan.SkipReason(source).empty() &&
            SamePath(plan.SourcePath(source).c_str(), logPath.c_str())) {
            return true;
        }
    }
    return false;
}

// Notes the batch's sources, so that no output of the batch (its log, tables and pictures)
// replaces one of them, whatever name leads to it; a source is noted once, however many pages
// it has, under its own index. A file left out of the batch, one of its outputs, is none.
void ProtectSources(const BatchPlan& plan) {
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(plan.SourceCount()));
    for (int32_t source = 0; source < plan.SourceCount(); ++source) {
        paths.push_back(plan.SkipReason(source).empty() ? plan.SourcePath(source) : "");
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
    const BatchSession& session;  // whose overall bar moves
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
    for (const std::string& line : unit.diagnostics) {
        ui.diagnostic(unit.source, line.c_str());
    }
    if (unit.converted) {
        ++tally.converted;
        if (!unit.scaled.empty()) {
            ui.file_scaled(unit.source, PagePrefix(unit).c_str(), unit.scaled.c_str(),
                           (tally.format & FORMAT_UNSCALE) != 0 ? 1 : 0);
        }
        if (!unit.picture.empty()) {
            ui.file_failed(unit.source, unit.picture.c_str());  // the table stands all the same
        }
        for (const std::string& problem : unit.sideProblems) {
            ui.file_failed(unit.source, problem.c_str());
        }
        if (!unit.cifNote.empty()) {
            ui.file_noted(unit.source, unit.cifNote.c_str());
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
        ui.post_position(tally.session.overallBar, tally.progress / tally.total);
    }
}

// What the worker thread is started with.
struct WorkerStart {
    BatchSession& session;
    FileSet* fs;
};

// Nothing may unwind out of the thread's entry, as nothing may out of a window procedure:
// only memory exhaustion can throw here, and it ends the program with the fatal box.
int WorkerRoutine(void* start) {
    try {
        const WorkerStart given = *static_cast<WorkerStart*>(start);
        delete static_cast<WorkerStart*>(start);
        const int result = BatchWorker(given.session, given.fs);
        GetUiOps().batch_ended();
        return result;
    } catch (...) {
        my_FatalError("Exception in BatchWorker.");
    }
}

// Shows or hides the batch's controls: the overall bar for more than one unit, the file's bar
// for one job (several at once have no one file to show the progress of), the abort button.
void ShowControls(const BatchSession& session, int32_t total, int jobs, int show) {
    const UiOps& ui = GetUiOps();
    if (total > 1) {
        ui.show_control(session.overallBar, show);
        if (show == kShow) {
            ui.post_position(session.overallBar, 0);
        }
    }
    if (jobs <= 1) {
        ui.show_control(session.fileBar, show);
    }
    ui.show_control(session.abortButton, show);
}

// Opens the batch's log at its path; why it is not written, or empty. Without a log the batch
// goes on: the tables are written all the same, and the front end is told why the log is
// missing. A log that would replace one of the sources is not opened at all.
std::string OpenBatchLog(const BatchPlan& plan, const std::string& logPath, TextStream& log) {
    if (LogIsASource(plan, logPath)) {
        return kLogIsASource;
    }
    if (logPath.empty()) {
        return std::string();
    }
    const int opened = log.OpenLog(logPath.c_str(), TextStream::TEXT);
    return opened == 1 ? "" : opened == -1 ? kLogIsASource : std::strerror(errno);
}

// Converts every unit of the plan into the log, one at a time or `jobs` at once.
void ConvertAll(BatchPlan& plan, JobCrew& crew, int jobs, const BatchSession& session,
                TextStream& log, Tally& tally) {
    if (jobs > 1) {
        ConvertUnitsAtOnce(plan, crew, jobs, session.logPath, log, FinishUnit, &tally);
        return;
    }
    const UiOps& ui = GetUiOps();
    for (int32_t k = 0; k < tally.total && !AbortRequested(); ++k) {
        BatchUnit& unit = plan.Unit(k);
        ui.file_begins(unit.source, unit.name.c_str(), k + 1, tally.total);
        ui.post_position(session.fileBar, 0);
        ConvertUnit(plan, k, session.logPath, session.fileBar, log);
        log.Flush();  // each finished block stays, whatever ends the program later
        PlaceTable(unit, log);
        FinishUnit(unit, &tally);
        plan.DropFirst();
    }
}

// Ends the log with its tail and closes it, keeping what the batch came to in the session;
// a log that was not written whole is named to the front end.
void CloseBatchLog(BatchSession& session, TextStream& log, const Tally& tally,
                   std::string logProblem) {
    session.outcome = {tally.total, tally.converted,
                       WriteLogTail(log, tally.converted, tally.total), true};
    log.Close();
    SetFatalCleanup(nullptr);
    openLog = nullptr;
    if (logProblem.empty() && log.Failed()) {
        logProblem = std::strerror(log.FailureErrno() != 0 ? log.FailureErrno() : EIO);
    }
    if (!logProblem.empty()) {
        session.outcome.logWritten = false;
        GetUiOps().log_failed(session.logPath.c_str(), logProblem.c_str());
    }
}

}  // namespace

int StartBatchWorker(BatchSession& session, FileSet* fs) {
    my_TestPoint(TEST_POINT_BATCH_BEGINS, "");
    session.busy.store(true, std::memory_order_relaxed);
    AbortFlag.store(false, std::memory_order_relaxed);
    EnableMenus(false);
    if (my_StartThread(WorkerRoutine, new WorkerStart{session, fs}) == 0) {
        my_MessageBox(MainWindow, MB_WARNING_STYLE, "Program Termination Notification",
                      "Error while creating a thread in MainControl( FileSet * fs ).");
        std::exit(my_FatalExitStatus());
    }
    return 1;
}

int BatchWorker(BatchSession& session, FileSet* fs) {
    // Every page of a source of several pages counts as a file of its own. The threads that
    // look into the sources stay for the conversions.
    MakeLogPath(fs, LastDirectory, session.logPath);
    JobCrew crew;
    BatchPlan plan(fs, crew, session.logPath);
    for (int32_t source = 0; source < plan.SourceCount(); ++source) {
        if (!plan.SkipReason(source).empty()) {
            GetUiOps().file_noted(source, ("skipped: " + plan.SkipReason(source)).c_str());
        }
    }
    const int32_t total = plan.UnitCount();
    const int jobs = fs->GetJobs() < total ? fs->GetJobs() : total;
    ShowControls(session, total, jobs, kShow);

    TextStream log;
    ProtectSources(plan);
    const std::string logProblem = OpenBatchLog(plan, session.logPath, log);
    openLog = &log;
    SetFatalCleanup(FlushOpenLog);
    log << kLogHeadStart << LastDirectory.c_str() << "\n\n";

    Tally tally{session, total, fs->GetOutputFormat()};
    ConvertAll(plan, crew, jobs, session, log, tally);
    my_ProtectSources({});
    CloseBatchLog(session, log, tally, logProblem);
    delete fs;

    ShowControls(session, total, jobs, kHide);
    GetUiOps().show_text_file(MainWindow, session.logPath.c_str());
    session.busy.store(false, std::memory_order_relaxed);
    AbortFlag.store(false, std::memory_order_relaxed);
    EnableMenus(true);
    return 1;
}

void MakeLogPath(FileSet* fs, std::string& directory, std::string& path) {
    path.clear();
    if (fs->ResetCursor() == 0) {
        return;
    }
    directory = DirectoryOf(fs->NextPath());
    if (!fs->GetLogPath().empty()) {
        path = fs->GetLogPath();
    } else if (!fs->GetOutputDirectory().empty()) {
        path = (std::filesystem::path(fs->GetOutputDirectory()) / "log.txt").string();
    } else {
        path = directory + "log.txt";
    }
}

void EnableMenus(bool enabled) {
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
        for (int i = 0; ui.enable_menu_item(sub, i, enabled ? 1 : 0) != -1; ++i) {
        }
    }
}

std::string ScaledPlotNote(const char* page, const char* ranges, bool dividedBack) {
    return std::string(page) + "drawn scaled: " + ranges +
           (dividedBack ? "; divided back" : "; --unscale divides them back");
}
