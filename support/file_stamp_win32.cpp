// A file's stamp on Windows: the handle's size and last write time, in 100 ns units.
#include <io.h>  // _get_osfhandle
#include <windows.h>

#include "support/file_stamp.h"

int my_StampOf(std::FILE* file, FileStamp& stamp) {
    if (file == nullptr) {
        return 0;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
        return 0;
    }
    stamp.size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = (static_cast<int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
    return 1;
}
