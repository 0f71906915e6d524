// The files of a batch in their order (a source, or one page of a source of several pages),
// and their conversion by one job or by several at once.
#pragma once

#include <cstdint>  // int32_t, intptr_t
#include <deque>
#include <memory>  // unique_ptr
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/pages.h"  // PageWalk
#include "support/held_file.h"
#include "support/ui_seam.h"  // WindowHandle

class FileSet;
class JobCrew;
class TextStream;

struct BatchUnit {
    int32_t source = 0;  // 0-based, in the set's order
    int32_t page = 0;    // 1-based; 0 for a source converted whole
    int32_t pages = 0;   // the source's page count; 0 for a source converted whole
    int32_t first = 0;   // the page's bytes [first, end)
    int32_t end = 0;
    std::string path;
    std::string name;   // the file name part as the log names it, or the whole path
    std::string table;  // the table's path, empty when it has none
    // Found when the unit is made: the last earlier unit with the same table (-1 for none),
    // the first source other than its own whose path is this unit's table (-1), and, when
    // pictures are asked for, the first source whose path is this unit's picture (-1).
    int32_t sameTableBefore = -1;
    int32_t tableIsPathOf = -1;
    int32_t pictureIsPathOf = -1;

    // What its conversion came to.
    bool done = false;
    bool converted = false;
    // Its conversion ended once the user had asked to abort: cut short, or done just then. The
    // batch writes no block after such a unit's, as one job writes none after the file in
    // progress.
    bool endedAfterAbort = false;
    std::string block;    // its log block, when converted apart from the log
    std::string reason;   // why it failed, as the front end is told
    std::string picture;  // why its picture was not drawn, when one was asked for
    // Why its JSON record or CIF was not written, when asked for; and why it gives no CIF,
    // for a plot of another kind (no failure).
    std::vector<std::string> sideProblems;
    std::string cifNote;
    // A converted unit's table under its temporary name, until its log block is written.
    HeldFile heldTable;
    std::string scaled;  // the ranges its plot was drawn larger in, when its title says so
    // What its conversion found, in words, as the front end is told them with its block.
    std::vector<std::string> diagnostics;
};

// How a batch log begins: a file given under the log's name that begins so is an earlier log,
// left out of the batch; any other file there is one to convert.
inline constexpr char kLogHeadStart[] = "DIRECTORY: ";

// "page k of n: " for a page of a source of several pages, else empty: what goes before what
// the front end is told of the unit.
std::string PagePrefix(const BatchUnit& unit);

// The units of a batch: one per source, or per page of a source of several pages. The batch is
// planned as its sources and their page counts; a unit is made, with its page's bytes, when it
// is first asked for, in the batch's order, and held until it is dropped, so that what a batch
// holds does not grow with its pages. Of a dropped unit only whether it converted is kept.
class BatchPlan {
public:
    // Counts the pages of every source that may be read, by as many threads as the set has
    // jobs (the crew's among them), and leaves out the files given that are the batch's own
    // outputs: its log at `logPath`, or what one of its other files will write.
    BatchPlan(FileSet* fs, JobCrew& crew, const std::string& logPath);
    BatchPlan(const BatchPlan&) = delete;
    BatchPlan& operator=(const BatchPlan&) = delete;

    int32_t UnitCount() const { return unitCount; }
    int32_t SourceCount() const { return static_cast<int32_t>(sources.size()); }
    const std::string& SourcePath(int32_t source) const { return sources[source].path; }
    int32_t Format() const { return format; }
    // Why a file given is left out of the batch ("it is the table of run1.ps"); empty for one
    // it converts.
    const std::string& SkipReason(int32_t source) const { return sources[source].skipped; }
    // The table's path for the source's converter: null for beside the source, the path in
    // the output directory when the set has one.
    const char* GivenOutput(int32_t source) const;

    // Unit k, held: k is the first unit not dropped or after it, and at most the next to make.
    BatchUnit& Unit(int32_t k);
    // Whether unit k has been made and is done.
    bool Ended(int32_t k) const;
    // How many units have been made, and the first one held.
    int32_t Made() const { return heldFrom + static_cast<int32_t>(held.size()); }
    int32_t HeldFrom() const { return heldFrom; }
    // Drops the first unit held, which is done.
    void DropFirst();
    // Writes down what unit k's conversion came to, for the units after it with its table.
    void Settled(int32_t k);
    // The source of the first unit before k with k's table that was converted (the table is
    // that unit's), or -1.
    int32_t TableMadeFrom(int32_t k) const;

private:
    struct Source {
        std::string path;
        std::string name;      // the file name part; the whole path for a refused name
        std::string tableKey;  // its table's key, as a whole source; empty for none
        int32_t pages = 0;     // 0: converted whole
        int32_t firstUnit = 0;
        int32_t madePages = 0;  // of its units, how many are made
        std::string output;     // its table in the output directory; empty for none there
        std::string skipped;    // why it is left out of the batch; empty when it is converted
    };
    // An output a source writes: which file of its, and what the user is told it is.
    struct Claim {
        int32_t source;
        const char* extension;  // null for its table, else the file beside the table
        const char* kind;       // "table", "picture", ...
    };
    struct PathUsers {
        int32_t first = -1;   // the first source with the path
        int32_t second = -1;  // the next one
    };

    void Make();
    template <typename Visit>
    void WithProbe(int32_t source, int32_t page, Visit visit) const;
    std::string TableOf(int32_t source, int32_t page, std::string* picture) const;
    std::string OutputOf(const Claim& claim, int32_t page) const;
    void PlaceOutputs(const std::string& directory);
    void SkipOwnOutputs(const std::string& logPath);
    template <typename Visit>
    void ForEachClaim(const std::unordered_map<std::string, std::vector<Claim>>& claims,
                      const std::string& key, Visit visit) const;
    template <typename Visit>
    void ForEachEarlierWithTable(int32_t k, const std::string& key, Visit visit) const;

    int32_t format;
    bool inDirectory = false;  // the outputs go into the set's output directory
    std::vector<Source> sources;
    int32_t unitCount = 0;
    int32_t making = 0;  // the source whose units are being made
    std::unordered_map<std::string, PathUsers> sourcesByPath;
    std::unordered_map<std::string, std::vector<int32_t>> sourcesByTable;  // in their order
    std::unique_ptr<PageWalk> walk;  // over the pages of the source whose units are being made
    std::deque<BatchUnit> held;      // the units from heldFrom on, in their order
    int32_t heldFrom = 0;
    std::vector<bool> converted;  // one for each unit
};

// Converts unit k into `log`, its table refused where the batch log's path or an earlier
// converted unit's table already takes its path; the unit's results are filled in, its table
// held for PlaceTable.
void ConvertUnit(BatchPlan& plan, int32_t k, const std::string& logPath, WindowHandle bar,
                 TextStream& log);

// Puts a converted unit's held table in place, once its log block is written. A table that
// cannot be put in place makes the unit a failed one, and the log says so after the block.
// Given `replaced`, the file the table replaced is added there for my_ReleaseReplaced.
void PlaceTable(BatchUnit& unit, TextStream& log, std::vector<intptr_t>* replaced = nullptr);

// Converts the units with `jobs` jobs (2 or more) on the crew's threads; as soon as a unit and
// every unit before it are done, the job that finished the last of them writes its log block to
// `log`, flushed, puts its table in place and hands the unit to `finish`, in their order, then
// drops it (one job at a time: the log's turn passes from job to job); after an abort, the
// tables of the units whose blocks were not written go. The jobs tell the front end that a unit
// begins, and `finish` is called under the jobs' lock, one at a time, so the front end's calls
// need no lock of their own. A unit is started only when no earlier unit with the same table is
// still in progress, so the results are those of one job, and only within a bounded reach of
// the first unit whose block is not yet written. After an abort no unit is started, the blocks
// are written up to the first unit that ended after it, and `finish` is not called for a unit
// whose block is not written. Returns once every job has ended.
void ConvertUnitsAtOnce(BatchPlan& plan, JobCrew& crew, int jobs, const std::string& logPath,
                        TextStream& log, void (*finish)(BatchUnit&, void*), void* context);
