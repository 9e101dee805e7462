# Native build of the platform-free code (no cross toolchain): everything,
# GoogleTest included, is compiled under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the first finding ends the program.
# SUITE_FUZZ=ON (clang only) also instruments the code for libFuzzer and
# builds the fuzz targets.
option(SUITE_SANITIZE "Build natively under ASan and UBSan" ON)
option(SUITE_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(SUITE_SANITIZE)
  set(suite_sanitizers address,undefined)
  add_compile_options(-fsanitize=${suite_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${suite_sanitizers} -fno-sanitize-recover=all)
endif()
# The environment of every native test and fuzz replay: any sanitizer report
# fails it (ASan and UBSan end the program).
set(suite_sanitizer_env
  "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
if(SUITE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SUITE_FUZZ needs clang (CXX=clang++)")
  endif()
  # Each case of a switch stays an edge of its own, which the fuzzer sees
  # and can aim for: without this, optimisation (size or speed) folds a
  # switch that picks a value into a lookup table, and every case then
  # reads as the same one branch.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-jump-tables)
endif()
