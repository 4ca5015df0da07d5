# SPDX-License-Identifier: GPL-3.0-or-later
#
# Writes the build identifier header: seven lower-case hex digits of the source revision, which the
# calibration report prints so that two tunings can be told apart by the build that made them.
#
#   cmake -DSOURCE_DIR=<source tree> -DOUTPUT=<header> -P BuildIdentifier.cmake
#
# Run at every build (a custom target), so a new commit shows without configuring again. The header
# is rewritten only when its text changes, so an unchanged revision recompiles nothing.
#
# The revision comes from git only when SOURCE_DIR is itself the top of a git checkout: a source
# tarball unpacked inside some other repository must not take that repository's revision. Without
# git, or outside a checkout, the identifier is 0000000.

set(identifier "0000000")

find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(
        COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel HEAD
        RESULT_VARIABLE status
        OUTPUT_VARIABLE answer
        ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
        string(REPLACE "\n" ";" answer "${answer}")
        list(LENGTH answer answerLines)
        if(answerLines EQUAL 2)
            list(GET answer 0 top)
            list(GET answer 1 revision)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${SOURCE_DIR}" source)
            string(TOLOWER "${revision}" revision)
            string(LENGTH "${revision}" revisionLength)
            if(top STREQUAL source AND revision MATCHES "^[0-9a-f]+$" AND revisionLength GREATER_EQUAL 7)
                string(SUBSTRING "${revision}" 0 7 identifier)
            endif()
        endif()
    endif()
endif()

set(text "// Generated at build time by cmake/BuildIdentifier.cmake from the source revision.
#pragma once

namespace zoral
{
inline constexpr char kBuildIdentifier[] = \"${identifier}\";
} // namespace zoral
")

set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
