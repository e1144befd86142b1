# SPDX-License-Identifier: GPL-3.0-or-later
# One ctest entry per GoogleTest suite instead of one per case: every case of a
# suite runs in one process, so a test binary starts (and builds its
# QApplication) a few times instead of a few hundred, and state one case leaves
# behind for the next shows up here rather than in the field. A failing case is
# still named in the output ("[  FAILED  ] Suite.Case").
#
#   orbelon_add_test_suites(TARGET [FILTER gtest-filter] [SUFFIX .text] [OWN_SINK]
#                           [WORKING_DIRECTORY dir] [PROPERTIES ...])
#
# The suites are listed from the built binary (--gtest_list_tests, after the
# link), so a suite added to a source file needs no CMake change. FILTER keeps
# the listing to the suites it matches; SUFFIX tells apart entries of the same
# binary run with different properties (another tuner library, say). OWN_SINK
# runs each suite with a PulseAudio null sink of its own (tests/peers/own-sink.sh)
# for suites that play, record or set the speakers' volume.
set(ORBELON_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)
set(ORBELON_OWN_SINK ${CMAKE_SOURCE_DIR}/tests/peers/own-sink.sh)

function(orbelon_add_test_suites target)
  cmake_parse_arguments(arg "OWN_SINK" "FILTER;SUFFIX;WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  get_property(counter TARGET ${target} PROPERTY ORBELON_SUITE_LISTS)
  if(NOT counter)
    set(counter 0)
  endif()
  math(EXPR counter "${counter} + 1")
  set_property(TARGET ${target} PROPERTY ORBELON_SUITE_LISTS ${counter})

  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}.suites${counter})
  # Entries are named PREFIX.Suite[SUFFIX], the prefix being the binary's name
  # without "test_": suites of the same name in two binaries stay apart.
  string(REGEX REPLACE "^test_" "" prefix ${target})
  set(launcher "")
  if(arg_OWN_SINK)
    set(launcher ${ORBELON_OWN_SINK})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${base}.cmake
    COMMAND ${CMAKE_COMMAND} -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "PREFIX=${prefix}" -D "FILTER=${arg_FILTER}"
            -D "SUFFIX=${arg_SUFFIX}" -D "LAUNCHER=${launcher}" -D "OUTPUT=${base}.cmake" -P ${ORBELON_TEST_SUITES_SCRIPT}
    VERBATIM)

  # The properties, each one bracket-quoted, for the listing to apply. A
  # TIMEOUT given is a case's; a suite runs many cases, so it gets a suite's.
  set(props "")
  set(skip_next FALSE)
  foreach(p IN LISTS arg_PROPERTIES)
    if(skip_next)
      set(skip_next FALSE)
    elseif(p STREQUAL "TIMEOUT")
      set(skip_next TRUE)
    else()
      string(APPEND props " [==[${p}]==]")
    endif()
  endforeach()
  string(APPEND props " TIMEOUT 600")
  file(WRITE ${base}.include.cmake
    "set(orbelon_suite_properties${props} WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==])\n"
    "if(EXISTS [==[${base}.cmake]==])\n"
    "  include([==[${base}.cmake]==])\n"
    "else()\n"
    "  add_test(${prefix}${arg_SUFFIX}.NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}.include.cmake)
endfunction()
