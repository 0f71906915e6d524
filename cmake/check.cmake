# Builds and runs the whole test suite twice: a normal Release build in build/ and an
# AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/. Then cross-builds the
# Windows program in build-win32/ and runs its end-to-end tests under Wine (required when the
# environment variable CI is set; skipped with a message elsewhere when the tools are missing).
#   cmake -P cmake/check.cmake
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

foreach(variant build build-asan)
  set(extra)
  if(variant STREQUAL "build-asan")
    set(extra -DZELK_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  endif()
  message(STATUS "=== ${variant} ===")
  run(${CMAKE_COMMAND} -S . -B ${variant} -DZELK_REQUIRE_TESTS=ON ${extra})
  run(${CMAKE_COMMAND} --build ${variant} -j ${jobs})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${variant} --output-on-failure --no-tests=error -j ${jobs})
endforeach()
message(STATUS "All tests passed in both builds.")

# --- Windows: zelk.exe cross-built with mingw-w64, driven under Wine in a virtual display ---
function(windows_unavailable why)
  if(DEFINED ENV{CI})
    message(FATAL_ERROR "Windows stage: ${why}")
  endif()
  message(STATUS "Windows stage skipped: ${why}")
endfunction()

set(missing)
foreach(tool i686-w64-mingw32-g++ i686-w64-mingw32-windres wine wineboot Xvfb xdotool import)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  windows_unavailable("not installed: ${missing}")
  return()
endif()
message(STATUS "=== build-win32 (zelk.exe under Wine) ===")
run(${CMAKE_COMMAND} -S . -B build-win32 --toolchain cmake/mingw-w64-i686.cmake)
run(${CMAKE_COMMAND} --build build-win32 -j ${jobs})
execute_process(COMMAND bash tests/wine/run.sh build-win32 build build-win32/screenshots
                WORKING_DIRECTORY ${top} RESULT_VARIABLE rc)
if(rc EQUAL 77)
  windows_unavailable("the Wine tests could not run (see above)")
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "failed (${rc}): the Wine tests of zelk.exe")
else()
  message(STATUS "All Wine tests of zelk.exe passed.")
endif()
