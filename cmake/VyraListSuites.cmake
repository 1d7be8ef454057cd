# Run after a test executable is linked: lists its GoogleTest suites and writes the CTest file
# that adds one test per suite (all of a suite's cases run in one process, in order).
# Inputs: BIN, OUT, NAME (the folder name, used as the tests' prefix), WD, DATA (tests/data),
# LOCK (optional: a CTest resource lock every suite of the executable holds), LOCKED (optional,
# comma-separated: only these suites hold it), HOSTILE (optional, comma-separated: these suites
# run once more as <NAME>.Hostile.<suite> with VYRA_HOSTILE_WAITS=1), TIMEOUT (optional:
# seconds per suite).
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${BIN}" --gtest_list_tests
    WORKING_DIRECTORY "${WD}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE rc
    TIMEOUT 120)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${BIN} failed (${rc}):\n${errors}")
endif()
# A sanitizer report fails the suite even when the process still exits 0: a report from
# another thread while the process ends (static destructors, exit handlers) may not change the
# exit code.
set(sanitizer_reports
    "ERROR: AddressSanitizer;ERROR: LeakSanitizer;runtime error: ;WARNING: ThreadSanitizer")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "," ";" locked_suites "${LOCKED}")
string(REPLACE "," ";" hostile_suites "${HOSTILE}")
set(script "")
foreach(line IN LISTS lines)
    # Suite lines start in the first column and end with '.', maybe followed by a comment.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_")
            continue()
        endif()
        set(test "${NAME}.${suite}")
        string(APPEND script
            "add_test([=[${test}]=] [=[${BIN}]=] [=[--gtest_filter=${suite}.*]=])\n"
            "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [=[${WD}]=] "
            "ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;VYRA_TEST_DATA=${DATA}]=] "
            "FAIL_REGULAR_EXPRESSION [=[${sanitizer_reports}]=])\n")
        if(TIMEOUT)
            string(APPEND script
                "set_tests_properties([=[${test}]=] PROPERTIES TIMEOUT ${TIMEOUT})\n")
        endif()
        list(FIND locked_suites "${suite}" locked_at)
        if(LOCK AND (NOT locked_suites OR locked_at GREATER -1))
            string(APPEND script
                "set_tests_properties([=[${test}]=] PROPERTIES RESOURCE_LOCK [=[${LOCK}]=])\n")
        endif()
        list(FIND hostile_suites "${suite}" hostile_at)
        if(hostile_at GREATER -1)
            set(htest "${NAME}.Hostile.${suite}")
            string(APPEND script
                "add_test([=[${htest}]=] [=[${BIN}]=] [=[--gtest_filter=${suite}.*]=])\n"
                "set_tests_properties([=[${htest}]=] PROPERTIES WORKING_DIRECTORY [=[${WD}]=] "
                "ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;VYRA_TEST_DATA=${DATA};VYRA_HOSTILE_WAITS=1]=] "
                "FAIL_REGULAR_EXPRESSION [=[${sanitizer_reports}]=])\n")
            if(LOCK AND (NOT locked_suites OR locked_at GREATER -1))
                string(APPEND script
                    "set_tests_properties([=[${htest}]=] PROPERTIES RESOURCE_LOCK [=[${LOCK}]=])\n")
            endif()
        endif()
    endif()
endforeach()
file(WRITE "${OUT}" "${script}")
