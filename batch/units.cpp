// The batch's units: planning, the conversion of one, and several jobs converting at once.
#include "batch/units.h"

#include <algorithm>  // min
#include <cerrno>
#include <cstring>  // strerror
#include <unordered_map>

#include "batch/file_set.h"
#include "batch/job_crew.h"
#include "extract/extractor.h"
#include "extract/log_lines.h"     // kOutputErrorLine
#include "output/output_format.h"  // FORMAT_SVG
#include "scan/pages.h"            // FindPages
#include "support/abort_flag.h"    // AbortRequested
#include "support/files.h"         // my_CheckSource, my_ProtectedSourceAt
#include "support/paths.h"         // GetFileNamePart, SamePath, PathKey
#include "support/sync.h"
#include "support/text_stream.h"

namespace {

// The unit of the batch's source that an output's path leads to through a link, or -1: the
// protected sources are noted in the units' order. The unit's own source under the output's
// very name is left to the writers, which refuse it themselves.
int32_t LinkedSource(const BatchUnit& unit, const std::string& output) {
    if (SamePath(output.c_str(), unit.path.c_str())) {
        return -1;
    }
    return my_ProtectedSourceAt(output.c_str());
}

// Why a unit's table may not be written, or empty when it may: its source, or the table, is
// the batch log, or an earlier unit of the batch made a table of the same name.
std::string OutputClash(const std::vector<BatchUnit>& units, std::size_t k,
                        const std::string& logPath) {
    const BatchUnit& unit = units[k];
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
        return "its table would replace " + units[static_cast<std::size_t>(replaced)].path +
               ", a file of this batch";
    }
    // The first earlier unit with this table that was converted made it.
    int32_t maker = -1;
    for (int32_t i = unit.sameTableBefore; i >= 0; i = units[i].sameTableBefore) {
        if (units[i].converted) {
            maker = i;
        }
    }
    if (maker >= 0) {
        return "its table is the one made from " + units[maker].path;
    }
    return std::string();
}

void SelectPageOf(oExtractor& extractor, const BatchUnit& unit) {
    if (unit.pages > 0) {
        extractor.SelectPage(unit.first, unit.end, unit.page, unit.pages);
    }
}

// Readies a unit's converter: its page, and the refusals of a table whose path is taken
// (`clash` says why) and of a picture that would replace a file of the batch or its log. Only
// the units' paths are read, which no job changes.
void Prepare(oExtractor& extractor, const std::vector<BatchUnit>& units, std::size_t k,
             int32_t format, const std::string& logPath, const std::string& clash) {
    SelectPageOf(extractor, units[k]);
    if (!clash.empty()) {
        extractor.RefuseOutput();
    }
    if ((format & FORMAT_SVG) == 0) {
        return;  // no picture asked for
    }
    const std::string picture = extractor.PicturePath();
    if (picture.empty()) {
        return;
    }
    if (SamePath(picture.c_str(), logPath.c_str())) {
        extractor.RefusePicture("it would replace the batch log");
        return;
    }
    const int32_t named = units[k].pictureIsPathOf;
    const int32_t replaced = named >= 0 ? named : LinkedSource(units[k], picture);
    if (replaced >= 0) {
        extractor.RefusePicture("it would replace " +
                                units[static_cast<std::size_t>(replaced)].path +
                                ", a file of this batch");
    }
}

// What one unit's conversion came to, before it is written into the unit.
struct Outcome {
    int32_t converted;
    std::string reason;
    std::string picture;
    HeldFile table;
    std::string scaled;
};

// Converts units[k] into `log`, with its table refused for `clash` (when not empty). Reads only
// the units' paths, which no job changes, so a job may call it without the monitor.
Outcome ConvertOne(const std::vector<BatchUnit>& units, std::size_t k, int32_t format,
                   const std::string& logPath, const std::string& clash, WindowHandle bar,
                   TextStream& log) {
    const BatchUnit& unit = units[k];
    oExtractor extractor(unit.path.c_str(), nullptr, format);
    Prepare(extractor, units, k, format, logPath, clash);
    extractor.HoldTable();  // in place only once the log names it
    Outcome outcome;
    outcome.converted = extractor.Convert(bar, log);
    outcome.table = extractor.TakeHeldTable();
    const std::string prefix = PagePrefix(unit);
    outcome.reason = prefix + extractor.Failure() + (clash.empty() ? "" : " (" + clash + ")");
    outcome.picture = extractor.SvgProblem().empty() ? "" : prefix + extractor.SvgProblem();
    outcome.scaled = extractor.ScaleRangesText();
    return outcome;
}

void Settle(BatchUnit& unit, Outcome&& outcome) {
    unit.converted = outcome.converted;
    unit.reason = std::move(outcome.reason);
    unit.picture = std::move(outcome.picture);
    unit.heldTable = std::move(outcome.table);
    unit.scaled = std::move(outcome.scaled);
    unit.done = 1;
}

// The jobs' shared state; every field under `monitor`.
struct Jobs {
    std::vector<BatchUnit>* units;
    int32_t format;
    const std::string* logPath;
    Monitor monitor;
    std::size_t next = 0;  // the next unit to start
};

// 1 when no unit before k with k's table is still in progress. The units of one table start
// in their order, each once the one before it is done, so the last before k tells.
bool MayStart(const std::vector<BatchUnit>& units, std::size_t k) {
    const int32_t before = units[k].sameTableBefore;
    return before < 0 || units[static_cast<std::size_t>(before)].done;
}

void RunJob(void* shared) {
    Jobs& jobs = *static_cast<Jobs*>(shared);
    std::vector<BatchUnit>& units = *jobs.units;
    jobs.monitor.Enter();
    for (;;) {
        while (jobs.next < units.size() && !AbortRequested() && !MayStart(units, jobs.next)) {
            jobs.monitor.Wait();
        }
        if (jobs.next >= units.size() || AbortRequested()) {
            break;
        }
        const std::size_t k = jobs.next++;
        const std::string clash = OutputClash(units, k, *jobs.logPath);
        // Every call of the front end is made under the monitor, so that it needs no lock.
        GetUiOps().file_begins(units[k].source, units[k].name.c_str(), static_cast<int32_t>(k + 1),
                               static_cast<int32_t>(units.size()));
        jobs.monitor.Leave();

        TextStream block;
        block.OpenInMemory(TextStream::BINARY);  // the log's line ends come when it is written
        Outcome outcome = ConvertOne(units, k, jobs.format, *jobs.logPath, clash, nullptr, block);

        jobs.monitor.Enter();
        units[k].block = block.TakeText();
        Settle(units[k], std::move(outcome));
        jobs.monitor.Notify();
    }
    jobs.monitor.Notify();  // an abort may have ended the jobs before the unit awaited
    jobs.monitor.Leave();
}

// Finds for each unit the last earlier unit with its table, the first unit of another source
// whose path its table is, and the first unit whose path its picture is (`pictures` holds the
// units' picture paths, empty for none), by the paths' keys.
void LinkTables(std::vector<BatchUnit>& units, const std::vector<std::string>& pictures) {
    struct Sources {
        int32_t first = -1;  // the first unit with the path
        int32_t other = -1;  // the first with the path from another source than `first`'s
    };
    std::unordered_map<std::string, Sources> paths;
    for (std::size_t i = 0; i < units.size(); ++i) {
        Sources& s = paths[PathKey(units[i].path.c_str())];
        if (s.first < 0) {
            s.first = static_cast<int32_t>(i);
        } else if (s.other < 0 &&
                   units[static_cast<std::size_t>(s.first)].source != units[i].source) {
            s.other = static_cast<int32_t>(i);
        }
    }
    std::unordered_map<std::string, int32_t> lastWithTable;
    for (std::size_t i = 0; i < units.size(); ++i) {
        BatchUnit& unit = units[i];
        if (!pictures[i].empty()) {
            const auto named = paths.find(PathKey(pictures[i].c_str()));
            unit.pictureIsPathOf = named != paths.end() ? named->second.first : -1;
        }
        if (unit.table.empty()) {
            continue;
        }
        const std::string key = PathKey(unit.table.c_str());
        const auto named = paths.find(key);
        if (named != paths.end()) {
            const Sources& s = named->second;
            const bool firstIsOwn = units[static_cast<std::size_t>(s.first)].source == unit.source;
            unit.tableIsPathOf = firstIsOwn ? s.other : s.first;
        }
        const auto last = lastWithTable.find(key);
        unit.sameTableBefore = last != lastWithTable.end() ? last->second : -1;
        lastWithTable[key] = static_cast<int32_t>(i);
    }
}

// A source as the plan finds it: its name, and its pages.
struct Source {
    std::string path;
    std::string name;               // the file name part; the whole path for a refused name
    std::vector<PageRange> ranges;  // none for a source converted whole
};

// Only a source that may be read is looked into: a FIFO would block the batch here. A source
// whose name is refused is converted whole, so that its one error line is written once.
void LookInto(Source& s) {
    const char* name = GetFileNamePart(s.path.c_str());
    s.name = name != nullptr ? name : s.path;
    std::string unused;
    if (name != nullptr && my_CheckSource(s.path.c_str(), unused) == SOURCE_READABLE) {
        s.ranges = FindPages(s.path.c_str());
    }
}

// The sources looked into by several threads at once; every field under `monitor`.
struct Lookers {
    std::vector<Source>* sources;
    Monitor monitor;
    std::size_t next = 0;
};

void RunLooker(void* shared) {
    Lookers& lookers = *static_cast<Lookers*>(shared);
    lookers.monitor.Enter();
    while (lookers.next < lookers.sources->size()) {
        Source& s = (*lookers.sources)[lookers.next++];
        lookers.monitor.Leave();
        LookInto(s);
        lookers.monitor.Enter();
    }
    lookers.monitor.Leave();
}

// Looks into every source with up to `jobs` threads, this one and the crew's: a batch of many
// small plots would otherwise wait for each to be read once before its first conversion.
void LookIntoAll(std::vector<Source>& sources, int jobs, JobCrew& crew) {
    Lookers lookers;
    lookers.sources = &sources;
    crew.Start(std::min(jobs, static_cast<int>(sources.size())) - 1, RunLooker, &lookers);
    RunLooker(&lookers);
    crew.Wait();
}

}  // namespace

std::string PagePrefix(const BatchUnit& unit) {
    if (unit.pages == 0) {
        return std::string();
    }
    return "page " + std::to_string(unit.page) + " of " + std::to_string(unit.pages) + ": ";
}

std::vector<BatchUnit> PlanUnits(FileSet* fs, JobCrew& crew) {
    std::vector<Source> sources;
    fs->ResetCursor();
    for (const char* path = fs->NextPath(); path != nullptr; path = fs->NextPath()) {
        sources.push_back(Source{path, std::string(), {}});
    }
    LookIntoAll(sources, fs->GetJobs(), crew);
    std::vector<BatchUnit> units;
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        const char* path = s.path.c_str();
        const int32_t pages = static_cast<int32_t>(s.ranges.size());
        for (int32_t page = 0; page < (pages > 0 ? pages : 1); ++page) {
            BatchUnit unit;
            unit.source = static_cast<int32_t>(i);
            unit.path = s.path;
            unit.name = s.name;
            if (pages > 0) {
                unit.page = page + 1;
                unit.pages = pages;
                unit.first = s.ranges[static_cast<std::size_t>(page)].first;
                unit.end = s.ranges[static_cast<std::size_t>(page)].end;
            }
            oExtractor probe(path, nullptr, fs->GetOutputFormat());
            SelectPageOf(probe, unit);
            unit.table = probe.OutputPath();
            pictures.push_back((fs->GetOutputFormat() & FORMAT_SVG) != 0 ? probe.PicturePath()
                                                                         : std::string());
            units.push_back(std::move(unit));
        }
    }
    LinkTables(units, pictures);
    return units;
}

void ConvertUnit(std::vector<BatchUnit>& units, std::size_t k, int32_t format,
                 const std::string& logPath, WindowHandle bar, TextStream& log) {
    const std::string clash = OutputClash(units, k, logPath);
    Settle(units[k], ConvertOne(units, k, format, logPath, clash, bar, log));
}

void PlaceTable(BatchUnit& unit, TextStream& log) {
    if (unit.converted == 1 && unit.heldTable.Holds() && unit.heldTable.Commit() != 1) {
        // The block says the table was written: the log says after it that it is not there,
        // and so is the front end told.
        unit.converted = 0;
        unit.reason = PagePrefix(unit) + ReasonOf(kOutputErrorLine) +
                      " (the table could not be put in place: " + std::strerror(errno) + ")";
        log << kOutputErrorLine;
        log.Flush();
    }
}

void ConvertUnitsAtOnce(std::vector<BatchUnit>& units, JobCrew& crew, int jobCount, int32_t format,
                        const std::string& logPath, TextStream& log,
                        void (*finish)(BatchUnit&, void*), void* context) {
    Jobs jobs;
    jobs.units = &units;
    jobs.format = format;
    jobs.logPath = &logPath;
    if (crew.Start(jobCount, RunJob, &jobs) == 0) {
        RunJob(&jobs);  // no thread could be made: this one converts them all
    }
    jobs.monitor.Enter();
    for (std::size_t k = 0; k < units.size(); ++k) {
        while (!units[k].done && !(AbortRequested() && k >= jobs.next)) {
            jobs.monitor.Wait();
        }
        if (!units[k].done) {
            break;  // never started: the abort came first
        }
        // Only this thread writes the log, so the jobs need not wait for the disk.
        std::string block;
        block.swap(units[k].block);
        jobs.monitor.Leave();
        log << block.c_str();
        log.Flush();  // each finished block stays, whatever ends the program later
        PlaceTable(units[k], log);
        jobs.monitor.Enter();
        finish(units[k], context);  // under the monitor, as every call of the front end
        if (AbortRequested()) {
            break;
        }
    }
    jobs.monitor.Leave();
    crew.Wait();
    // The units done but never written into the log leave no table.
    for (BatchUnit& unit : units) {
        unit.heldTable.Discard();
    }
}
