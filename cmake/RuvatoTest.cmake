# ruvato_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [ENVIRONMENT VAR=value ...] [LABELS label ...])
# Builds one GoogleTest executable, linked with the shared test support
# (src/testsupport), and registers each of its tests with CTest.
# A test whose suite or name holds "Screenshot" writes review pictures: it gets
# the label "screenshots" instead of the given ones, and the normal run
# (./test.sh) leaves that label out; scripts/screenshots.sh runs it.
find_package(GTest REQUIRED)
include(GoogleTest)

function(ruvato_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    RUVATO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" RUVATO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The environment is set by a launcher rather than the ENVIRONMENT property:
  # gtest_discover_tests flattens a list given among its PROPERTIES, so a second
  # variable would be read as a property name and the labels lost.
  set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR
    sh ${PROJECT_SOURCE_DIR}/cmake/test-launcher.sh ${T_ENVIRONMENT})
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${T_NAME}
    TEST_FILTER "-*Screenshot*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}")
  gtest_discover_tests(${T_NAME}
    TEST_FILTER "*Screenshot*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS screenshots)
endfunction()
