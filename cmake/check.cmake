# Builds and runs the whole test suite twice: a normal Release build in build/ and an
# AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/.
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
  run(${CMAKE_COMMAND} -S . -B ${variant} ${extra})
  run(${CMAKE_COMMAND} --build ${variant} -j ${jobs})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${variant} --output-on-failure -j ${jobs})
endforeach()
message(STATUS "All tests passed in both builds.")
