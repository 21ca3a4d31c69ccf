# RuntimeLibrary.cmake - compiles the script runtime library (tessar/<component>/*.rb, in the
# load order TessarOrder.cmake derives from tessar/components.txt) with our mrbc into bytecode
# arrays, and builds them with a table of file names into the static library tessar_bytecode.
include(${CMAKE_CURRENT_LIST_DIR}/TessarOrder.cmake)
tessar_load_order(${CMAKE_SOURCE_DIR}/tessar TESSAR_FILES)
# A file or component added, removed or renamed changes the order: configure again.
file(GLOB_RECURSE TESSAR_TREE CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tessar/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tessar/components.txt)

set(TESSAR_GEN_DIR ${CMAKE_BINARY_DIR}/tessar)
set(TESSAR_SOURCES)
set(TESSAR_DECLS "")
set(TESSAR_ENTRIES "")
set(index 0)
foreach(rb IN LISTS TESSAR_FILES)
    set(symbol tessar_irep_${index})
    set(out ${TESSAR_GEN_DIR}/${symbol}.c)
    # Run from the source root so the debug info names files as tessar/<component>/xxx.rb.
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSAR_GEN_DIR}
        COMMAND ${MRBC} -g -B${symbol} -o ${out} ${rb}
        DEPENDS ${CMAKE_SOURCE_DIR}/${rb} ${MRBC}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        COMMENT "mrbc ${rb}"
        VERBATIM)
    list(APPEND TESSAR_SOURCES ${out})
    string(APPEND TESSAR_DECLS "extern const uint8_t ${symbol}[];\n")
    string(APPEND TESSAR_ENTRIES "    { \"${rb}\", ${symbol} },\n")
    math(EXPR index "${index} + 1")
endforeach()

set(TESSAR_FILE_COUNT ${index})
configure_file(${CMAKE_SOURCE_DIR}/cmake/tessar_files.c.in ${TESSAR_GEN_DIR}/tessar_files.c @ONLY)
add_library(tessar_bytecode STATIC ${TESSAR_SOURCES} ${TESSAR_GEN_DIR}/tessar_files.c)
target_include_directories(tessar_bytecode PUBLIC ${CMAKE_SOURCE_DIR}/src)
