# vorn_fuzz(NAME SOURCES... LIBS ... COVERAGE_FLOOR N [CORPUS DIR]): a
# libFuzzer target, built only with VORN_FUZZ (clang). scripts/fuzz.sh runs
# every target named fuzz_*, starting from its seed corpus, and fails when its
# coverage (libFuzzer's "cov:") ends under N; the seeds also run once as a
# ctest case. Every library the target links, directly or through others, is
# built with the fuzzer's coverage counters, or the fuzzer could not see into
# the code it feeds.
function(vorn_fuzz name)
  if(NOT VORN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;COVERAGE_FLOOR" "SOURCES;LIBS" ${ARGN})
  if(NOT F_COVERAGE_FLOOR MATCHES "^[0-9]+$")
    message(FATAL_ERROR "vorn_fuzz(${name}): state the COVERAGE_FLOOR a short run reaches")
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(seen)
  vorn_fuzz_libraries_of("${F_LIBS}" seen)
  foreach(library IN LISTS seen)
    vorn_fuzz_instrument(${library})
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz-floor/${name} "${F_COVERAGE_FLOOR}")
  if(F_CORPUS)
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz-corpus/${name} "${F_CORPUS}")
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${F_CORPUS})
  endif()
endfunction()

# Adds to the list named `out` the project's libraries among `libraries` and
# everything they link, each once.
function(vorn_fuzz_libraries_of libraries out)
  set(found ${${out}})
  foreach(entry IN LISTS libraries)
    # A private dependency of a static library shows as $<LINK_ONLY:name>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${entry}")
    if(NOT TARGET ${library} OR library IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    get_target_property(type ${library} TYPE)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    list(APPEND found ${library})
    get_target_property(deps ${library} LINK_LIBRARIES)
    if(deps)
      vorn_fuzz_libraries_of("${deps}" found)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Builds one library with the fuzzer's coverage counters; vorn_fuzz does it
# for every library a target links.
function(vorn_fuzz_instrument target)
  if(VORN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
