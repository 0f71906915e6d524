# Cross-build for 32-bit Windows, the program's own platform, with mingw-w64:
#   cmake -S . -B build-win32 --toolchain cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
# "i686" makes the root CMakeLists compute in SSE2, so doubles equal the 64-bit builds'.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZELK_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
