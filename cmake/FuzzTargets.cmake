# FuzzTargets.cmake - fuzz_targets(<out-var>): the names of the fuzz targets fuzz/targets.txt lists
# ("name:runs" a line, which fuzz/run_short.sh reads too), in its order. The configuration stops
# on a line of another shape or a list with no target: either would drop fuzz tests without a
# word. An edit of the list configures again.
include(${CMAKE_CURRENT_LIST_DIR}/DataLines.cmake)

function(fuzz_targets out)
    set(list_file ${CMAKE_SOURCE_DIR}/fuzz/targets.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    data_lines(${list_file} lines)
    set(names "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([a-z0-9]+):[0-9]+$")
            message(FATAL_ERROR "fuzz/targets.txt: \"${line}\" is not \"name:runs\"")
        endif()
        list(APPEND names ${CMAKE_MATCH_1})
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "fuzz/targets.txt lists no fuzz target (\"name:runs\" a line)")
    endif()
    set(${out} ${names} PARENT_SCOPE)
endfunction()
