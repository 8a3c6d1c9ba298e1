# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# A generator still makes the files committed from it.
#
# Included: add_reproduction_test(NAME ... ) adds the test, or a skipped one
# when this build would make the files with other tools than those known to
# make the committed bytes (antialiasing, PNG and JPEG coding and .ico
# packing all differ between versions):
#   add_reproduction_test(<test name>
#       MADE_WITH <a build known to make them, e.g. "Qt 6.4.2, icotool 0.32.3"> ...
#       HERE <this build in the same words>
#       GENERATOR <its source folder, added to the build only when it runs>
#       OUTPUT <a scratch folder the command writes into>
#       EXPECTED <the committed file or folder>
#       COMMAND <the generator and its arguments>)
# As a script, what the test runs:
#   cmake -DOUTPUT=<folder> -DEXPECTED=<file or folder> -P Reproduce.cmake -- <command...>
# empties OUTPUT, runs the command, and compares what it wrote with EXPECTED:
# a file with the file of its name, a folder file by file.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    function(calc_package_version out package)
        # The upstream part of an installed Debian package's version
        # ("1:2.1.5-2": 2.1.5), empty when it is not installed. An upgrade
        # reconfigures, so that a gate does not go stale.
        find_program(DPKG_QUERY_EXECUTABLE dpkg-query)
        set(version "")
        if(DPKG_QUERY_EXECUTABLE)
            execute_process(COMMAND ${DPKG_QUERY_EXECUTABLE} -W -f=\${Version} ${package}
                OUTPUT_VARIABLE version ERROR_QUIET)
            string(REGEX REPLACE "^([0-9]+:)?([^-]+)(-.*)?$" "\\2" version "${version}")
            file(GLOB lists /var/lib/dpkg/info/${package}.list /var/lib/dpkg/info/${package}:*.list)
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lists})
        endif()
        set(${out} "${version}" PARENT_SCOPE)
    endfunction()

    function(add_reproduction_test name)
        cmake_parse_arguments(PARSE_ARGV 1 arg "" "HERE;GENERATOR;OUTPUT;EXPECTED" "MADE_WITH;COMMAND")
        if(NOT arg_HERE IN_LIST arg_MADE_WITH)
            list(JOIN arg_MADE_WITH "; or " known)
            add_skipped_test(${name} "this build has ${arg_HERE}; the committed files were made with ${known}")
            return()
        endif()
        add_subdirectory(${arg_GENERATOR} generator)
        add_test(NAME ${name}
            COMMAND ${CMAKE_COMMAND} -DOUTPUT=${arg_OUTPUT} -DEXPECTED=${arg_EXPECTED}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} -- ${arg_COMMAND})
    endfunction()
    return()
endif()

# The command: what follows the "--".
set(command "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
    if(DEFINED after)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(after TRUE)
    endif()
endforeach()

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND ${command} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${command}: ${result}")
endif()

if(IS_DIRECTORY "${EXPECTED}")
    file(GLOB_RECURSE committed RELATIVE "${EXPECTED}" "${EXPECTED}/*")
    file(GLOB_RECURSE made RELATIVE "${OUTPUT}" "${OUTPUT}/*")
    list(SORT committed)
    list(SORT made)
    if(NOT made STREQUAL committed)
        message(FATAL_ERROR "the generator made ${made}; ${EXPECTED} holds ${committed}")
    endif()
    set(pairs "")
    foreach(file IN LISTS committed)
        list(APPEND pairs "${OUTPUT}/${file}|${EXPECTED}/${file}")
    endforeach()
else()
    cmake_path(GET EXPECTED FILENAME file)
    set(pairs "${OUTPUT}/${file}|${EXPECTED}")
endif()

set(differ "")
foreach(pair IN LISTS pairs)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 made)
    list(GET pair 1 committed)
    if(NOT EXISTS "${made}")
        message(FATAL_ERROR "the generator made no ${made}")
    endif()
    file(SHA256 "${made}" made_hash)
    file(SHA256 "${committed}" committed_hash)
    if(NOT made_hash STREQUAL committed_hash)
        file(SIZE "${made}" made_size)
        file(SIZE "${committed}" committed_size)
        string(APPEND differ "\n  ${made} (${made_size} bytes) differs from ${committed} (${committed_size} bytes)")
    endif()
endforeach()
if(differ)
    message(FATAL_ERROR "the generator no longer makes the committed files:${differ}\n"
                        "run its generate.sh if the drawing changed on purpose")
endif()
