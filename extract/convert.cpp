// The conversion of one source file: calibration, the five passes, the table, the log block.
#include "output/file_camp.h"
#include "extract/extractor.h"
#include "support/abort_flag.h"  // AbortRequested
#include "support/messages.h"    // my_ConsistencyFailure
#include "support/paths.h"       // GetFileNamePart
#include "support/text_stream.h"
#include "support/ui_seam.h"  // post_position

namespace {

// The log's count line of a category.
struct CountLine {
    int32_t category;
    const char* prefix;
};

// The passes in their order, each with its count lines and the position posted after it.
struct Pass {
    int (oExtractor::*run)();
    CountLine lines[2];
    int lineCount;
    int position;
};
const Pass kPasses[] = {
    {&oExtractor::ExtractMarkers, {{CAT_EXP, "* Experimental( "}, {CAT_PLOT, "* Plot( "}}, 2, 50},
    {&oExtractor::ExtractCurves,
     {{CAT_THE, "* Theoretical curve( "}, {CAT_DIF, "* Difference curve( "}},
     2,
     60},
    {&oExtractor::ExtractTicks, {{CAT_REF, "* Reflection( "}, {}}, 1, 70},
    {&oExtractor::ExtractNotes, {{CAT_AUX, "* Auxiliary( "}, {}}, 1, 80},
    {&oExtractor::ExtractZeroLine, {{CAT_ZLINE, "* Zero-Line( "}, {}}, 1, 90},
};

// Moves the file's progress bar; 1 when the user has asked to abort since.
int PostAndAborted(WindowHandle bar, int position) {
    GetUiOps().post_position(bar, position);
    return AbortRequested();
}

}  // namespace

int oExtractor::Convert(WindowHandle bar, TextStream& log) {
    const char* name = GetFileNamePart(sourcePath);
    if (name == nullptr) {
        log << "Source File Name Error.\n";
        return 0;
    }
    log << "\n===================================\nINPUT : " << name;
    if (pageCount > 0) {
        log << " (page " << pageNumber << " of " << pageCount << ")";
    }
    log << "\n\n";
    if (started || buffer != nullptr || camp != nullptr) {
        return 0;  // one conversion per converter
    }
    BuildAutomaton();
    camp = new IFileCamp(CurveCategory);
    if (!OpenSource()) {
        return 0;
    }
    if (PostAndAborted(bar, 10)) {
        return 0;
    }
    if (FindBoundInOldFormat(&bounds) != 1) {
        log << "Either file format is not compatible, or source file has problem.\n";
        return 0;
    }
    if (PostAndAborted(bar, 20)) {
        return 0;
    }
    if (FindFrame() == 0) {
        log << "File format is not compatible. -Fr\n";
        return 0;
    }
    if (PostAndAborted(bar, 30)) {
        return 0;
    }
    FindExponents();
    if (AbortRequested()) {
        return 0;
    }
    if (CollectTickLabels() == 0) {
        log << "File format is not compatible. - Ng\n";
        return 0;
    }
    if (PostAndAborted(bar, 40)) {
        return 0;
    }
    started = 1;

    for (const Pass& pass : kPasses) {
        (this->*pass.run)();
        for (int i = 0; i < pass.lineCount; ++i) {
            const int32_t n = camp->CurveCount(pass.lines[i].category);
            if (n > 0) {
                log << pass.lines[i].prefix << n << " )\n";
            }
        }
        if (PostAndAborted(bar, pass.position)) {
            return 0;  // the curves so far go with the converter; no table is touched
        }
    }

    const int result = camp->WriteTable(outputPath, outputFormat, sourcePath);
    switch (result) {
        case 1: {
            const char* outputName = GetFileNamePart(outputPath);
            log << "\nOUTPUT: " << (outputName != nullptr ? outputName : outputPath)
                << "\n\n>>>> Conversion Success <<<<\n";
            break;
        }
        case -1:
            log << "Source file format problem.\n";
            break;
        case -2:
            log << "Error with output file.\n";
            break;
        case -3:
            log << "Error with Source file.\n";
            break;
        default:
            my_ConsistencyFailure("");  // the writer has no other result
    }
    GetUiOps().post_position(bar, 100);
    // A table that was not written is a failed file for the batch, not a success.
    return result == 1 ? 1 : 0;
}
