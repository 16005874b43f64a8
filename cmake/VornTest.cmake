# vorn_test(NAME SOURCES... LIBS ...): one GoogleTest executable, its cases
# registered with ctest one by one so failures name the case, each labelled
# with NAME (scripts/test.sh --tsan picks suites by label).
function(vorn_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name} ENVIRONMENT "VORN_TEST_TMP=${PROJECT_BINARY_DIR}/testtmp")
endfunction()
