# patch_series_test.cmake - the patch folders' series (cmake/PatchSeries.cmake) on small made-up
# folders: the patches come in the series' order, not by name, past comments and blank lines; and
# each way a series and its folder can disagree stops the configuration with a message naming it.
# Then tools/apply_patches.sh, which tools/setup.sh applies a series with, on a made-up source:
# the patches apply in the series' order, and one that would apply only with fuzz or at an
# offset stops it, named.
# Run by CTest: cmake -DPATCH_SERIES=<PatchSeries.cmake> -DAPPLY_PATCHES=<apply_patches.sh>
# -DWORK=<scratch dir> -P this file.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/judge.cmake)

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
    judge(${name} "${status}" "${text}" ${kind} ${ARGN})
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

# A case of applying: a name, the made-up source file f, the series, then each patch's name and
# text in turn; and "ORDER <lines of f after>" or "ERROR <texts the message must hold>". The
# patches are made against SOURCE, the ones after the first against what those above leave.
set(SOURCE "one\ntwo\nthree\nfour\nfive\nsix\nseven\n")
set(FOUR_UP "--- a/f\n+++ b/f\n@@ -1,7 +1,7 @@\n one\n two\n three\n-four\n+FOUR\n five\n six\n seven\n")
set(FOUR_LOUDER "--- a/f\n+++ b/f\n@@ -1,7 +1,7 @@\n one\n two\n three\n-FOUR\n+FOUR!\n five\n six\n seven\n")
function(apply_case name source series)
    cmake_parse_arguments(ARG "" "" "PATCHES;ORDER;ERROR" ${ARGN})
    set(dir ${WORK}/${name}/tools/x-patches)
    file(REMOVE_RECURSE ${WORK}/${name})
    file(MAKE_DIRECTORY ${dir} ${WORK}/${name}/tree)
    file(WRITE ${WORK}/${name}/tree/f "${source}")
    file(WRITE ${dir}/series "${series}")
    list(LENGTH ARG_PATCHES count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET ARG_PATCHES ${i} patch)
        list(GET ARG_PATCHES ${j} text)
        file(WRITE ${dir}/${patch} "${text}")
    endforeach()
    execute_process(COMMAND sh -c "\"$0\" \"$1\" \"$2\" && cat \"$2/f\"" ${APPLY_PATCHES} ${dir} ${WORK}/${name}/tree
        RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
    if(DEFINED ARG_ORDER)
        judge(${name} "${status}" "${text}" ORDER ${ARG_ORDER})
    else()
        judge(${name} "${status}" "${text}" ERROR ${ARG_ERROR})
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

# Named so that the folder's order is the other way round: the second edits the first's line.
apply_case(applied_in_order "${SOURCE}" "zz-four-up.patch\naa-four-louder.patch  # after zz-four-up\n"
    PATCHES zz-four-up.patch "${FOUR_UP}" aa-four-louder.patch "${FOUR_LOUDER}"
    ORDER one two three FOUR! five six seven)
# The patch says its hunk starts at line 1; here the same lines start at 2.
apply_case(offset "zero\n${SOURCE}" "zz-four-up.patch\n" PATCHES zz-four-up.patch "${FOUR_UP}"
    ERROR "x-patches/zz-four-up.patch applies only at an offset" "(offset 1 line)")
# The hunk's first context line differs: patch's default fuzz would drop it and apply the rest.
string(REPLACE "one" "ONE" fuzzy_source "${SOURCE}")
apply_case(fuzz "${fuzzy_source}" "zz-four-up.patch\n" PATCHES zz-four-up.patch "${FOUR_UP}"
    ERROR "x-patches/zz-four-up.patch failed: it doesn't apply, with no fuzz")
# Made against the tree the other leaves, it doesn't apply before it.
apply_case(out_of_order "${SOURCE}" "aa-four-louder.patch\nzz-four-up.patch\n"
    PATCHES zz-four-up.patch "${FOUR_UP}" aa-four-louder.patch "${FOUR_LOUDER}"
    ERROR "x-patches/aa-four-louder.patch failed")
apply_case(unlisted "${SOURCE}" "zz-four-up.patch\n"
    PATCHES zz-four-up.patch "${FOUR_UP}" aa-four-louder.patch "${FOUR_LOUDER}"
    ERROR "x-patches/aa-four-louder.patch is not in" "x-patches/series does not match the folder")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} patch-series case(s) failed")
endif()
