# vorn_fuzz(NAME SOURCES... LIBS ...): a libFuzzer target, built only with
# VORN_FUZZ (clang). scripts/fuzz.sh runs every target named fuzz_*.
# Libraries that a target exercises are instrumented with vorn_fuzz_instrument.
function(vorn_fuzz name)
  if(NOT VORN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

function(vorn_fuzz_instrument target)
  if(VORN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
