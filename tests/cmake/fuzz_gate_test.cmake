# fuzz_gate_test.cmake - fuzz/run_short.sh, the fuzz tests' gate, over a stand-in for a libFuzzer
# target that behaves as each case asks: a clean run passes; an input that ran past the timeout
# is replayed alone, and passes the gate (the run made again) when it finishes in time there,
# as on a loaded machine, but fails it when it times out alone too (a hang) or crashes; a
# crash fails; and timeouts in every run, each replaying in time, fail rather than pass runs
# that were never made.
# Run by CTest: cmake -DRUN_SHORT=<run_short.sh> -DWORK=<scratch dir> -P this file.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/judge.cmake)

set(failures 0)

# The stand-in answers as libFuzzer does: given a folder, a run from it that ends "Done", or a
# timeout (the input kept under the artifact prefix, status 70), or a crash (status 1); given a
# file, a replay of that input. What it does is the word in `mode` beside it: clean, load_once
# (the first run times out), load (every run does), hang (replays time out too), crash,
# crash_alone (the replay crashes). It counts its runs and replays in `runs` and `replays`.
set(FAKE_TARGET [=[#!/bin/sh
here=$(dirname "$0")
mode=$(cat "$here/mode")
input=""
prefix=""
for arg in "$@"; do
    case $arg in
    -artifact_prefix=*) prefix=${arg#-artifact_prefix=} ;;
    -*) ;;
    *) [ -n "$input" ] || input=$arg ;;
    esac
done
count() { echo $(($(cat "$here/$1" 2>/dev/null || echo 0) + 1)) >"$here/$1"; }
timeout() {
    echo "==1== ERROR: libFuzzer: timeout after 10 seconds"
    [ -z "$prefix" ] || { echo slow >"${prefix}timeout-5eed" && echo "artifact_prefix='$prefix'; Test unit written to ${prefix}timeout-5eed"; }
    exit 70
}
crash() {
    echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"
    exit 1
}
if [ -f "$input" ]; then
    count replays
    case $mode in
    hang) timeout ;;
    crash_alone) crash ;;
    esac
    echo "Executed $input in 3 ms"
    exit 0
fi
count runs
case $mode in
load_once) [ "$(cat "$here/runs")" -gt 1 ] || timeout ;;
load | hang | crash_alone) timeout ;;
crash) crash ;;
esac
echo "Done 1000 runs in 2 second(s)"
]=])

# A case: a name, the stand-in's mode, the runs and replays it must have made, and "SAYS <texts>"
# or "ERROR <texts>" of the gate's output.
function(gate_case name mode runs replays kind)
    set(dir ${WORK}/${name}/fuzz)
    file(REMOVE_RECURSE ${WORK}/${name})
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/image_fuzz "${FAKE_TARGET}")
    file(CHMOD ${dir}/image_fuzz PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    file(WRITE ${dir}/mode "${mode}\n")
    execute_process(COMMAND ${RUN_SHORT} ${WORK}/${name} image
        RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
    judge(${name} "${status}" "${text}" ${kind} ${ARGN})
    foreach(counter runs replays)
        set(made 0)
        if(EXISTS ${dir}/${counter})
            file(STRINGS ${dir}/${counter} made)
        endif()
        if(NOT made EQUAL ${${counter}})
            message("FAIL ${name}: the target made ${made} ${counter}, not ${${counter}}\n${text}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

gate_case(clean clean 1 0 SAYS "fuzz: image_fuzz: Done 1000 runs in 2 s")
gate_case(load_once load_once 2 1
    SAYS "image_fuzz: an input ran past the 10 s timeout in run 1: replaying it alone"
         "image_fuzz: replayed alone in" "fuzz: image_fuzz: Done 1000 runs in 2 s")
gate_case(hang hang 1 2
    ERROR "image_fuzz FAILED: an input ran past the timeout, and alone too, in each of 2 replays"
          "libFuzzer: timeout")
gate_case(crash crash 1 0 ERROR "image_fuzz FAILED:" "heap-buffer-overflow")
gate_case(crash_alone crash_alone 1 1
    ERROR "image_fuzz FAILED: an input that ran past the timeout fails alone" "heap-buffer-overflow")
gate_case(load load 3 3 ERROR "image_fuzz FAILED: inputs ran past the timeout in each of 3 runs")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} fuzz gate case(s) failed")
endif()
file(REMOVE_RECURSE ${WORK})
