#!/usr/bin/env bash
# How long the program takes to stop: the real program in a virtual X server under openbox, with
# the dashboard open (a sample every second, the process list scanned in each), ended by SIGTERM
# (which quits as the status menu's quit does) at a moment its collector thread is idle and at one
# it is busy, `runs` times each. Prints each stop, from the signal to the process's end, and the
# median of each case. The scan grows with the number of processes: `extra` idle processes are
# started beside it for the run.
#
# usage: bench/quit-time.sh <mireval> [runs=5] [extra processes=2000]
set -euo pipefail
mireval=${1:?program}
runs=${2:-5}
extra=${3:-2000}
tag=quit-time
out=$(mktemp -d)
# shellcheck source=../tests/e2e/e2e-lib.sh
source "$(dirname "$0")/../tests/e2e/e2e-lib.sh"
need Xvfb openbox xdotool xwininfo xprop dbus-daemon setsid pgrep

# Idle processes in a group of their own, ended with the run.
setsid bash -c "for i in \$(seq $extra); do sleep 3600 & done; wait" >/dev/null 2>&1 &
sleepers=$!
trap 'kill -- "-$sleepers" 2>/dev/null || true; cleanup; rm -rf "$out"' EXIT
for _ in $(seq 300); do [ "$(pgrep -c -g "$sleepers")" -gt "$extra" ] && break; sleep 0.1; done
note "$(ls -d /proc/[0-9]* 2>/dev/null | wc -l) processes on the machine"

start_desktop 1280 800
use_home quit

# The collector thread's scheduling state: R while it reads, S while it waits for the next tick.
collector_state() {
    local task
    for task in /proc/"$1"/task/*; do
        if [[ $(cat "$task/comm" 2>/dev/null) == com.mireval* ]]; then
            awk '{sub(/.*\) /, ""); print $1}' "$task/stat"
            return
        fi
    done
}

# stop_once <idle|busy>: prints the stop in milliseconds (run in a subshell of its own).
stop_once() {
    local want=$1 state t0 t1
    start_program quit
    wait_for 60 has_strip || fail "no strip"
    sleep 2
    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre) click 1
    wait_for 20 panel_open || fail "the dashboard did not open"
    sleep 3
    for _ in $(seq 5000); do
        state=$(collector_state "$app")
        if [ "$want" = busy ]; then [ "$state" = R ] && break; else [ "$state" = S ] && break; fi
    done
    t0=$EPOCHREALTIME
    kill -TERM "$app"
    wait "$app" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.0f\n", (b - a) * 1000}'
}

for want in idle busy; do
    times=()
    for _ in $(seq "$runs"); do times+=("$(stop_once "$want")"); done
    median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
    note "collector $want at the signal: ${times[*]} ms (median $median ms)"
done
