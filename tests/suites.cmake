# Registers a test program's tests with CTest, one test per suite: run after the program is built,
# with -D EXE=<program> -D OUT=<file to write> -D WORKDIR=<directory to run in>.
#
# Each suite runs in one process (--gtest_filter=Suite.*) rather than each test in its own: a
# sanitizer build spends most of a second starting and ending a test process, far more than most
# tests take, while a suite's tests still run in parallel with the other suites'. The file written
# reads the tests' environment from vost_test_env, which the file that includes it sets.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 60 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${out}\n${err}")
endif()

# A suite is a line "Name." (a typed or parameterised one followed by a comment), its tests the
# indented lines under it; other lines (the test main's greeting) are neither.
string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  [^ ]")
    if(NOT suite STREQUAL "")  # the suite's first test
      list(APPEND suites "${suite}")
      set(suite "")
    endif()
  elseif(line MATCHES "^([^ #]+)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
  else()
    set(suite "")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${EXE} lists no tests")
endif()

set(script "")
foreach(suite IN LISTS suites)
  string(APPEND script "add_test([=[${suite}]=] [==[${EXE}]==] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
    "ENVIRONMENT \"\${vost_test_env}\")\n")
endforeach()
file(WRITE "${OUT}" "${script}")
