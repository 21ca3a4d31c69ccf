#!/bin/sh
# with_progress.sh WHAT DIR COMMAND [ARGUMENT...] - runs the command and, while it runs, says
# every minute how long it has run and how many objects (*.o) DIR holds, so a long build that
# writes only to its log (tools/setup.sh's mruby build) is never silent for longer. Exits with
# the command's status. PROGRESS_SECONDS sets another interval (the tests use 1).
set -u
what=$1
dir=$2
shift 2
interval=${PROGRESS_SECONDS:-60}
"$@" &
pid=$!
started=$(date +%s)
next=$((started + interval))
while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    kill -0 "$pid" 2>/dev/null || break
    now=$(date +%s)
    if [ "$now" -ge "$next" ]; then
        objects=$(find "$dir" -name '*.o' 2>/dev/null | wc -l)
        echo "setup:   $what: $(((now - started) / 60)) min so far, $objects objects compiled"
        next=$((next + interval))
    fi
done
wait "$pid"
