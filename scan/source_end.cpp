// ReadSourceEnd: the header comments of a source read forwards, its last page backwards.
#include "scan/source_end.h"

#include <algorithm>  // min
#include <cstdio>     // fopen, fread, fseek, ftell
#include <cstring>    // strncmp, strstr
#include <string>

#include "scan/record.h"   // ClassifyLine, SplitTokens
#include "support/text.h"  // TrimBlanks

namespace {

// A line is judged by its start: a DSC keyword, or the one piece the classifier would read.
constexpr std::size_t kLineKept = 255;
constexpr long kBlockBytes = 4096;
// The header comments: GSAS writes six lines; a header of more is read this far.
constexpr long kHeaderBytes = 64 * 1024;

class SourceFile {
public:
    explicit SourceFile(const char* path)
        : file(path != nullptr ? std::fopen(path, "rb") : nullptr) {}
    ~SourceFile() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool IsOpen() const { return file != nullptr; }
    long Length() { return std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1; }
    // The n bytes at `offset`, whole or not at all.
    bool ReadAt(long offset, char* bytes, long n) {
        return std::fseek(file, offset, SEEK_SET) == 0 &&
               std::fread(bytes, 1, static_cast<std::size_t>(n), file) ==
                   static_cast<std::size_t>(n);
    }

private:
    std::FILE* file;
};

bool StartsWith(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

// What a line, trimmed, tells the walk back from the end.
enum LineRole {
    LINE_NOTHING,
    LINE_TRAILER,
    LINE_END_OF_FILE,  // "%%EOF"
    LINE_PAGE_START,
    LINE_SHOWPAGE,
    LINE_DRAWING
};

LineRole RoleOf(const std::string& bytes) {
    char line[kLineKept + 1];
    const std::size_t n = std::min(bytes.size(), kLineKept);
    bytes.copy(line, n);
    line[n] = '\0';
    if (TrimBlanks(line) == 0) {
        return LINE_NOTHING;
    }
    if (StartsWith(line, "%%Trailer")) {
        return LINE_TRAILER;
    }
    if (StartsWith(line, "%%EOF")) {
        return LINE_END_OF_FILE;
    }
    if (StartsWith(line, "%%Page:")) {
        return LINE_PAGE_START;
    }
    if (line[0] == '%') {
        return LINE_NOTHING;  // a comment draws nothing
    }
    char tokens[kTokenSlots][kTokenSize];
    const int count = SplitTokens(line, tokens);
    for (int i = 0; i < count; ++i) {
        if (SameText(tokens[i], "showpage")) {
            return LINE_SHOWPAGE;
        }
    }
    // Any form the classifier knows draws (or sets up drawing); the other lines, such as the
    // procedure definitions of a prolog or an "end" after the page, say nothing.
    return ClassifyLine(line) != RK_OTHER ? LINE_DRAWING : LINE_NOTHING;
}

// 1 when the header comments defer one of their values to the trailer: "%%Pages: (atend)".
bool HeaderDefers(const std::string& head) {
    std::string line;
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] != '\n') {
            line += head[i];
            continue;
        }
        if (line.compare(0, 1, "%") != 0 || StartsWith(line.c_str(), "%%EndComments")) {
            return false;  // the header ends at its first line that is no comment
        }
        if (StartsWith(line.c_str(), "%%") && line.find("(atend)") != std::string::npos) {
            return true;
        }
        line.clear();
    }
    return false;
}

// Walks the lines from the end back to the first that decides: a showpage ends the last
// page's drawing; a drawing line, the page's own start or the source's start before any
// showpage show the page unfinished. An encapsulated file (`encapsulated`) may leave its
// showpage to the program that places it: its trailer or end-of-file comment after the
// drawing shows it whole.
SourceEnd WalkBack(SourceFile& source, long length, bool defers, bool encapsulated) {
    bool trailer = false;
    bool endComment = false;  // a %%Trailer or %%EOF line follows
    const auto decide = [&](LineRole role, SourceEnd& end) {
        switch (role) {
            case LINE_NOTHING:
                return false;
            case LINE_TRAILER:
                trailer = true;
                endComment = true;
                return false;
            case LINE_END_OF_FILE:
                endComment = true;
                return false;
            case LINE_SHOWPAGE:
                end = defers && !trailer ? SOURCE_END_CUT_SHORT : SOURCE_END_WHOLE;
                return true;
            case LINE_DRAWING:
                end = encapsulated && endComment && (trailer || !defers) ? SOURCE_END_WHOLE
                                                                         : SOURCE_END_CUT_SHORT;
                return true;
            case LINE_PAGE_START:
                end = SOURCE_END_CUT_SHORT;
                return true;
        }
        return false;
    };
    char block[kBlockBytes];
    std::string partial;  // the start of the line that runs on past the bytes read, cut short
    SourceEnd end = SOURCE_END_CUT_SHORT;
    for (long pos = length; pos > 0;) {
        const long n = std::min(pos, kBlockBytes);
        pos -= n;
        if (!source.ReadAt(pos, block, n)) {
            return SOURCE_END_UNKNOWN;
        }
        long lineEnd = n;  // the bytes of the block from here on belong to lines seen
        for (long i = n; i-- > 0;) {
            if (block[i] != '\n') {
                continue;
            }
            std::string line(block + i + 1, block + std::min(lineEnd, i + 1 + long{kLineKept}));
            line += partial;
            partial.clear();
            if (decide(RoleOf(line), end)) {
                return end;
            }
            lineEnd = i;
        }
        partial.insert(0, block, static_cast<std::size_t>(lineEnd));
        partial.resize(std::min(partial.size(), kLineKept));
    }
    decide(RoleOf(partial), end);  // the first line; past it, no showpage was found
    return end;
}

}  // namespace

SourceEnd ReadSourceEnd(const char* path) {
    SourceFile source(path);
    if (!source.IsOpen()) {
        return SOURCE_END_UNKNOWN;
    }
    const long length = source.Length();
    constexpr char kAdobe[] = "%!PS-Adobe";
    const long headBytes = std::min(length, kHeaderBytes);
    if (headBytes < static_cast<long>(sizeof kAdobe - 1)) {
        return SOURCE_END_UNKNOWN;
    }
    std::string head(static_cast<std::size_t>(headBytes), '\0');
    if (!source.ReadAt(0, &head[0], headBytes) || !StartsWith(head.c_str(), kAdobe)) {
        return SOURCE_END_UNKNOWN;
    }
    const std::size_t firstLine = head.find('\n');
    const bool encapsulated = head.substr(0, firstLine).find("EPSF") != std::string::npos;
    return WalkBack(source, length, HeaderDefers(head), encapsulated);
}
