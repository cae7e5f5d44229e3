# Lists the suites of a GoogleTest program and writes one CTest test per suite into CTEST_FILE
# (PER_TEST=ON: one per test). One process per suite, not per test: a test on virtual time takes
# milliseconds, while starting a process (and Qt in it) takes a good part of a second, so
# per-test processes spent most of the suite's time starting up. Tests that wait in real time
# are long enough to have a process each.
#
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D PREFIX=... -D LABEL=... [-D PER_TEST=ON]
#         -P DiscoverSuites.cmake

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE result
                TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed: ${result}\n${listing}")
endif()

function(add_one name filter)
  string(APPEND script
         "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${LABEL}]==] "
         "ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 600)\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite_added OFF)
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends in a dot (a parameterised suite's line
  # may carry a comment after it); its tests' lines are indented, also with a comment at times.
  # DISABLED_ tests run only when a test starts them itself: a suite of those alone is no test.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(suite_added OFF)
  elseif(line MATCHES "^  ([^ ]+)( .*)?$")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_")
      continue()
    endif()
    if(PER_TEST)
      add_one("${suite}.${test}" "${suite}.${test}")
    elseif(NOT suite_added)
      add_one("${PREFIX}.${suite}" "${suite}.*")
      set(suite_added ON)
    endif()
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
