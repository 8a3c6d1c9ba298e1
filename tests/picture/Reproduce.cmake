# Runs the picture generator and compares its output with the committed file.
#   cmake -DGENERATOR=... -DOUTPUT=... -DEXPECTED=... -P Reproduce.cmake
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE result)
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
