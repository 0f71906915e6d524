# Collects the sources of a layer's folders. A file named *_posix.cpp is built only for POSIX
# targets, *_win32.cpp only for Windows; every other .cpp is portable. On Windows a program is
# a console or a desktop program: files named *_console.cpp and *_desktop_win32.cpp are then
# left out, and each executable links its own (ZELK_CONSOLE_SOURCES, ZELK_DESKTOP_SOURCES).
function(zelk_collect out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      if(f MATCHES "_win32\\.cpp$" AND NOT WIN32)
        continue()
      endif()
      if(f MATCHES "_posix\\.cpp$" AND WIN32)
        continue()
      endif()
      if(f MATCHES "_(console|desktop_win32)\\.cpp$" AND WIN32)
        continue()
      endif()
      list(APPEND result ${f})
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A static library made of the portable and platform sources of the given folders.
function(zelk_library name)
  zelk_collect(srcs ${ARGN})
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no sources in ${ARGN}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# What a console and a desktop program link on Windows: the files of the choice made at link
# time (see zelk_collect); on POSIX the libraries hold the console side already.
file(GLOB ZELK_CONSOLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/support/*_console.cpp)
file(GLOB ZELK_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/support/*_desktop_win32.cpp)
