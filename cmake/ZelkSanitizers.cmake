# The sanitizer builds beyond ZELK_SANITIZE (AddressSanitizer and UndefinedBehaviorSanitizer):
#   ZELK_TSAN  ThreadSanitizer over everything, for the test suite's threads.
#   ZELK_FUZZ  the libFuzzer targets of fuzz/ (clang only): every library is instrumented for
#              coverage, AddressSanitizer and UndefinedBehaviorSanitizer, and the targets are
#              linked with libFuzzer's driver.
option(ZELK_TSAN "Build with ThreadSanitizer" OFF)
option(ZELK_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(ZELK_TSAN AND (ZELK_SANITIZE OR ZELK_FUZZ))
  message(FATAL_ERROR "ZELK_TSAN cannot be combined with ZELK_SANITIZE or ZELK_FUZZ")
endif()
if(ZELK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(ZELK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZELK_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  set(zelk_fuzz_sanitizers address,undefined)
  add_compile_options(-fsanitize=fuzzer-no-link,${zelk_fuzz_sanitizers}
                      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${zelk_fuzz_sanitizers})
endif()
