# with_progress_test.cmake - tools/with_progress.sh, which keeps the mruby build from being
# silent for more than a minute: while a command runs it prints a line each interval (1 s
# here) with the objects compiled so far, a quick command prints none, and either way it exits
# with the command's status. cmake -DSCRIPT=<with_progress.sh> -DWORK=<dir> -P this
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/build)
file(WRITE ${WORK}/build/a.o "")
file(WRITE ${WORK}/build/b.o "")

# The slow command runs until the script's output holds two progress lines (or 45 s have
# passed), not for a fixed time: on a loaded machine one turn of the script's loop can take
# seconds, and the count asked for is the script's, not the machine's speed.
file(WRITE ${WORK}/slow.sh [=[
end=$(($(date +%s) + 45))
while [ "$(grep -c 'objects compiled' "$1")" -lt 2 ] && [ "$(date +%s)" -lt "$end" ]; do
    sleep 0.2
done
exit 3
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env PROGRESS_SECONDS=1
                        ${SCRIPT} "the test build" ${WORK}/build sh ${WORK}/slow.sh ${WORK}/out.txt
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/out.txt)
file(READ ${WORK}/out.txt out)
if(NOT status EQUAL 3)
    message(FATAL_ERROR "a slow command's status came back as ${status}, not 3")
endif()
string(REGEX MATCHALL "setup:   the test build: [0-9]+ min so far, 2 objects compiled\n" lines "${out}")
list(LENGTH lines count)
if(count LESS 2)
    message(FATAL_ERROR "a command that waited up to 45 s for two progress lines (1 s interval) saw ${count}:\n${out}")
endif()

# An interval of 10 s: the command is done long before it, however loaded the machine.
execute_process(COMMAND ${CMAKE_COMMAND} -E env PROGRESS_SECONDS=10 ${SCRIPT} "the test build" ${WORK}/build sh -c "exit 0"
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "a quick command: status ${status}, output '${out}'")
endif()
file(REMOVE_RECURSE ${WORK})
