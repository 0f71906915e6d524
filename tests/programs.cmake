# The extra libraries some test programs need, and the programs the end-to-end tests spawn.

# The terminal program's pieces (options, progress line, text viewer) for the tests of the
# batch and of the terminal program; the end-to-end test spawns build/zelk itself.
foreach(t test_batch_worker test_cli_progress test_cli_program)
  target_link_libraries(${t} PRIVATE zelk_cli)
endforeach()
add_dependencies(test_cli_program zelk)

# The terminal program's test build: the program itself with the test points that hold a
# conversion until the test lets it go (tests/seams/), in place of the programs' empty ones.
add_executable(zelk_held ${CMAKE_SOURCE_DIR}/cli/main.cpp
                         ${CMAKE_CURRENT_SOURCE_DIR}/seams/held_test_points.cpp)
target_link_libraries(zelk_held PRIVATE zelk_cli)
set_target_properties(zelk_held PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(test_cli_program zelk_held)

# The fatal errors' test build: the program with test points that make the private heap fail
# once a conversion's passes begin (tests/seams/heap_failure_points.cpp).
add_executable(zelk_fatal ${CMAKE_SOURCE_DIR}/cli/main.cpp
                          ${CMAKE_CURRENT_SOURCE_DIR}/seams/heap_failure_points.cpp)
target_link_libraries(zelk_fatal PRIVATE zelk_cli)
set_target_properties(zelk_fatal PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(test_cli_program zelk_fatal)

# The batch's jobs are watched through test points of the test program's own
# (tests/seams/job_test_points.cpp), in place of the programs' empty ones.
target_sources(test_batch_jobs PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/seams/job_test_points.cpp)
