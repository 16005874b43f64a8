# vorn_fuzz(NAME SOURCES... LIBS ... [CORPUS DIR]): a libFuzzer target, built
# only with VORN_FUZZ (clang). scripts/fuzz.sh runs every target named fuzz_*,
# starting from its seed corpus; the seeds also run once as a ctest case.
# Libraries that a target exercises are instrumented with vorn_fuzz_instrument.
function(vorn_fuzz name)
  if(NOT VORN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(F_CORPUS)
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz-corpus/${name} "${F_CORPUS}")
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${F_CORPUS})
  endif()
endfunction()

function(vorn_fuzz_instrument target)
  if(VORN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
