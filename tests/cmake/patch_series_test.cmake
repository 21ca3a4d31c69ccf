# patch_series_test.cmake - the patch folders' series (cmake/PatchSeries.cmake) on small made-up
# folders: the patches come in the series' order, not by name, past comments and blank lines; and
# each way a series and its folder can disagree stops the configuration with a message naming it.
# Run by CTest: cmake -DPATCH_SERIES=<PatchSeries.cmake> -DWORK=<scratch dir> -P this file.
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# A case: a name, the text of the series ("" for none), the files the folder holds, and either
# "ORDER <patches...>" or "ERROR <text the message must contain>".
function(series_case name series files kind)
    set(dir ${WORK}/${name}/tools/x-patches)
    file(REMOVE_RECURSE ${WORK}/${name})
    file(MAKE_DIRECTORY ${dir})
    if(NOT series STREQUAL "")
        file(WRITE ${dir}/series "${series}")
    endif()
    foreach(f IN LISTS files)
        file(WRITE ${dir}/${f} "--- a/f\n+++ b/f\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -DPATCH_DIR=${dir} -P ${PATCH_SERIES}
        RESULT_VARIABLE status ERROR_VARIABLE text)
    if(kind STREQUAL "ORDER")
        string(REPLACE ";" "\n" want "${ARGN}")
        if(NOT status EQUAL 0 OR NOT text STREQUAL "${want}\n")
            message("FAIL ${name}: expected\n${want}\ngot (status ${status})\n${text}")
            math(EXPR failures "${failures} + 1")
        endif()
    else()
        string(FIND "${text}" "${ARGN}" at)
        if(status EQUAL 0 OR at EQUAL -1)
            message("FAIL ${name}: expected a failure saying \"${ARGN}\", got (status ${status})\n${text}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

series_case(order "# the fixes\nzeta.patch\n\n  alpha.patch  # after zeta: it edits zeta's lines\nmid-2.patch\n"
    "alpha.patch;mid-2.patch;zeta.patch;notes.txt"
    ORDER zeta.patch alpha.patch mid-2.patch)
series_case(unlisted "a.patch\n" "a.patch;b.patch"
    ERROR "tools/x-patches/b.patch is not in tools/x-patches/series")
series_case(missing_patch "a.patch\ngone.patch\n" "a.patch"
    ERROR "tools/x-patches/series names gone.patch, which is not in tools/x-patches/")
series_case(listed_twice "a.patch\nb.patch\na.patch\n" "a.patch;b.patch"
    ERROR "tools/x-patches/series names a.patch twice")
series_case(options "a.patch -p0\n" "a.patch"
    ERROR "\"a.patch -p0\" is not a patch's file name")
series_case(outside "../a.patch\n" "a.patch"
    ERROR "\"../a.patch\" is not a patch's file name")
series_case(no_series "" "a.patch"
    ERROR "tools/x-patches/series is missing")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} patch-series case(s) failed")
endif()
