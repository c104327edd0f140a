# One way to declare a module library and its test executable.
#
#   shell_library(engine_core SOURCES a.cpp b.cpp DEPS ...)
#   shell_test(test_engine_core SOURCES x_test.cpp DEPS engine_core [LABELS threads])
#
# The label "threads" marks the executables that the tsan preset runs.
#
# Sources include headers by their path from the repository root
# ("engine/core/GameObject.h").

function(shell_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

function(shell_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    SHELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" SHELL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  set(_props TIMEOUT 120)
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
endfunction()
