# Run by ctest before it runs anything: registers one test per gtest suite of one test
# executable, so a suite's cases share one process (one sanitized start, one QApplication)
# while ctest still names and labels every suite. The list is read from the executable itself
# with --gtest_list_tests, so new suites, parameterised and typed ones included, appear without
# a hand-kept list. It is read again only when the executable is newer than the list. A listing
# that fails (a crash, or a timeout under load) registers one test that fails with its output and
# keeps no list, so every run lists again, and fails, until a listing succeeds.
#
# Inputs: ZQ_EXE (the executable), ZQ_LABEL (its folder), ZQ_LIST (the file of add_test calls
# written here), ZQ_ENV (the environment of every test, a CMake list), ZQ_CMAKE (the cmake that
# runs the failing test); ZQ_LIST_TIMEOUT (seconds, 300 when not set).
#
# Without timings of an earlier run ctest starts the suites of most cases first (COST), so a
# long suite does not start last and hold up the end of the run.

if(NOT EXISTS "${ZQ_EXE}")
  add_test("${ZQ_LABEL}/NOT_BUILT" "${ZQ_EXE}")
  set_tests_properties("${ZQ_LABEL}/NOT_BUILT" PROPERTIES LABELS "${ZQ_LABEL}")
  return()
endif()

if(NOT DEFINED ZQ_LIST_TIMEOUT)
  set(ZQ_LIST_TIMEOUT 300)
endif()

if(NOT EXISTS "${ZQ_LIST}" OR NOT "${ZQ_LIST}" IS_NEWER_THAN "${ZQ_EXE}"
   OR NOT "${ZQ_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${ZQ_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listing_result
                  TIMEOUT ${ZQ_LIST_TIMEOUT})
  set(script "")
  if(NOT listing_result EQUAL 0)
    # The listing failed: no list is kept (one written now would pass for current until the
    # executable is linked again, and would run none of its suites), and a test of its own
    # fails with what the listing said, whatever a second listing would say.
    file(REMOVE "${ZQ_LIST}")
    set(failure "${ZQ_LIST}.failed.cmake")
    string(STRIP "${listing}\n${listing_errors}" output)
    set(said "${listing_result}")
    if(output)
      string(APPEND said "\n${output}")
    endif()
    string(REPLACE "]==]" "] ==]" said "${said}")
    file(WRITE "${failure}"
         "message(FATAL_ERROR [==[Listing the suites of ${ZQ_EXE} failed: ${said}]==])\n")
    add_test("${ZQ_LABEL}/LISTING" "${ZQ_CMAKE}" -P "${failure}")
    set_tests_properties("${ZQ_LABEL}/LISTING" PROPERTIES LABELS "${ZQ_LABEL}")
    return()
  else()
    file(REMOVE "${ZQ_LIST}.failed.cmake")
    # A suite line stands at the start of its line and ends with a dot, perhaps followed by a
    # comment ("Typed/0.  # TypeParam = int"); its cases follow indented.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(enabled_${suite} FALSE)
        set(cases_${suite} 0)
      elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)")
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
        if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "^DISABLED_")
          set(enabled_${suite} TRUE)
        endif()
      endif()
    endforeach()
    foreach(suite IN LISTS suites)
      set(name "${ZQ_LABEL}/${suite}")
      string(APPEND script
             "add_test([==[${name}]==] [==[${ZQ_EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${ZQ_LABEL}]==]"
             " ENVIRONMENT [==[${ZQ_ENV}]==] COST ${cases_${suite}}")
      # A suite of disabled cases only (children run by another test) shows as disabled.
      if(NOT enabled_${suite})
        string(APPEND script " DISABLED TRUE")
      endif()
      string(APPEND script ")\n")
    endforeach()
    if(NOT suites)
      string(APPEND script "add_test([==[${ZQ_LABEL}/NO_SUITES]==] false)\n"
                           "set_tests_properties([==[${ZQ_LABEL}/NO_SUITES]==] PROPERTIES LABELS [==[${ZQ_LABEL}]==])\n")
    endif()
  endif()
  file(WRITE "${ZQ_LIST}" "${script}")
endif()

include("${ZQ_LIST}")
