# nlohmann's JSON library (Debian's nlohmann-json3-dev), header-only, as the target zelk_json.
# The cross-builds for Windows take the same header from the build machine: its directory is
# searched after the compiler's own, so that none of the build machine's C headers is taken.
if(CMAKE_CROSSCOMPILING)
  find_path(ZELK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include
            NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT ZELK_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
  endif()
  add_library(zelk_json INTERFACE)
  target_compile_options(zelk_json INTERFACE -idirafter ${ZELK_JSON_INCLUDE})
else()
  find_package(nlohmann_json 3 QUIET)
  if(NOT nlohmann_json_FOUND)
    message(FATAL_ERROR "nlohmann_json not found: install nlohmann-json3-dev")
  endif()
  add_library(zelk_json INTERFACE)
  target_link_libraries(zelk_json INTERFACE nlohmann_json::nlohmann_json)
endif()
