// The conversion of one source file: calibration, the five passes, the table, the log block.
#include <cerrno>
#include <cstring>  // strerror, strpbrk
#include <string>

#include "curves/curve_store.h"
#include "extract/converter.h"
#include "extract/log_lines.h"
#include "output/output_format.h"  // FORMAT_SVG
#include "output/svg_writer.h"     // WriteSvg
#include "output/table_writer.h"
#include "scan/pages.h"          // PageOfText
#include "scan/record_ring.h"    // SourceChanged
#include "scan/source_end.h"     // ReadSourceEnd
#include "support/abort_flag.h"  // AbortRequested
#include "support/files.h"       // my_CheckSource, my_DeleteFile
#include "support/messages.h"    // my_ConsistencyFailure
#include "support/paths.h"       // GetFileNamePart, SamePath, DirectoryEnd
#include "support/test_points.h"
#include "support/text_stream.h"
#include "support/ui_seam.h"  // post_position

namespace {

// The log's count line of a category.
struct CountLine {
    int32_t category;
    const char* prefix;
};

// Why a source fails with kSourceErrorLine although it can be read, for the front end.
const char kCutShort[] = "it ends before its last page does: cut short?";

// Moves the file's progress bar; whether the user has asked to abort since.
bool PostAndAborted(WindowHandle bar, int position) {
    GetUiOps().post_position(bar, position);
    return AbortRequested();
}

}  // namespace

// The stages in their order: the calibration, then the passes. A stage with a failure line
// ends the file with that line unless it returns 1; after each stage its count lines are
// written, its position posted (none: the abort flag is looked at all the same), and the
// conversion stops if the user has asked to abort.
struct Converter::Stage {
    int (*run)(Converter& converter);
    const char* failure;
    ConversionStage failing;  // the stage a failure names
    CountLine lines[2];
    int lineCount;
    int position;
};
const Converter::Stage Converter::kStages[] = {
    {[](Converter& c) { return c.calibrator.FindBounds() == BoundsResult::BOUNDS_FOUND ? 1 : 0; },
     "Either file format is not compatible, or source file has problem.\n",
     ConversionStage::STAGE_BOUNDS,
     {},
     0,
     20},
    {[](Converter& c) { return c.calibrator.FindFrame(); },
     "File format is not compatible. -Fr\n",
     ConversionStage::STAGE_FRAME,
     {},
     0,
     30},
    {[](Converter& c) { return c.calibrator.FindExponents(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {},
     0,
     0},
    {[](Converter& c) { return c.calibrator.CollectTickLabels(); },
     "File format is not compatible. - Ng\n",
     ConversionStage::STAGE_TICK_LABELS,
     {},
     0,
     40},
    {[](Converter& c) { return c.passes.ExtractMarkers(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {{CAT_EXP, "* Experimental( "}, {CAT_PLOT, "* Plot( "}},
     2,
     50},
    {[](Converter& c) { return c.passes.ExtractCurves(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {{CAT_THE, "* Theoretical curve( "}, {CAT_DIF, "* Difference curve( "}},
     2,
     60},
    {[](Converter& c) { return c.passes.ExtractTicks(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {{CAT_REF, "* Reflection( "}, {}},
     1,
     70},
    {[](Converter& c) { return c.passes.ExtractNotes(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {{CAT_AUX, "* Auxiliary( "}, {}},
     1,
     80},
    {[](Converter& c) { return c.passes.ExtractZeroLine(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {{CAT_ZLINE, "* Zero-Line( "}, {}},
     1,
     90},
    // Once every curve and the zero line are known.
    {[](Converter& c) { return c.passes.ReadScaleRanges(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {},
     0,
     0},
    {[](Converter& c) { return c.passes.UnscaleCurves(); },
     nullptr,
     ConversionStage::STAGE_NONE,
     {},
     0,
     0},
};
// The passes begin here: from then on the calibration stands.
const Converter::Stage* const Converter::kFirstPass = &Converter::kStages[4];

int Converter::Fail(TextStream& log, ConversionStage stage, const char* line) {
    log << line;
    failure = {stage, ReasonOf(line)};
    return 0;
}

int Converter::FailBecause(TextStream& log, ConversionStage stage, const char* line,
                           const std::string& why) {
    Fail(log, stage, line);
    if (!why.empty()) {
        failure.reason += " (" + why + ")";
    }
    return 0;
}

int Converter::FailSilently(ConversionStage stage, const std::string& why) {
    failure = {stage, why};
    return 0;
}

std::string Converter::PageSuffix() const {
    return pageCount > 0 ? " (" + PageOfText(pageNumber, pageCount) + ")" : std::string();
}

void Converter::DrawPicture(const char* sourceName, const PlotDescription& description) {
    const std::string picture = PicturePath();
    const char* svgPath = picture.c_str();
    if (picture.empty()) {
        svgProblem = "the picture has no path: the table's path gives none";
        return;
    }
    if (!pictureRefusal.empty()) {
        svgProblem = "the picture was not drawn: " + pictureRefusal;
        return;
    }
    if (SamePath(svgPath, sourcePath.c_str())) {
        svgProblem = "the picture was not drawn: it would replace its source";
        return;
    }
    const std::string title = sourceName + PageSuffix();
    // A held table is read where it waits.
    const char* table = heldTable.Holds() ? heldTable.TempPath() : outputPath.c_str();
    if (WriteSvg(table, svgPath, title.c_str(), &description, svgProblem) != 1) {
        // An earlier picture of this name would show what the table no longer holds.
        my_DeleteFile(svgPath);
    }
}

int Converter::Convert(WindowHandle bar, TextStream& log) {
    failure = {};
    svgProblem.clear();
    sideProblems.clear();
    cifNote.clear();
    const char* name = GetFileNamePart(sourcePath.c_str());
    if (name == nullptr) {
        return RefuseName(log);
    }
    WriteInputLine(log, name);
    if (!CheckAndOpenSource(log) || PostAndAborted(bar, 10) || !RunStages(bar, log)) {
        return 0;
    }
    // What was read is the source only if the source stayed as it was opened.
    if (ring.SourceChanged()) {
        return FailBecause(log, ConversionStage::STAGE_SOURCE, kSourceErrorLine,
                           "it changed while it was read");
    }
    const TableResult result = WriteOutput(log);
    if (result == TableResult::TABLE_ABORTED) {
        return 0;  // nothing of the table stays
    }
    const bool written = result == TableResult::TABLE_WRITTEN;
    if (written && (outputFormat & (FORMAT_SVG | FORMAT_JSON | FORMAT_CIF)) != 0) {
        const PlotDescription description = DescribePlot(name);
        if ((outputFormat & FORMAT_SVG) != 0) {
            DrawPicture(name, description);
        }
        if ((outputFormat & (FORMAT_JSON | FORMAT_CIF)) != 0) {
            WriteDescriptions(description);
        }
    }
    GetUiOps().post_position(bar, 100);
    // A table that was not written is a failed file for the batch, not a success.
    return written ? 1 : 0;
}

int Converter::RefuseName(TextStream& log) {
    if (pathTooLong) {
        return FailBecause(log, ConversionStage::STAGE_SOURCE, kNameErrorLine, LongPathReason());
    }
    if (sourcePath.empty()) {
        return Fail(log, ConversionStage::STAGE_SOURCE, kNameErrorLine);  // no source given
    }
    // A pattern of the Windows console that matched nothing stays as typed (cli/wildcards.h);
    // no Windows file name holds its "*" or "?", so it names a missing file.
    const char* last = sourcePath.c_str() + DirectoryEnd(sourcePath.c_str());
    if (std::strpbrk(last, "*?") != nullptr) {
        WriteInputLine(log, last);
        return FailSilently(ConversionStage::STAGE_SOURCE, std::strerror(ENOENT));
    }
    return FailBecause(log, ConversionStage::STAGE_SOURCE, kNameErrorLine, kPlainNameReason);
}

void Converter::WriteInputLine(TextStream& log, const char* name) {
    log << "\n===================================\nINPUT : " << name << PageSuffix().c_str()
        << "\n\n";
}

int Converter::CheckAndOpenSource(TextStream& log) {
    if (begun) {
        return FailSilently(ConversionStage::STAGE_REPEATED, "the file was converted already");
    }
    if (outputRefused) {
        return Fail(log, ConversionStage::STAGE_TABLE, kOutputErrorLine);
    }
    // A source that cannot be read stops here, before anything opens it: its block then ends
    // with its INPUT line.
    std::string unreadable;
    switch (my_CheckSource(sourcePath.c_str(), unreadable)) {
        case SOURCE_READABLE:
            break;
        case SOURCE_TOO_LARGE:
            // Its bytes past 2^31 - 1 could not be addressed.
            return FailBecause(log, ConversionStage::STAGE_SOURCE, kSourceErrorLine,
                               "larger than 2 GiB");
        case SOURCE_UNREADABLE:
            return FailSilently(ConversionStage::STAGE_SOURCE, unreadable);
    }
    automaton.Build();
    begun = true;
    // A half-copied file would give the points before its cut, and a table that looks whole.
    // Its own comments tell; the whole source is asked, even for one of its pages.
    if (ReadSourceEnd(sourcePath.c_str()) == SOURCE_END_CUT_SHORT) {
        return FailBecause(log, ConversionStage::STAGE_SOURCE, kSourceErrorLine, kCutShort);
    }
    if (!OpenSource()) {
        return FailSilently(ConversionStage::STAGE_SOURCE, std::strerror(errno));
    }
    return 1;
}

int Converter::RunStages(WindowHandle bar, TextStream& log) {
    for (const Stage& stage : kStages) {
        if (&stage == kFirstPass) {
            my_TestPoint(TEST_POINT_PASSES, sourcePath.c_str());
        }
        const int result = stage.run(*this);
        // A stage cut short by an abort may have failed for that alone.
        if (AbortRequested()) {
            return 0;  // the curves so far go with the converter; no table is touched
        }
        if (stage.failure != nullptr && result != 1) {
            return Fail(log, stage.failing, stage.failure);
        }
        for (int i = 0; i < stage.lineCount; ++i) {
            const int32_t n = store.CurveCount(stage.lines[i].category);
            if (n > 0) {
                log << stage.lines[i].prefix << n << " )\n";
            }
        }
        if (stage.position != 0) {
            GetUiOps().post_position(bar, stage.position);
        }
        if (AbortRequested()) {
            return 0;
        }
    }
    return 1;
}

TableResult Converter::WriteOutput(TextStream& log) {
    TableWriter writer(store);
    const TableResult result = writer.WriteTable(
        outputPath.c_str(), outputFormat, sourcePath.c_str(), holdsTable ? &heldTable : nullptr);
    switch (result) {
        case TableResult::TABLE_WRITTEN: {
            const char* outputName = GetFileNamePart(outputPath.c_str());
            log << "\nOUTPUT: " << (outputName != nullptr ? outputName : outputPath.c_str())
                << "\n\n>>>> Conversion Success <<<<\n";
            break;
        }
        case TableResult::TABLE_MIXED_DIRECTIONS:
            Fail(log, ConversionStage::STAGE_TABLE, kFormatProblemLine);
            break;
        case TableResult::TABLE_OUTPUT_FAILED:
            FailBecause(log, ConversionStage::STAGE_TABLE, kOutputErrorLine,
                        writer.OutputProblem());
            break;
        case TableResult::TABLE_CURVE_UNREAD:
            Fail(log, ConversionStage::STAGE_TABLE, kSourceErrorLine);
            break;
        case TableResult::TABLE_ABORTED:
            break;
    }
    return result;
}
