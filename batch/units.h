// The files of a batch in their order (a source, or one page of a source of several pages),
// and their conversion by one job or by several at once.
#pragma once

#include <cstdint>  // int32_t
#include <string>
#include <vector>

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
    // Found when the batch is planned: the last earlier unit with the same table (-1 for
    // none), the first unit of another source whose path is this unit's table (-1), and, when
    // pictures are asked for, the first unit whose path is this unit's picture (-1).
    int32_t sameTableBefore = -1;
    int32_t tableIsPathOf = -1;
    int32_t pictureIsPathOf = -1;

    // What its conversion came to.
    int32_t done = 0;
    int32_t converted = 0;
    std::string block;    // its log block, when converted apart from the log
    std::string reason;   // why it failed, as the front end is told
    std::string picture;  // why its picture was not drawn, when one was asked for
    // A converted unit's table under its temporary name, until its log block is written.
    HeldFile heldTable;
    std::string scaled;  // the ranges its plot was drawn larger in, when its title says so
};

// "page k of n: " for a page of a source of several pages, else empty: what goes before what
// the front end is told of the unit.
std::string PagePrefix(const BatchUnit& unit);

// One unit per source, or per page of a source of several pages; pages are looked for only in
// a source that may be read, by as many threads as the set has jobs (the crew's among them).
std::vector<BatchUnit> PlanUnits(FileSet* fs, JobCrew& crew);

// Converts units[k] into `log`, its table refused where the batch log's path or an earlier
// converted unit's table already takes its path; the unit's results are filled in, its table
// held for PlaceTable.
void ConvertUnit(std::vector<BatchUnit>& units, std::size_t k, int32_t format,
                 const std::string& logPath, WindowHandle bar, TextStream& log);

// Puts a converted unit's held table in place, once its log block is written. A table that
// cannot be put in place makes the unit a failed one, and the log says so after the block.
void PlaceTable(BatchUnit& unit, TextStream& log);

// Converts the units with `jobs` jobs (2 or more) on the crew's threads; as soon as a unit and
// every unit before it are done, writes its log block to `log`, flushed, puts its table in
// place and hands the unit to `finish`, in their order; after an abort, the tables of the units
// whose blocks were not written go. The jobs tell the front end that a unit begins, and `finish` is
// called under the jobs' lock, one at a time, so the front end's calls need no lock of their own. A
// unit is started only when no earlier unit with the same table is still in progress, so the
// results are those of one job. After an abort no unit is started, and `finish` is not called for
// one never started. Returns once every job has ended.
void ConvertUnitsAtOnce(std::vector<BatchUnit>& units, JobCrew& crew, int jobs, int32_t format,
                        const std::string& logPath, TextStream& log,
                        void (*finish)(BatchUnit&, void*), void* context);
