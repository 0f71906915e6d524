// A file's stamp on POSIX: fstat's size and modification time, to the nanosecond.
#include <sys/stat.h>  // fstat

#include "support/file_stamp.h"

int my_StampOf(std::FILE* file, FileStamp& stamp) {
    struct stat info;
    if (file == nullptr || fstat(fileno(file), &info) != 0) {
        return 0;
    }
    stamp.size = static_cast<int64_t>(info.st_size);
    stamp.modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return 1;
}
