# The extra libraries some test programs need, and the programs the end-to-end tests spawn.

# The terminal program's pieces (options, progress line, text viewer) for the tests of the
# batch and of the terminal program; the end-to-end test spawns build/zelk itself.
foreach(t test_batch_worker test_cli_progress test_cli_program)
  target_link_libraries(${t} PRIVATE zelk_cli)
endforeach()
add_dependencies(test_cli_program zelk)
