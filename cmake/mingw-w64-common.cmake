# The part both mingw-w64 toolchains share; ZELK_MINGW_TRIPLE names the target.
#
# The Debian "-win32" compilers use the Windows thread model: no libwinpthread, and so no
# std::thread either (the program starts its worker through the support layer instead).
foreach(tool gcc g++)
  find_program(found_${tool} NAMES ${ZELK_MINGW_TRIPLE}-${tool}-win32 ${ZELK_MINGW_TRIPLE}-${tool})
endforeach()
set(CMAKE_C_COMPILER ${found_gcc})
set(CMAKE_CXX_COMPILER ${found_g++})
find_program(CMAKE_RC_COMPILER NAMES ${ZELK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The executables run on a bare Windows (or Wine) with no compiler run-time DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
