# SPDX-License-Identifier: GPL-3.0-or-later
# Run after a test binary is linked: lists its suites and writes one ctest entry
# for each (see TestSuites.cmake). Arguments: EXECUTABLE, PREFIX, FILTER,
# SUFFIX, LAUNCHER (a command the binary runs under; may be empty), OUTPUT.
set(args --gtest_list_tests)
if(FILTER)
  list(APPEND args --gtest_filter=${FILTER})
endif()
execute_process(COMMAND ${EXECUTABLE} ${args}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${status}):\n${errors}${listing}")
endif()

# The filter's negative patterns still apply within each suite.
set(exclude "")
if(FILTER MATCHES "-(.*)$")
  set(exclude "-${CMAKE_MATCH_1}")
endif()

set(launcher "")
if(LAUNCHER)
  set(launcher "[==[${LAUNCHER}]==] ")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(count 0)
foreach(line IN LISTS lines)
  # A suite line has no indent and ends in "." (value-parameterised ones carry
  # their instantiation's prefix, "Prefix/Suite."; typed ones a "# TypeParam" note).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    string(REPLACE "/" "." name "${PREFIX}.${suite}${SUFFIX}")
    string(APPEND content
      "add_test([==[${name}]==] ${launcher}[==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*${exclude}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES \${orbelon_suite_properties})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} lists no test suite (filter '${FILTER}')")
endif()
file(WRITE ${OUTPUT} "${content}")
