# with_progress_test.cmake - tools/with_progress.sh, which keeps the mruby build from being
# silent for more than a minute: while a command runs it prints a line each interval (1 s
# here, for 5 s) with the objects compiled so far, a quick command prints none, and either
# way it exits with the command's status. cmake -DSCRIPT=<with_progress.sh> -DWORK=<dir> -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/build)
file(WRITE ${WORK}/build/a.o "")
file(WRITE ${WORK}/build/b.o "")

execute_process(COMMAND ${CMAKE_COMMAND} -E env PROGRESS_SECONDS=1
                        ${SCRIPT} "the test build" ${WORK}/build sh -c "sleep 5; exit 3"
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 3)
    message(FATAL_ERROR "a slow command's status came back as ${status}, not 3")
endif()
string(REGEX MATCHALL "setup:   the test build: [0-9]+ min so far, 2 objects compiled\n" lines "${out}")
list(LENGTH lines count)
if(count LESS 2)
    message(FATAL_ERROR "a 5 s command with a 1 s interval printed ${count} progress lines:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env PROGRESS_SECONDS=1 ${SCRIPT} "the test build" ${WORK}/build sh -c "exit 0"
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "a quick command: status ${status}, output '${out}'")
endif()
file(REMOVE_RECURSE ${WORK})
