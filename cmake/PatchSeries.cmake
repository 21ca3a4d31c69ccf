# PatchSeries.cmake - the order tools/setup.sh applies a folder of patches in (tools/mruby-patches,
# tools/stb-patches): the folder's file `series`, one patch file name a line, each made against
# the tree the ones above it leave; '#' starts a comment. setup.sh applies what the series lists
# and nothing else, so the configuration stops, naming the file, on a patch of the folder that
# the series leaves out, a line naming no patch of the folder or one named before, or a line
# that is not a patch's file name.
#
# patch_series(<dir> <out-var>): the patches of <dir> in the series' order. Also a script, which
# tools/setup.sh and the tests run:
#   cmake -DPATCH_DIR=<dir> -P PatchSeries.cmake   prints them, one a line, on stderr.
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/DataLines.cmake)

function(patch_series dir out)
    # Named as the repository names it: tools/<folder>.
    get_filename_component(parent ${dir} DIRECTORY)
    get_filename_component(parent ${parent} NAME)
    get_filename_component(folder ${dir} NAME)
    set(top ${parent}/${folder})
    if(NOT EXISTS ${dir}/series)
        message(FATAL_ERROR "${top}/series is missing: it lists the folder's patches in the order tools/setup.sh applies them")
    endif()
    data_lines(${dir}/series lines)
    set(listed "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[A-Za-z0-9][A-Za-z0-9._+-]*\\.patch$")
            message(FATAL_ERROR "${top}/series: \"${line}\" is not a patch's file name (name.patch, alone on its line)")
        endif()
        if(line IN_LIST listed)
            message(FATAL_ERROR "${top}/series names ${line} twice")
        endif()
        if(NOT EXISTS ${dir}/${line})
            message(FATAL_ERROR "${top}/series names ${line}, which is not in ${top}/")
        endif()
        list(APPEND listed ${line})
    endforeach()
    file(GLOB patches RELATIVE ${dir} ${dir}/*.patch)
    list(SORT patches)
    foreach(patch IN LISTS patches)
        if(NOT patch IN_LIST listed)
            message(FATAL_ERROR "${top}/${patch} is not in ${top}/series, so tools/setup.sh would leave it out: "
                                "add it after the patches whose lines it edits")
        endif()
    endforeach()
    set(${out} ${listed} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    patch_series(${PATCH_DIR} patches)
    foreach(patch IN LISTS patches)
        message("${patch}")
    endforeach()
endif()
