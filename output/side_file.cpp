// Writing the files beside a table.
#include "output/side_file.h"

#include <cerrno>
#include <cstring>  // strerror

#include "support/files.h"  // my_ReplaceFailureText
#include "support/paths.h"  // GetFileNamePart
#include "support/text_stream.h"

namespace {

// "the record" and "out/a.json" give "the record a.json"; the whole path stands in when no file
// name part is found.
std::string Named(const char* what, const char* path) {
    const char* name = GetFileNamePart(path);
    return std::string(what) + " " + (name != nullptr ? name : path);
}

}  // namespace

int OpenSideFile(TextStream& out, const char* path, const char* what, std::string& problem) {
    // Binary mode keeps the LF line ends as written.
    if (!out.OpenReplacing(path, TextStream::BINARY)) {
        problem = Named(what, path) + " could not be created: " + my_ReplaceFailureText();
        return 0;
    }
    return 1;
}

int CommitSideFile(TextStream& out, const char* path, const char* what, std::string& problem) {
    // The errno is asked for only after the commit has failed, and a nonzero one means a write
    // went wrong. On success `problem` is left untouched.
    if (out.Commit() != 1) {
        const int error = out.FailureErrno();
        // No write failed: the finished file could not take its name.
        problem = Named(what, path) + " could not be written: " +
                  (error != 0 ? std::string(std::strerror(error)) : my_ReplaceFailureText());
        return 0;
    }
    return 1;
}

// The count decides, not the index: the first of two is "REF1", a lone one plain "REF".
std::string ColumnName(const char* label, int32_t count, int32_t index) {
    return count > 1 ? label + std::to_string(index + 1) : std::string(label);
}
