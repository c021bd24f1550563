# Registers a GoogleTest program with CTest one test per test suite (run after the program is built):
#
#   cmake -D TEST_TARGET=... -D TEST_EXECUTABLE=... -D TEST_PREFIX=... -D TEST_LABELS=... -D TEST_TIMEOUT=...
#         -D TEST_WORKING_DIR=... -D CTEST_FILE=... -P ps_test_suites.cmake
#
# A test process costs a sanitizer's start-up (a quarter of a second of processor time and more), so
# a suite's cases share one process (--gtest_filter=Suite.*) rather than each starting its own. The
# CTest test is named prefix + suite; a failure's output names the failing cases ("[  FAILED  ]
# Suite.Case"), which ctest --output-on-failure prints. TEST_LABELS holds the labels with "," for ";".
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}${listing_errors}")
endif()

# The listing: a suite's name at the start of a line ("Suite." or "Inst/Suite/0.  # TypeParam = int"),
# then its cases indented by two spaces ("  Case" or "  Case/3  # GetParam() = 4").
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ #]+)")
    set(case "${CMAKE_MATCH_1}")
    if(suite STREQUAL "")
      message(FATAL_ERROR "${TEST_EXECUTABLE}: a case before any suite in its listing: ${line}")
    endif()
    if(case MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      math(EXPR disabled_${suite} "${disabled_${suite}} + 1")
    else()
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  elseif(line MATCHES "^([^ #]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
    set(disabled_${suite} 0)
  endif()
endforeach()

# All of a suite's cases skipped (GTEST_SKIP) and none failed: gtest's summary then ends with the
# skipped list. A suite with any case that ran and passed counts as passed.
set(nl "\n")
set(skipped "\\[  PASSED  \\] 0 tests\\.${nl}\\[  SKIPPED \\] [0-9]+ tests?, listed below:${nl}(\\[  SKIPPED \\] [^${nl}]*${nl})*$")
string(REPLACE "," ";" labels "${TEST_LABELS}")

set(script "# Generated from ${TEST_EXECUTABLE} --gtest_list_tests; one CTest test per suite.\n")
set(total 0)
foreach(suite IN LISTS suites)
  math(EXPR total "${total} + ${cases_${suite}}")
  # Each case keeps the TEST_TIMEOUT it had as a test of its own (and one more for the suite), up to
  # an hour: a suite of slow cases on a busy machine must not time out where its cases did not.
  math(EXPR timeout "${TEST_TIMEOUT} * (${cases_${suite}} + 1)")
  if(timeout GREATER 3600)
    set(timeout 3600)
  endif()
  # A suite may be split over two programs (its threaded cases in a program of their own): the second
  # one CTest reads is named after its program as well, "program.prefix+suite".
  string(APPEND script
    "set(name [==[${TEST_PREFIX}${suite}]==])\n"
    "if(DEFINED \"ps_test \${name}\")\n"
    "  set(name [==[${TEST_TARGET}.${TEST_PREFIX}${suite}]==])\n"
    "endif()\n"
    "set(\"ps_test \${name}\" ${TEST_TARGET})\n"
    "add_test(\"\${name}\" [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties(\"\${name}\" PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " TIMEOUT ${timeout} LABELS [==[${labels}]==] SKIP_REGULAR_EXPRESSION [==[${skipped}]==])\n")
  if(cases_${suite} EQUAL 0)
    # Every case disabled: listed, never run, as CTest shows a disabled test.
    string(APPEND script "set_tests_properties(\"\${name}\" PROPERTIES DISABLED TRUE)\n")
  endif()
  string(APPEND script "# cases ${cases_${suite}}\n")
endforeach()
string(APPEND script "# total cases ${total}\n")
file(WRITE "${CTEST_FILE}" "${script}")
