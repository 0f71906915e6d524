// Converter: the conversion of one GSAS PostScript file into one output table: its record ring,
// matcher and calibrator, the extraction passes, and the order of the stages.
#pragma once

#include <cstdint>  // int32_t
#include <string>
#include <vector>

#include "calibrate/calibrator.h"
#include "curves/curve_file.h"  // CurveMemory
#include "curves/curve_store.h"
#include "extract/passes.h"
#include "extract/scale_ranges.h"  // DescribeScaleRanges
#include "output/plot_description.h"
#include "output/table_writer.h"  // TableResult
#include "recognise/automaton.h"
#include "recognise/matcher.h"
#include "scan/record_ring.h"
#include "support/held_file.h"
#include "support/rects.h"
#include "support/ui_seam.h"  // WindowHandle

class TextStream;

// The stage of a conversion that failed.
enum class ConversionStage {
    STAGE_NONE,         // no failure: a success, an abort, or no conversion yet
    STAGE_REPEATED,     // the converter had converted already
    STAGE_SOURCE,       // the source: its name, its size, its end, its opening, or a change
    STAGE_BOUNDS,       // no drawing of some extent
    STAGE_FRAME,        // no plot frame
    STAGE_TICK_LABELS,  // no calibration from the tick labels
    STAGE_TABLE,        // the table: refused, its curves in mixed directions, or not written
};

// Why a conversion failed, and where.
struct ConversionFailure {
    ConversionStage stage = ConversionStage::STAGE_NONE;
    // Without a line end: the log's line (with why in parentheses, where more can be said), or
    // the system's words when the source could not be opened; empty after a success or an abort.
    std::string reason;
};

class Converter {
public:
    static constexpr int32_t kRingSize = 30;  // records of look-ahead over the source

    Converter(const char* sourcePath, const char* outputPath, int32_t outputFormat);
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The whole conversion: 1 when it reached the output stage and the table was written,
    // 0 when it stopped before (failure, abort) or the output stage failed.
    int Convert(WindowHandle bar, TextStream& log);
    // Why and where the last Convert failed.
    const ConversionFailure& Failure() const { return failure; }
    // Why the picture that FORMAT_SVG asks for was not drawn beside the table, without a line
    // end; empty when it was drawn or not asked for. A picture that fails never fails its file:
    // the log's block is that of the table alone.
    const std::string& SvgProblem() const { return svgProblem; }
    // The scale ranges GSAS drew the plot with ("x2 from 40, x4 from 60"), as its title says;
    // empty when it says none or the conversion did not get that far.
    std::string ScaleRangesText() const { return DescribeScaleRanges(passes.ScaleRanges()); }
    // The picture's path: the table's with the extension "svg"; empty when that gives none.
    std::string PicturePath() const { return SideFilePath("svg"); }
    // The path of a file beside the table: the table's with `extension`; empty when that gives
    // none.
    std::string SideFilePath(const char* extension) const;
    // Makes Convert write no JSON record (FORMAT_JSON) or CIF (FORMAT_CIF), with this reason,
    // because its path is taken; `extension` says which ("json", "cif").
    void RefuseSideFile(const char* extension, const std::string& why);
    // Why the record or CIF asked for was not written beside a written table, one reason each,
    // without line ends (a table stands without them).
    const std::vector<std::string>& SideFileProblems() const { return sideProblems; }
    // Why a CIF asked for was not made of a plot that gives none (one of another kind): said
    // to the user, but no failure. Empty otherwise.
    const std::string& CifNote() const { return cifNote; }
    // What the passes found, in words (Passes::Diagnostics).
    const std::vector<std::string>& Diagnostics() const { return passes.Diagnostics(); }
    // Makes Convert draw no picture, with this reason, because its path is taken (by another
    // file of the batch).
    void RefusePicture(const std::string& why) { pictureRefusal = why; }
    // Makes Convert refuse the table ("Error with output file.") before the source is read:
    // its path is taken already, by the batch log or another file's table.
    void RefuseOutput() { outputRefused = true; }
    // Makes Convert leave a whole table under its temporary name, for TakeHeldTable, so that
    // the batch puts it in place only once the log names it.
    void HoldTable() { holdsTable = true; }
    // The table a holding Convert wrote; empty when it wrote none.
    HeldFile TakeHeldTable() { return std::move(heldTable); }

    // Makes this a converter of page `number` of `count` of a source of several pages: only the
    // page's bytes are read, the log names the page, and the table is NAME_page<number>.txt
    // beside the source (no table path when that would not fit). Called before Convert.
    void SelectPage(int32_t first, int32_t end, int32_t number, int32_t count);

    // Opens the record ring over the source (its page); 1 when it is open.
    int OpenSource();

    // Read access for callers that inspect a conversion (the tests among them).
    const char* SourcePath() const { return sourcePath.c_str(); }
    const char* OutputPath() const { return outputPath.c_str(); }
    const CurveStore& Curves() const { return store; }

private:
    // The order of the stages (extract/convert.cpp), and the first of the passes.
    struct Stage;
    static const Stage kStages[];
    static const Stage* const kFirstPass;

    // The steps of Convert, each 1 when the conversion goes on (a failure or an abort is kept
    // and logged where it happens).
    void WriteInputLine(TextStream& log, const char* name);
    // Fails a source whose path the platform's rule refuses, saying why.
    int RefuseName(TextStream& log);
    int CheckAndOpenSource(TextStream& log);
    int RunStages(WindowHandle bar, TextStream& log);
    // Writes the table and its lines of the log; the result is the table writer's.
    TableResult WriteOutput(TextStream& log);

    // Writes a failure line to the log and keeps it as the reason; 0, the result of a failed
    // file.
    int Fail(TextStream& log, ConversionStage stage, const char* line);
    // Fail, with why in parentheses after the line in the failure (the log has the line alone).
    int FailBecause(TextStream& log, ConversionStage stage, const char* line,
                    const std::string& why);
    // " (page k of n)" for a page of a source of several pages, else empty.
    std::string PageSuffix() const;
    // Fails with the system's words and no log line.
    int FailSilently(ConversionStage stage, const std::string& why);
    // What the converted plot says of itself: its words, its axes' calibration
    // (extract/describe.cpp). Rewinds the ring.
    PlotDescription DescribePlot(const char* sourceName);
    // Draws the written table as NAME.svg beside it, titled with the source's name and showing
    // the plot's words; a failure is kept in svgProblem.
    void DrawPicture(const char* sourceName, const PlotDescription& description);
    // Writes the JSON record and the CIF the format asks for beside the written table
    // (extract/describe.cpp); problems go into sideProblems, a plot without CIF into cifNote.
    void WriteDescriptions(const PlotDescription& description);

    int32_t outputFormat;
    // Empty when the rule of the platform's paths refuses the source path for its length.
    // Never changed after construction: the stages below keep its text.
    const std::string sourcePath;
    std::string outputPath;  // empty when the source gives none
    bool pathTooLong;        // the source path is longer than the platform's paths may be
    // The stages over the source, each over the ones before it.
    RecordRing ring;
    Automaton automaton;  // built once the conversion begins
    ShapeFrame shapes;
    Matcher matcher;
    Calibrator calibrator;
    // What the curves of this conversion keep in memory. It outlives them: the store, declared
    // after it, goes first.
    CurveMemory curveMemory;
    CurveStore store;
    Passes passes;
    // Convert has begun: the automaton is built and the source checked.
    bool begun = false;
    // The page converted: its bytes, its number and the source's page count (0: the whole).
    int32_t pageFirst;
    int32_t pageEnd;
    int32_t pageNumber;
    int32_t pageCount;
    bool outputRefused = false;
    ConversionFailure failure;
    std::string svgProblem;
    std::string pictureRefusal;
    bool holdsTable = false;
    HeldFile heldTable;
    std::vector<std::string> sideProblems;
    std::string cifNote;
    std::string jsonRefusal;
    std::string cifRefusal;
};
