# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs the picture generator and compares its output with the committed file.
#   cmake [-DEMULATOR=...] -DGENERATOR=... -DOUTPUT=... -DEXPECTED=... -P Reproduce.cmake
# EMULATOR, a command and its arguments (a list) or empty, runs a cross-built generator.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "picture generator failed: ${result}")
endif()
file(SHA256 "${OUTPUT}" made)
file(SHA256 "${EXPECTED}" committed)
if(NOT made STREQUAL committed)
    file(SIZE "${OUTPUT}" made_size)
    file(SIZE "${EXPECTED}" committed_size)
    message(FATAL_ERROR "${OUTPUT} (${made_size} bytes) differs from ${EXPECTED} (${committed_size} bytes); "
                        "run tools/picture/generate.sh if the drawing changed on purpose")
endif()
