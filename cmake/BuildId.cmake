# BuildId.cmake - the engine's build identifier: the source tree's git commit at configure
# time, 40 zeros outside a checkout, in TESSAROVEN_BUILD_ID. The development server sends it
# in its Server line.
execute_process(COMMAND git rev-parse HEAD
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE TESSAROVEN_BUILD_ID
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
if(NOT TESSAROVEN_BUILD_ID MATCHES "^[0-9a-f]+$")
    set(TESSAROVEN_BUILD_ID "")
endif()
string(LENGTH "${TESSAROVEN_BUILD_ID}" TESSAROVEN_BUILD_ID_LENGTH)
if(NOT TESSAROVEN_BUILD_ID_LENGTH EQUAL 40)
    set(TESSAROVEN_BUILD_ID "0000000000000000000000000000000000000000")
endif()
# It reaches the code as a header, build_id.h in TESSAROVEN_BUILD_ID_DIR, which configure_file
# writes only when the id changes, and which only the files that read it include, so a new
# commit recompiles those two (a compile definition would be in the flags of every object of
# the targets that compile them, and recompile all of those). Source properties hold only in the directory that sets them:
# src/devtools/ and tests/ (httpd.cpp, and the test that reads the Server line) set their own.
set(TESSAROVEN_BUILD_ID_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_id.h.in ${TESSAROVEN_BUILD_ID_DIR}/build_id.h @ONLY)
