# Run by cpack on the staged files, before it packs them.

# The package's version must be the changelog's latest entry.
file(STRINGS ${CPACK_VARNOK_CHANGELOG} first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\)")
    message(FATAL_ERROR "${CPACK_VARNOK_CHANGELOG}: the first line names no version")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "${CPACK_VARNOK_CHANGELOG}: the latest entry is ${CMAKE_MATCH_1}; "
                        "add one for ${CPACK_PACKAGE_VERSION} before packaging it")
endif()

# CPACK_STRIP_FILES calls strip without options, which leaves the compiler's notes in.
file(GLOB_RECURSE binaries ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*
     ${CPACK_TEMPORARY_DIRECTORY}/usr/lib/*.so)
foreach(binary ${binaries})
    execute_process(COMMAND ${CPACK_VARNOK_STRIP} --remove-section=.comment
                            --remove-section=.note ${binary}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
