// The batch's units: the plan, the making of each unit, the conversion of one, and several
// jobs converting at once.
#include "batch/units.h"

#include <algorithm>   // min, max
#include <cstdio>      // fopen, fread: the head of an earlier log or of a plot
#include <cstring>     // memcmp
#include <filesystem>  // path, weakly_canonical: the links of a path followed

#include "batch/file_set.h"
#include "batch/job_crew.h"
#include "extract/converter.h"
#include "extract/log_lines.h"     // kOutputErrorLine
#include "output/output_format.h"  // FORMAT_SVG, FORMAT_JSON, FORMAT_CIF
#include "output/table_writer.h"   // TablePlacingProblem
#include "scan/pages.h"            // CountPages, kPageMark, PageOfText
#include "support/abort_flag.h"    // AbortRequested
#include "support/files.h"         // my_CheckSource, my_ProtectedSourceAt, my_ReleaseReplaced
#include "support/paths.h"         // GetFileNamePart, SamePath, PathKey
#include "support/sync.h"
#include "support/test_points.h"  // TEST_POINT_UNIT_WAITS, TEST_POINT_UNIT_ENDED
#include "support/text_stream.h"

namespace {

// The source of the batch that an output's path leads to through a link, or -1: the protected
// sources are noted in their order. The unit's own source under the output's very name is left
// to the writers, which refuse it themselves.
int32_t LinkedSource(const BatchUnit& unit, const std::string& output) {
    if (SamePath(output.c_str(), unit.path.c_str())) {
        return -1;
    }
    return my_ProtectedSourceAt(output.c_str());
}

// How far past the first unit whose log block is not yet written the jobs may start units: the
// blocks of the units after it wait for it in memory, so a slow unit among very many quick
// ones (a plot before a million pages), or jobs quicker than the log's writer, hold no more
// than these (a few MB). Once the reach is used up the jobs wait until the writer has written
// half of it: woken for every block, they would spend more time waking than converting.
constexpr int32_t kMostUnitsAhead = 8192;

// Splits the key of a page's table, STEM_pageN.EXT, into the key of its source's table as a
// whole, STEM.EXT, and the page N; false for a key of another form.
bool SplitPageMark(const std::string& key, std::string& whole, int32_t& page) {
    constexpr std::size_t kMarkLength = sizeof kPageMark - 1;
    constexpr std::size_t kMostDigits = 9;  // a page number is an int32_t
    const std::size_t dot = key.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::size_t digits = dot;
    while (digits > 0 && dot - digits < kMostDigits && key[digits - 1] >= '0' &&
           key[digits - 1] <= '9') {
        --digits;
    }
    if (digits == dot || key[digits] == '0' || digits < kMarkLength ||
        key.compare(digits - kMarkLength, kMarkLength, kPageMark) != 0) {
        return false;
    }
    page = 0;
    for (std::size_t i = digits; i < dot; ++i) {
        page = page * 10 + (key[i] - '0');
    }
    whole = key.substr(0, digits - kMarkLength) + key.substr(dot);
    return true;
}

// The key of a path as the file system leads it: the links of its folders followed, and with
// `followLast` the file's own link too, so that a name that leads to an output by a link is
// that output. A path that cannot be followed keeps its own text.
std::string ResolvedKey(const std::string& path, bool followLast) {
    namespace fs = std::filesystem;
    const fs::path given(path);
    std::error_code error;
    fs::path resolved;
    if (followLast) {
        resolved = fs::weakly_canonical(given, error);
    } else {
        const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
        resolved = fs::weakly_canonical(folder, error) / given.filename();
    }
    if (error || resolved.empty()) {
        resolved = given.lexically_normal();
    }
    return PathKey(resolved.string().c_str());
}

// Whether a file given under the name of an output holds what that output would: its first
// bytes are `start`, or (with emptyCounts) it is empty. A FIFO or a device there is only looked
// at, never opened, so that it cannot block the batch.
bool StartsWith(const std::string& path, const char* start, std::size_t length, bool emptyCounts) {
    std::string reason;
    if (my_CheckSource(path.c_str(), reason) != SOURCE_READABLE) {
        return false;
    }
    std::vector<char> head(length);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    const std::size_t got = std::fread(head.data(), 1, length, file);
    std::fclose(file);
    return (emptyCounts && got == 0) ||
           (got == length && std::memcmp(head.data(), start, length) == 0);
}

// A file that is missing, empty (as the log's lock makes it) or begins as a batch log does: one
// a batch may write its log over.
bool IsMissingOrLog(const std::string& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found ||
           StartsWith(path, kLogHeadStart, sizeof kLogHeadStart - 1, true);
}

// A PostScript file under an output's name is a plot, whatever its name: it stays a file to
// convert, so that no output replaces it.
bool IsPostScript(const std::string& path) {
    return StartsWith(path, "%!", 2, false);
}

// Looks a path's key up in a map of keys of outputs as a whole: whole(entry) for each entry of
// the key itself, and for a key STEM_pageN.EXT, paged(entry, N) for each entry of STEM.EXT,
// the source of several pages whose page N may have it.
template <typename Entry, typename Whole, typename Paged>
void LookUpWholeAndPaged(const std::unordered_map<std::string, std::vector<Entry>>& map,
                         const std::string& key, Whole whole, Paged paged) {
    const auto found = map.find(key);
    if (found != map.end()) {
        for (const Entry& entry : found->second) {
            whole(entry);
        }
    }
    std::string stem;
    int32_t page = 0;
    if (!SplitPageMark(key, stem, page)) {
        return;
    }
    const auto pagedFound = map.find(stem);
    if (pagedFound == map.end()) {
        return;
    }
    for (const Entry& entry : pagedFound->second) {
        paged(entry, page);
    }
}

// Why a unit's table may not be written, or empty when it may: its source, or the table, is
// the batch log, or an earlier unit of the batch made a table of the same name.
std::string OutputClash(BatchPlan& plan, int32_t k, const std::string& logPath) {
    const BatchUnit& unit = plan.Unit(k);
    if (SamePath(unit.path.c_str(), logPath.c_str())) {
        return "it is the batch log";
    }
    if (unit.table.empty()) {
        return std::string();  // no table path: the table stage reports it
    }
    if (SamePath(unit.table.c_str(), logPath.c_str())) {
        return "its table would be the batch log";
    }
    // A table never replaces another file the batch reads, by its name or through a link (its
    // own source by its own name the table writer refuses itself).
    const int32_t replaced =
        unit.tableIsPathOf >= 0 ? unit.tableIsPathOf : LinkedSource(unit, unit.table);
    if (replaced >= 0) {
        return "its table would replace " + plan.SourcePath(replaced) + ", a file of this batch";
    }
    const int32_t maker = plan.TableMadeFrom(k);
    if (maker >= 0) {
        return "its table is the one made from " + plan.SourcePath(maker);
    }
    return std::string();
}

// Readies a unit's converter: its page, and the refusals of a table whose path is taken
// (`clash` says why) and of a picture that would replace a file of the batch or its log. Only
// the sources' paths are read, which no job changes.
void Prepare(Converter& converter, const BatchPlan& plan, const BatchUnit& unit,
             const std::string& logPath, const std::string& clash) {
    if (unit.pages > 0) {
        converter.SelectPage(unit.first, unit.end, unit.page, unit.pages);
    }
    if (!clash.empty()) {
        converter.RefuseOutput();
    }
    // The record and the CIF are refused as the picture is, but for another unit's path
    // under their name, which only a link could make theirs.
    for (const auto& side :
         {std::make_pair(FORMAT_JSON, "json"), std::make_pair(FORMAT_CIF, "cif")}) {
        const std::string path =
            (plan.Format() & side.first) != 0 ? converter.SideFilePath(side.second) : std::string();
        if (path.empty()) {
            continue;
        }
        const int32_t replaced = LinkedSource(unit, path);
        if (SamePath(path.c_str(), logPath.c_str())) {
            converter.RefuseSideFile(side.second, "it would replace the batch log");
        } else if (replaced >= 0) {
            converter.RefuseSideFile(side.second, "it would replace " + plan.SourcePath(replaced) +
                                                      ", a file of this batch");
        }
    }
    if ((plan.Format() & FORMAT_SVG) == 0) {
        return;  // no picture asked for
    }
    const std::string picture = converter.PicturePath();
    if (picture.empty()) {
        return;
    }
    if (SamePath(picture.c_str(), logPath.c_str())) {
        converter.RefusePicture("it would replace the batch log");
        return;
    }
    const int32_t named = unit.pictureIsPathOf;
    const int32_t replaced = named >= 0 ? named : LinkedSource(unit, picture);
    if (replaced >= 0) {
        converter.RefusePicture("it would replace " + plan.SourcePath(replaced) +
                                ", a file of this batch");
    }
}

// What one unit's conversion came to, before it is written into the unit.
struct Outcome {
    bool converted;
    std::string reason;
    std::string picture;
    HeldFile table;
    std::string scaled;
    std::vector<std::string> sideProblems;
    std::string cifNote;
    std::vector<std::string> diagnostics;
};

// Converts `unit` into `log`, with its table refused for `clash` (when not empty). Reads only
// the unit and the sources' paths, which no job changes, so a job may call it without the
// monitor.
Outcome ConvertOne(const BatchPlan& plan, const BatchUnit& unit, const std::string& logPath,
                   const std::string& clash, WindowHandle bar, TextStream& log) {
    Converter converter(unit.path.c_str(), plan.GivenOutput(unit.source), plan.Format());
    Prepare(converter, plan, unit, logPath, clash);
    converter.HoldTable();  // in place only once the log names it
    Outcome outcome;
    outcome.converted = converter.Convert(bar, log) == 1;
    outcome.table = converter.TakeHeldTable();
    const std::string prefix = PagePrefix(unit);
    outcome.reason =
        prefix + converter.Failure().reason + (clash.empty() ? "" : " (" + clash + ")");
    outcome.picture = converter.SvgProblem().empty() ? "" : prefix + converter.SvgProblem();
    outcome.scaled = converter.ScaleRangesText();
    for (const std::string& problem : converter.SideFileProblems()) {
        outcome.sideProblems.push_back(prefix + problem);
    }
    outcome.cifNote = converter.CifNote().empty() ? "" : prefix + converter.CifNote();
    for (const std::string& line : converter.Diagnostics()) {
        outcome.diagnostics.push_back(prefix + line);
    }
    return outcome;
}

void Settle(BatchPlan& plan, int32_t k, Outcome&& outcome) {
    BatchUnit& unit = plan.Unit(k);
    unit.converted = outcome.converted;
    unit.reason = std::move(outcome.reason);
    unit.picture = std::move(outcome.picture);
    unit.heldTable = std::move(outcome.table);
    unit.scaled = std::move(outcome.scaled);
    unit.endedAfterAbort = AbortRequested();
    unit.sideProblems = std::move(outcome.sideProblems);
    unit.cifNote = std::move(outcome.cifNote);
    unit.diagnostics = std::move(outcome.diagnostics);
    unit.done = true;
    plan.Settled(k);
    my_TestPoint(TEST_POINT_UNIT_ENDED, unit.path.c_str());
}

// The loop of a thread that shares a list of work with others, item by item: `take` (under
// the monitor) gives the next item, or false when there is none; `work` (outside it) does the
// item; `settle` (under it again) takes what the work gave.
template <typename Item, typename Take, typename Work, typename Give>
void EachUnderMonitor(Monitor& monitor, Take take, Work work, Give settle) {
    monitor.Enter();
    Item item{};
    while (take(item)) {
        monitor.Leave();
        auto done = work(item);
        monitor.Enter();
        settle(item, std::move(done));
    }
    monitor.Leave();
}

// The tables that placed ones replaced, handed to the batch's own thread to let go of while it
// waits for the jobs. Every field under
// `monitor`, a monitor of its own so that the jobs' comings and goings do not wake that thread;
// nobody holds it and the jobs' monitor at once.
struct Releases {
    Monitor monitor;
    std::vector<intptr_t> replaced;
    bool waiting = false;  // the batch's thread waits for some
    int ended = 0;         // jobs that have returned
};

// How many replaced tables may wait for the batch's thread. Letting go of one may take a few
// hundred microseconds of the disk's; jobs quicker than that thread let go of their own beyond
// this, so that the batch's end waits for no more than these.
constexpr std::size_t kMostWaitingReleases = 16;

// Hands the files to the batch's thread, unless too many wait for it already; false then.
bool HandOver(Releases& releases, std::vector<intptr_t>& replaced) {
    MonitorScope scope(releases.monitor);
    if (releases.replaced.size() + replaced.size() > kMostWaitingReleases) {
        return false;
    }
    releases.replaced.insert(releases.replaced.end(), replaced.begin(), replaced.end());
    replaced.clear();
    if (releases.waiting) {
        releases.monitor.Notify();
    }
    return true;
}

// The jobs' shared state; every field under `monitor`, the plan's units too.
struct Jobs {
    BatchPlan* plan;
    const std::string* logPath;
    TextStream* log;
    void (*finish)(BatchUnit&, void*);
    void* context;
    Releases* releases;
    Monitor monitor;
    int32_t next = 0;  // the next unit to start
    int32_t reach = kMostUnitsAhead;
    bool outOfReach = false;  // the jobs wait for the log to take half of their reach
    // The log's turn: one job at a time writes the blocks that are ready, outside the monitor.
    bool writing = false;
    bool logEnded = false;  // the block of a unit that ended after an abort was the last
};

// 1 when unit k may start: no unit before it with its table is still in progress (the units of
// one table start in their order, each once the one before it is done, so the last before k
// tells), and it is within reach of the first unit not yet finished.
bool MayStart(Jobs& jobs, int32_t k) {
    BatchPlan& plan = *jobs.plan;
    if (k - plan.HeldFrom() >= jobs.reach) {
        jobs.outOfReach = true;
    }
    if (jobs.outOfReach) {
        return false;
    }
    const int32_t before = plan.Unit(k).sameTableBefore;
    return before < 0 || plan.Ended(before);
}

// What a job converts: unit k, and why its table is refused (empty when it is not).
struct JobItem {
    int32_t k = 0;
    BatchUnit* unit = nullptr;  // stays where it is until the log's writer drops it
    std::string clash;
};

// Lets go of the replaced tables, which frees their blocks; `replaced` is empty after.
void ReleaseAll(std::vector<intptr_t>& replaced) {
    for (const intptr_t earlier : replaced) {
        my_ReleaseReplaced(earlier);
    }
    replaced.clear();
}

// Writes the blocks of the done units from the first one not yet written into the log, each
// flushed before its table takes its name, and hands each to `finish` in their order, then drops
// it. Called under the monitor by the job that has just settled a unit: the first to find the
// next unit done takes the log's turn, and while it writes, the units other jobs finish wait for
// it, which writes them too before it lets the turn go. So every job commits in its turn and
// none waits for a thread of the log's own.
void WriteReadyBlocks(Jobs& jobs) {
    BatchPlan& plan = *jobs.plan;
    std::vector<BatchUnit*> ready;
    std::vector<intptr_t> replaced;
    while (!jobs.writing && !jobs.logEnded && plan.HeldFrom() < plan.UnitCount() &&
           plan.Ended(plan.HeldFrom())) {
        jobs.writing = true;
        // The units are done and only the turn's holder drops them, so their blocks are read
        // without the monitor.
        ready.clear();
        for (int32_t k = plan.HeldFrom(); k < plan.UnitCount() && plan.Ended(k); ++k) {
            ready.push_back(&plan.Unit(k));
        }
        jobs.monitor.Leave();
        // After an abort the units that ended before it are written, as one job had written
        // them, and the first that ended after it is the last.
        std::size_t written = 0;
        bool last = false;
        for (BatchUnit* unit : ready) {
            *jobs.log << unit->block.c_str();
            jobs.log->Flush();  // each finished block stays, whatever ends the program later
            std::string().swap(unit->block);
            PlaceTable(*unit, *jobs.log, &replaced);
            ++written;
            if (unit->endedAfterAbort) {
                last = true;
                break;
            }
        }
        jobs.monitor.Enter();
        jobs.logEnded = last;
        for (std::size_t i = 0; i < written; ++i) {
            jobs.finish(*ready[i], jobs.context);  // under the monitor, as every front end call
            plan.DropFirst();
        }
        jobs.writing = false;
        if (jobs.outOfReach && jobs.next - plan.HeldFrom() <= jobs.reach / 2) {
            jobs.outOfReach = false;
            jobs.monitor.Notify();
        }
        if (replaced.empty()) {
            continue;
        }
        // The earlier tables' blocks are freed outside the turn and the monitor, so that the
        // next job writes the log meanwhile: by the batch's thread, or by this job when that
        // thread has enough to do (the job then converts no unit while the disk frees them).
        jobs.monitor.Leave();
        if (!HandOver(*jobs.releases, replaced)) {
            ReleaseAll(replaced);
        }
        jobs.monitor.Enter();
    }
}

void RunJob(void* shared) {
    Jobs& jobs = *static_cast<Jobs*>(shared);
    BatchPlan& plan = *jobs.plan;
    const int32_t count = plan.UnitCount();
    struct Converted {
        Outcome outcome;
        std::string block;
    };
    const auto take = [&](JobItem& item) {
        while (jobs.next < count && !AbortRequested() && !MayStart(jobs, jobs.next)) {
            my_TestPoint(TEST_POINT_UNIT_WAITS, plan.Unit(jobs.next).path.c_str());
            jobs.monitor.Wait();
        }
        if (jobs.next >= count || AbortRequested()) {
            jobs.monitor.Notify();  // an abort may have ended the jobs before the unit awaited
            return false;
        }
        item.k = jobs.next++;
        item.clash = OutputClash(plan, item.k, *jobs.logPath);
        // The unit stays where it is until the log's writer drops it, after this job is done.
        item.unit = &plan.Unit(item.k);
        // Every call of the front end is made under the monitor, so that it needs no lock.
        GetUiOps().file_begins(item.unit->source, item.unit->name.c_str(), item.k + 1, count);
        return true;
    };
    const auto convert = [&](const JobItem& item) {
        TextStream block;
        block.OpenInMemory(TextStream::BINARY);  // the log's line ends come when it is written
        Outcome outcome = ConvertOne(plan, *item.unit, *jobs.logPath, item.clash, nullptr, block);
        return Converted{std::move(outcome), block.TakeText()};
    };
    const auto settle = [&](const JobItem& item, Converted&& done) {
        item.unit->block = std::move(done.block);
        Settle(plan, item.k, std::move(done.outcome));
        jobs.monitor.Notify();  // a unit of the same table may start now
        WriteReadyBlocks(jobs);
    };
    EachUnderMonitor<JobItem>(jobs.monitor, take, convert, settle);
    MonitorScope scope(jobs.releases->monitor);
    ++jobs.releases->ended;
    jobs.releases->monitor.Notify();
}

// The batch's thread while `started` jobs run: lets go of the tables they replaced, until every
// job has returned.
void ReleaseReplacedUntilEnded(Releases& releases, int started) {
    std::vector<intptr_t> taken;
    MonitorScope scope(releases.monitor);
    while (releases.ended < started || !releases.replaced.empty()) {
        if (releases.replaced.empty()) {
            releases.waiting = true;
            releases.monitor.Wait();
            continue;
        }
        releases.waiting = false;
        taken.swap(releases.replaced);
        releases.monitor.Leave();
        ReleaseAll(taken);
        releases.monitor.Enter();
    }
    releases.waiting = false;
}

// Only a source that may be read is looked into: a FIFO would block the batch here. A source
// whose name is refused is converted whole, so that its one error line is written once.
template <typename Source>
void LookInto(Source& s) {
    const char* name = GetFileNamePart(s.path.c_str());
    s.name = name != nullptr ? name : s.path;
    std::string unused;
    if (name != nullptr && my_CheckSource(s.path.c_str(), unused) == SOURCE_READABLE) {
        s.pages = CountPages(s.path.c_str());
    }
}

// The sources looked into by several threads at once; every field under `monitor`.
template <typename Source>
struct Lookers {
    std::vector<Source>* sources;
    Monitor monitor;
    std::size_t next = 0;
};

template <typename Source>
void RunLooker(void* shared) {
    Lookers<Source>& lookers = *static_cast<Lookers<Source>*>(shared);
    const auto take = [&lookers](Source*& s) {
        if (lookers.next >= lookers.sources->size()) {
            return false;
        }
        s = &(*lookers.sources)[lookers.next++];
        return true;
    };
    const auto look = [](Source* s) {
        LookInto(*s);
        return 0;
    };
    EachUnderMonitor<Source*>(lookers.monitor, take, look, [](Source*, int) {});
}

// Looks into every source with up to `jobs` threads, this one and the crew's: a batch of many
// small plots would otherwise wait for each to be read once before its first conversion.
template <typename Source>
void LookIntoAll(std::vector<Source>& sources, int jobs, JobCrew& crew) {
    Lookers<Source> lookers;
    lookers.sources = &sources;
    crew.Start(std::min(jobs, static_cast<int>(sources.size())) - 1, RunLooker<Source>, &lookers);
    RunLooker<Source>(&lookers);
    crew.Wait();
}

}  // namespace

std::string PagePrefix(const BatchUnit& unit) {
    if (unit.pages == 0) {
        return std::string();
    }
    return PageOfText(unit.page, unit.pages) + ": ";
}

BatchPlan::BatchPlan(FileSet* fs, JobCrew& crew, const std::string& logPath)
    : format(fs->GetOutputFormat()) {
    fs->ResetCursor();
    for (const char* path = fs->NextPath(); path != nullptr; path = fs->NextPath()) {
        sources.emplace_back();
        sources.back().path = path;
    }
    LookIntoAll(sources, fs->GetJobs(), crew);
    PlaceOutputs(fs->GetOutputDirectory());
    SkipOwnOutputs(logPath);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const int32_t source = static_cast<int32_t>(i);
        Source& s = sources[i];
        s.firstUnit = unitCount;
        if (!s.skipped.empty()) {
            continue;  // no unit, and no path or table of the batch's
        }
        unitCount += s.pages > 0 ? s.pages : 1;
        PathUsers& users = sourcesByPath[PathKey(s.path.c_str())];
        if (users.first < 0) {
            users.first = source;
        } else if (users.second < 0) {
            users.second = source;
        }
        const std::string table = TableOf(source, 0, nullptr);
        if (!table.empty()) {
            s.tableKey = PathKey(table.c_str());
            sourcesByTable[s.tableKey].push_back(source);
        }
    }
    converted.assign(static_cast<std::size_t>(unitCount), false);
}

BatchUnit& BatchPlan::Unit(int32_t k) {
    if (k == Made()) {
        Make();
    }
    return held[static_cast<std::size_t>(k - heldFrom)];
}

bool BatchPlan::Ended(int32_t k) const {
    if (k < heldFrom) {
        return true;
    }
    return k < Made() && held[static_cast<std::size_t>(k - heldFrom)].done;
}

void BatchPlan::DropFirst() {
    held.pop_front();
    ++heldFrom;
}

void BatchPlan::Settled(int32_t k) {
    converted[static_cast<std::size_t>(k)] = Unit(k).converted;
}

int32_t BatchPlan::TableMadeFrom(int32_t k) const {
    const BatchUnit& unit = held[static_cast<std::size_t>(k - heldFrom)];
    if (unit.sameTableBefore < 0) {
        return -1;  // no earlier unit has its table
    }
    int32_t maker = -1;
    int32_t from = -1;
    ForEachEarlierWithTable(k, PathKey(unit.table.c_str()), [&](int32_t u, int32_t source) {
        if (converted[static_cast<std::size_t>(u)] && (maker < 0 || u < maker)) {
            maker = u;
            from = source;
        }
    });
    return from;
}

const char* BatchPlan::GivenOutput(int32_t source) const {
    return inDirectory ? sources[static_cast<std::size_t>(source)].output.c_str() : nullptr;
}

// Calls visit(converter) with a converter of a source's page (0: of the source as a whole) that
// names its outputs as the unit's converter will.
template <typename Visit>
void BatchPlan::WithProbe(int32_t source, int32_t page, Visit visit) const {
    const Source& s = sources[static_cast<std::size_t>(source)];
    Converter probe(s.path.c_str(), GivenOutput(source), format);
    if (page > 0) {
        probe.SelectPage(0, 0, page, s.pages);
    }
    visit(probe);
}

// The table of a source's page (0: of the source as a whole), and its picture's path when
// pictures are asked for: what the unit's converter will name them.
std::string BatchPlan::TableOf(int32_t source, int32_t page, std::string* picture) const {
    std::string table;
    WithProbe(source, page, [&](const Converter& probe) {
        if (picture != nullptr) {
            *picture = (format & FORMAT_SVG) != 0 ? probe.PicturePath() : std::string();
        }
        table = probe.OutputPath();
    });
    return table;
}

// The path of a claimed output of a source's page (0: of the source as a whole).
std::string BatchPlan::OutputOf(const Claim& claim, int32_t page) const {
    std::string path;
    WithProbe(claim.source, page, [&](const Converter& probe) {
        path =
            claim.extension == nullptr ? probe.OutputPath() : probe.SideFilePath(claim.extension);
    });
    return path;
}

// With an output directory, each source's table goes into it under the name it has beside
// its source; the files beside the table follow it there. Two sources of one name from
// different folders then have one table, which the first of them makes.
void BatchPlan::PlaceOutputs(const std::string& directory) {
    if (directory.empty()) {
        return;
    }
    inDirectory = true;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Source& s = sources[i];
        const std::string beside = Converter(s.path.c_str(), nullptr, format).OutputPath();
        if (!beside.empty()) {
            s.output = (std::filesystem::path(directory) / std::filesystem::path(beside).filename())
                           .string();
        }
    }
}

// Calls visit(claim, page) for every claim on the output whose key is `key`: the outputs of
// the sources converted whole, and page N of a source's whose output as a whole is STEM.EXT
// for a key STEM_pageN.EXT.
template <typename Visit>
void BatchPlan::ForEachClaim(const std::unordered_map<std::string, std::vector<Claim>>& claims,
                             const std::string& key, Visit visit) const {
    LookUpWholeAndPaged(
        claims, key,
        [&](const Claim& claim) {
            if (sources[static_cast<std::size_t>(claim.source)].pages == 0) {
                visit(claim, 0);
            }
        },
        [&](const Claim& claim, int32_t page) {
            if (sources[static_cast<std::size_t>(claim.source)].pages >= page &&
                ResolvedKey(OutputOf(claim, page), false) == key) {
                visit(claim, page);
            }
        });
}

// A file given that is the batch's own output is no source: the log (an earlier one, or none
// yet), or an output of another file given (its table, or a file beside the table that the
// format asks for), found by the paths as the file system leads them. A claim counts only from
// a file that is itself converted.
void BatchPlan::SkipOwnOutputs(const std::string& logPath) {
    const struct {
        bool asked;
        const char* extension;
        const char* kind;
    } kinds[] = {
        {true, nullptr, (format & FORMAT_CSV) != 0 ? "CSV table" : "table"},
        {(format & FORMAT_SVG) != 0, "svg", "picture"},
        {(format & FORMAT_JSON) != 0, "json", "JSON record"},
        {(format & FORMAT_CIF) != 0, "cif", "CIF"},
    };
    std::unordered_map<std::string, std::vector<Claim>> claims;
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const int32_t source = static_cast<int32_t>(i);
        keys.push_back(ResolvedKey(sources[i].path, true));
        for (const auto& kind : kinds) {
            if (!kind.asked) {
                continue;
            }
            const Claim claim{source, kind.extension, kind.kind};
            const std::string output = OutputOf(claim, 0);
            if (!output.empty()) {
                claims[ResolvedKey(output, false)].push_back(claim);
            }
        }
    }
    const std::string logKey = logPath.empty() ? std::string() : ResolvedKey(logPath, false);
    // Every claim first; then a file whose claims all come from files left out stays a source.
    std::vector<std::vector<std::pair<Claim, int32_t>>> claimsOn(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (keys[i] == logKey && IsMissingOrLog(sources[i].path)) {
            sources[i].skipped = "it is the batch's log";
            continue;
        }
        ForEachClaim(claims, keys[i], [&](const Claim& claim, int32_t page) {
            if (keys[static_cast<std::size_t>(claim.source)] != keys[i]) {
                claimsOn[i].emplace_back(claim, page);
            }
        });
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!claimsOn[i].empty() && IsPostScript(sources[i].path)) {
            continue;
        }
        for (const auto& on : claimsOn[i]) {
            const Source& maker = sources[static_cast<std::size_t>(on.first.source)];
            if (!claimsOn[static_cast<std::size_t>(on.first.source)].empty() ||
                !maker.skipped.empty()) {
                continue;
            }
            sources[i].skipped =
                std::string("it is the ") + on.first.kind + " of " + maker.name +
                (on.second > 0 ? " (" + PageOfText(on.second, maker.pages) + ")" : std::string());
            break;
        }
    }
}

// Calls visit(unit, source) for each unit before k whose table's key is `key`: the sources
// converted whole with that table, and the page N of each source whose table as a whole is
// STEM.EXT for a key STEM_pageN.EXT. A table of one source is no other's but in these two ways,
// so no table of every page need be kept.
template <typename Visit>
void BatchPlan::ForEachEarlierWithTable(int32_t k, const std::string& key, Visit visit) const {
    LookUpWholeAndPaged(
        sourcesByTable, key,
        [&](int32_t source) {
            const Source& s = sources[static_cast<std::size_t>(source)];
            if (s.pages == 0 && s.firstUnit < k) {
                visit(s.firstUnit, source);
            }
        },
        [&](int32_t source, int32_t page) {
            const Source& s = sources[static_cast<std::size_t>(source)];
            const int32_t unit = s.firstUnit + page - 1;
            if (s.pages >= page && unit < k &&
                PathKey(TableOf(source, page, nullptr).c_str()) == key) {
                visit(unit, source);
            }
        });
}

void BatchPlan::Make() {
    for (const Source* s = &sources[static_cast<std::size_t>(making)];
         !s->skipped.empty() || s->madePages >= std::max(s->pages, 1);
         s = &sources[static_cast<std::size_t>(making)]) {
        ++making;
    }
    Source& s = sources[static_cast<std::size_t>(making)];
    const int32_t k = Made();
    BatchUnit unit;
    unit.source = making;
    unit.path = s.path;
    unit.name = s.name;
    ++s.madePages;
    if (s.pages > 0) {
        unit.page = s.madePages;
        unit.pages = s.pages;
        if (unit.page == 1) {
            walk.reset(new PageWalk(s.path.c_str()));
        }
        // A source that has lost pages since they were counted gives the missing ones no bytes:
        // they fail as a file without a plot does.
        PageRange range;
        walk->Next(range);
        unit.first = range.first;
        unit.end = range.end;
        if (unit.page == s.pages) {
            walk.reset();  // its last page is found: the source is closed
        }
    }
    std::string picture;
    unit.table = TableOf(making, unit.page, &picture);
    if (!unit.table.empty()) {
        const std::string key = PathKey(unit.table.c_str());
        ForEachEarlierWithTable(k, key, [&unit](int32_t before, int32_t) {
            unit.sameTableBefore = std::max(unit.sameTableBefore, before);
        });
        const auto named = sourcesByPath.find(key);
        if (named != sourcesByPath.end()) {
            const PathUsers& users = named->second;
            unit.tableIsPathOf = users.first == making ? users.second : users.first;
        }
    }
    if (!picture.empty()) {
        const auto named = sourcesByPath.find(PathKey(picture.c_str()));
        unit.pictureIsPathOf = named != sourcesByPath.end() ? named->second.first : -1;
    }
    held.push_back(std::move(unit));
}

void ConvertUnit(BatchPlan& plan, int32_t k, const std::string& logPath, WindowHandle bar,
                 TextStream& log) {
    const std::string clash = OutputClash(plan, k, logPath);
    Settle(plan, k, ConvertOne(plan, plan.Unit(k), logPath, clash, bar, log));
}

void PlaceTable(BatchUnit& unit, TextStream& log, std::vector<intptr_t>* replaced) {
    if (!unit.converted || !unit.heldTable.Holds()) {
        return;
    }
    intptr_t earlier = -1;
    const int placed = unit.heldTable.Commit(replaced != nullptr ? &earlier : nullptr);
    if (earlier != -1) {
        replaced->push_back(earlier);
    }
    if (placed != 1) {
        // The block says the table was written: the log says after it that it is not there,
        // and so is the front end told.
        unit.converted = false;
        unit.reason =
            PagePrefix(unit) + ReasonOf(kOutputErrorLine) + " (" + TablePlacingProblem() + ")";
        log << kOutputErrorLine;
        log.Flush();
    }
}

void ConvertUnitsAtOnce(BatchPlan& plan, JobCrew& crew, int jobCount, const std::string& logPath,
                        TextStream& log, void (*finish)(BatchUnit&, void*), void* context) {
    Jobs jobs;
    jobs.plan = &plan;
    jobs.logPath = &logPath;
    jobs.log = &log;
    jobs.finish = finish;
    jobs.context = context;
    Releases releases;
    jobs.releases = &releases;
    const int started = crew.Start(jobCount, RunJob, &jobs);
    if (started == 0) {
        RunJob(&jobs);  // no thread could be made: this one converts them all and writes the log
    }
    ReleaseReplacedUntilEnded(releases, started);
    crew.Wait();
    // The units done but never written into the log leave no table.
    for (int32_t k = plan.HeldFrom(); k < plan.Made(); ++k) {
        plan.Unit(k).heldTable.Discard();
    }
}
