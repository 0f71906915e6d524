# The test command:
#   cmake -P cmake/check.cmake
# 1. The layout of every C++ source of the project (clang-format, .clang-format at the root).
# 2. The whole test suite in three builds: Release with g++ in build/, AddressSanitizer +
#    UndefinedBehaviorSanitizer with g++ in build-asan/, and ThreadSanitizer with clang in
#    build-tsan/ (which is also the check that clang builds the project under -Werror).
# 3. The three libFuzzer targets, built with clang in build-fuzz/ and run side by side for 60
#    seconds each (fuzz/run.sh, which seeds them with the real GSAS plots of ZELK_GSAS_REAL and
#    ZELK_GSAS_REAL_2 where they are; ZELK_FUZZ_SECONDS in the environment changes the time).
# 4. The Windows program cross-built with mingw-w64 in build-win32/ and its end-to-end tests
#    under Wine.
# Stages 3 and 4 need tools a developer's machine may lack (clang, Wine): then they are skipped
# with a message, except when the environment variable CI is set, where they are required.
cmake_minimum_required(VERSION 3.16)
get_filename_component(top ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
  set(jobs 2)
endif()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${top} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

function(unavailable stage why)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "${stage}: ${why}")
  endif()
  message(STATUS "${stage} skipped: ${why}")
endfunction()

# --- 1. source layout ---------------------------------------------------------------------
# The project's own sources are the files git tracks, so that no build directory is read.
find_program(clang_format clang-format)
find_program(git_program git)
if(NOT clang_format)
  unavailable("Source layout" "clang-format is not installed")
elseif(NOT git_program OR NOT EXISTS ${top}/.git)
  unavailable("Source layout" "not a git checkout, so the project's own files are not known")
else()
  execute_process(COMMAND ${git_program} ls-files -- *.cpp *.h WORKING_DIRECTORY ${top}
                  OUTPUT_VARIABLE sources OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "git ls-files failed (${rc})")
  endif()
  string(REPLACE "\n" ";" sources "${sources}")
  message(STATUS "=== source layout (clang-format) ===")
  run(${clang_format} --dry-run -Werror ${sources})
endif()

# --- 2. the test suite in three builds ----------------------------------------------------
find_program(clang_cxx clang++)
set(variants build build-asan)
if(clang_cxx)
  list(APPEND variants build-tsan)
else()
  unavailable("ThreadSanitizer build" "clang++ is not installed")
endif()

# Every test runs under ThreadSanitizer, the signal tests of the terminal program too: the
# program takes SIGINT, SIGTERM and SIGHUP with sigwait on a thread of its own, which
# ThreadSanitizer lets through as the kernel delivers them. A test of an asynchronous handler
# would have to be left out here (-E): ThreadSanitizer runs such a handler only at a point it
# deems safe, later than the kernel would and possibly never while the threads compute, so the
# test would time ThreadSanitizer rather than the program.
foreach(variant ${variants})
  set(extra -DCMAKE_CXX_COMPILER=g++)
  if(variant STREQUAL "build-asan")
    set(extra -DCMAKE_CXX_COMPILER=g++ -DZELK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  elseif(variant STREQUAL "build-tsan")
    set(extra -DCMAKE_CXX_COMPILER=${clang_cxx} -DZELK_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  endif()
  message(STATUS "=== ${variant} ===")
  run(${CMAKE_COMMAND} -S . -B ${variant} -DZELK_REQUIRE_TESTS=ON ${extra})
  run(${CMAKE_COMMAND} --build ${variant} -j ${jobs})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${variant} --output-on-failure --no-tests=error -j ${jobs})
endforeach()
message(STATUS "All tests passed in: ${variants}.")
# The installed program: into a temporary prefix, its manual page and its Debian package.
run(bash tests/install/run.sh build)

# --- 3. fuzz targets ----------------------------------------------------------------------
if(NOT clang_cxx)
  unavailable("Fuzz stage" "clang++ is not installed")
else()
  set(fuzz_seconds 60)
  if(DEFINED ENV{ZELK_FUZZ_SECONDS})
    set(fuzz_seconds $ENV{ZELK_FUZZ_SECONDS})
  endif()
  message(STATUS "=== build-fuzz (each target ${fuzz_seconds} s) ===")
  run(${CMAKE_COMMAND} -S . -B build-fuzz -DCMAKE_CXX_COMPILER=${clang_cxx} -DZELK_FUZZ=ON
      -DZELK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  # zelk writes the examples' tables that seed fuzz_picture.
  run(${CMAKE_COMMAND} --build build-fuzz -j ${jobs} --target fuzz_scan fuzz_convert fuzz_picture
      zelk)
  run(bash fuzz/run.sh build-fuzz ${fuzz_seconds})
endif()

# --- 4. Windows: zelk.exe cross-built with mingw-w64, driven under Wine in a virtual display -
set(missing)
foreach(tool i686-w64-mingw32-g++ i686-w64-mingw32-windres wine wineboot Xvfb xdotool import)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  unavailable("Windows stage" "not installed: ${missing}")
  return()
endif()
message(STATUS "=== build-win32 (zelk.exe under Wine) ===")
run(${CMAKE_COMMAND} -S . -B build-win32 --toolchain cmake/mingw-w64-i686.cmake)
run(${CMAKE_COMMAND} --build build-win32 -j ${jobs})
execute_process(COMMAND bash tests/wine/run.sh build-win32 build build-win32/screenshots
                WORKING_DIRECTORY ${top} RESULT_VARIABLE rc)
if(rc EQUAL 77)
  unavailable("Windows stage" "the Wine tests could not run (see above)")
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "failed (${rc}): the Wine tests of zelk.exe")
else()
  message(STATUS "All Wine tests of zelk.exe passed.")
  run(bash tests/install/run.sh build-win32 build)
endif()
