# DataLines.cmake - data_lines(<file> <out-var>): the lines of one of the project's list files
# (fuzz/targets.txt, tools/*-patches/series, tessar/components.txt) with '#' comments and
# surrounding blanks removed and empty lines dropped, in order; each reader checks their shape.
function(data_lines file out)
    file(STRINGS ${file} raw)
    set(lines "")
    foreach(line IN LISTS raw)
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(STRIP "${line}" line)
        if(NOT line STREQUAL "")
            list(APPEND lines "${line}")
        endif()
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()
