# Tests that drive whole programs, and the extra libraries some test programs need.

# The terminal program's pieces (options, progress line, text viewer) for the tests of the
# batch and of the terminal program; the end-to-end test spawns build/zelk itself.
if(TARGET zelk_cli)
  foreach(t test_batch_worker test_cli_progress test_cli_program)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE zelk_cli)
    endif()
  endforeach()
endif()
if(TARGET zelk AND TARGET test_cli_program)
  add_dependencies(test_cli_program zelk)
endif()
