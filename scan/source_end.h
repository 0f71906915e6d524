// What a source's document structuring comments (DSC) tell of its end: whether it is whole.
#pragma once

enum SourceEnd {
    SOURCE_END_UNKNOWN,  // no "%!PS-Adobe" at its start (or it cannot be read): nothing is said
    SOURCE_END_WHOLE,
    // Its last page has no "showpage" line after its drawing (for an encapsulated file, no
    // "showpage", "%%Trailer" or "%%EOF" line), or its header defers a comment "(atend)" and
    // no "%%Trailer" line follows: the file ends before its writer was done.
    SOURCE_END_CUT_SHORT,
};

// Looks at the first lines of the source and at its last page, read from the end backwards
// (every line up to the showpage, usually a few: a source is never read whole for this).
SourceEnd ReadSourceEnd(const char* path);
