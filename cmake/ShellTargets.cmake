# One way to declare a module library and its test executable.
#
#   shell_library(engine_core SOURCES a.cpp b.cpp DEPS ...)
#   shell_test(test_engine_core SOURCES x_test.cpp DEPS engine_core [LABELS threads])
#
# The label "threads" marks the executables whose code runs on several threads (`ctest -L threads`).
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

# Fails when a library of the folder `dir` (or below) links a project library that no module
# folder made: with a subset of SHELL_MODULES that name would reach the linker as a plain
# library and fail late, or not at all until someone builds that target.
function(shell_check_links dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libs ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(libs ${target} LINK_LIBRARIES)
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^(engine|shell|luamod|tools|player|deps)_" AND NOT TARGET ${lib})
        message(FATAL_ERROR "${target} (${dir}) links ${lib}, which no folder of SHELL_MODULES makes")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    shell_check_links(${sub})
  endforeach()
endfunction()
