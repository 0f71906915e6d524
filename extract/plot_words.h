// The words of a GSAS plot: every text of the page that is neither a number nor a power of
// ten, decoded from GSAS's escapes, placed (title lines, axis names, others) and interpreted
// where GSAS always writes the same words.
#pragma once

#include <string>

#include "output/plot_description.h"
#include "support/rects.h"  // RECT

class Matcher;
class RecordRing;

// The text as UTF-8: "\g" and a letter is the Greek letter of that letter and case in the
// Hershey fonts GSAS draws with ("\gH" Θ, "\gm" μ, "\gD" Δ); "\u" and "\d" begin a superscript
// and a subscript and end each other, their characters written in Unicode's superscript and
// subscript forms where it has them; "\(", "\)" and "\\" are PostScript's own escapes. A byte
// above 0x7F is taken as Latin-1. Any other backslash stays as written.
std::string DecodeGsasText(const std::string& raw);

// What an axis's name says: its quantity and unit, from the names GSAS writes ("2\gH, deg",
// "TOF, msec", "Counts/\gmsec."); quantity "unknown" and no unit for any other name.
void InterpretAxisTitle(const std::string& raw, std::string& quantity, std::string& unit);

// What the title lines say (GSAS's first line ends in "Hist  n"; its second holds the
// radiation, the cycle and the kind of plot; a third, at the page's foot, the scale ranges):
// fills the description's interpreted fields from its titles. Nothing else is read into them.
void InterpretTitles(PlotDescription& description);

// Reads the words of the page from the ring (rewound through `matcher`) into `description`:
// the unrotated texts above the frame and those below the X axis's name are the title lines,
// top to bottom; the highest unrotated text below the frame is the X axis's name, the first
// rotated text left of it the Y axis's; every other text is one of the others. Blank texts are
// placed, then left out. `sourcePath` is read again for each text's line as written.
void ReadPlotWords(RecordRing& ring, Matcher& matcher, const RECT& frame, const char* sourcePath,
                   PlotDescription& description);
