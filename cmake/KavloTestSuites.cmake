# Read by CTest before a run (each test program's ..._suites_include.cmake includes it): adds one
# test per GoogleTest suite of a program, run as `program --gtest_filter=Suite.*`.
#
# A test program's start under the sanitizers (loading the application, the runtime's set-up,
# a QApplication) costs more than most of its tests, so a process per suite rather than per test
# takes a large share of the suite's processor time away. The list of suites is kept beside the
# program and read again only when the program is newer.
#
# In: KAVLO_SUITES_BINARY, KAVLO_SUITES_LIST (the file of tests written here),
#     KAVLO_SUITES_ENVIRONMENT (a list of NAME=value, may be empty).

if(NOT EXISTS "${KAVLO_SUITES_LIST}" OR "${KAVLO_SUITES_BINARY}" IS_NEWER_THAN "${KAVLO_SUITES_LIST}")
    execute_process(COMMAND "${KAVLO_SUITES_BINARY}" --gtest_list_tests
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${KAVLO_SUITES_BINARY} did not list its tests (${result}):\n${errors}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    foreach(line IN LISTS lines)
        # A suite's line starts at the first column and ends with a dot, before any comment
        # (a typed suite's "# TypeParam = ..."); its tests follow, indented.
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
            set(properties TIMEOUT 900)
            # The sessions of the real application under Xvfb (support/AppSession) run at most
            # two at a time: each suite holds one of two locks, chosen from its name. CTest holds
            # a suite back while its lock is held, so that waiting for it takes no parallel slot
            # and counts against no test's time limit.
            if(suite MATCHES "Session$")
                string(MD5 digest "${suite}")
                if(digest MATCHES "^[0-7]")
                    list(APPEND properties RESOURCE_LOCK kavlo_app_session_0)
                else()
                    list(APPEND properties RESOURCE_LOCK kavlo_app_session_1)
                endif()
            endif()
            string(APPEND content
                "add_test([==[${suite}]==] [==[${KAVLO_SUITES_BINARY}]==] "
                "[==[--gtest_filter=${suite}.*]==])\n"
                "set_tests_properties([==[${suite}]==] PROPERTIES")
            foreach(item IN LISTS properties)
                string(APPEND content " [==[${item}]==]")
            endforeach()
            if(KAVLO_SUITES_ENVIRONMENT)
                string(APPEND content " ENVIRONMENT [==[${KAVLO_SUITES_ENVIRONMENT}]==]")
            endif()
            string(APPEND content ")\n")
        endif()
    endforeach()
    file(WRITE "${KAVLO_SUITES_LIST}" "${content}")
endif()
include("${KAVLO_SUITES_LIST}")
