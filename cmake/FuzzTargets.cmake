# FuzzTargets.cmake - fuzz_targets(<out-var>): the names of the fuzz targets fuzz/targets.txt lists
# ("name:runs source links..." a line, which fuzz/run_short.sh reads too), in its order; and for
# each name, FUZZ_<name>_SOURCE (the file of fuzz/) and FUZZ_<name>_LINKS (the layers it links
# or the files of src/ it compiles), which fuzz/CMakeLists.txt builds it from. The
# configuration stops on a line of another shape, a source that isn't there, a name listed
# twice or a list with no target: each would drop or confuse fuzz tests without a word. An
# edit of the list configures again.
include(${CMAKE_CURRENT_LIST_DIR}/DataLines.cmake)

function(fuzz_targets out)
    set(list_file ${CMAKE_SOURCE_DIR}/fuzz/targets.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    data_lines(${list_file} lines)
    set(names "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([a-z0-9]+):[0-9]+[ \t]+([a-z0-9_]+\\.cpp)[ \t]+([^ \t].*)$")
            message(FATAL_ERROR "fuzz/targets.txt: \"${line}\" is not \"name:runs source links...\"")
        endif()
        set(name ${CMAKE_MATCH_1})
        set(source ${CMAKE_MATCH_2})
        string(REGEX REPLACE "[ \t]+" ";" links "${CMAKE_MATCH_3}")
        if(name IN_LIST names)
            message(FATAL_ERROR "fuzz/targets.txt lists ${name} twice")
        endif()
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/fuzz/${source})
            message(FATAL_ERROR "fuzz/targets.txt: ${name}'s source fuzz/${source} doesn't exist")
        endif()
        list(APPEND names ${name})
        set(FUZZ_${name}_SOURCE ${source} PARENT_SCOPE)
        set(FUZZ_${name}_LINKS ${links} PARENT_SCOPE)
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "fuzz/targets.txt lists no fuzz target (\"name:runs source links...\" a line)")
    endif()
    set(${out} ${names} PARENT_SCOPE)
endfunction()
