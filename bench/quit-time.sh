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
for tool in Xvfb openbox xdotool xwininfo setsid pgrep; do
    command -v "$tool" >/dev/null || { echo "quit-time: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
sleepers=""
cleanup() {
    [ -n "$sleepers" ] && kill -- "-$sleepers" 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/mireval" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

# Idle processes in a group of their own, ended with it.
setsid bash -c "for i in \$(seq $extra); do sleep 3600 & done; wait" >/dev/null 2>&1 &
sleepers=$!
for _ in $(seq 300); do [ "$(pgrep -c -g "$sleepers")" -gt "$extra" ] && break; sleep 0.1; done
echo "quit-time: $(ls -d /proc/[0-9]* 2>/dev/null | wc -l) processes on the machine"

strip_item() {
    local id
    for id in $(xdotool search --onlyvisible --class '^mireval$' 2>/dev/null); do
        xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Height:/ {h=$NF} /Override Redirect State: no/ {n=1} END {if (n && h < 40) print x + 14, y + h / 2}'
    done | head -n1
}
panel_open() {
    local id
    for id in $(xdotool search --onlyvisible --class '^mireval$' 2>/dev/null); do
        xwininfo -id "$id" | grep -q 'Width: 372' && return 0
    done
    return 1
}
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

# stop_once <idle|busy>: prints the stop in milliseconds.
stop_once() {
    local want=$1 pid position state t0 t1
    "$mireval" >>"$work/mireval.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do position=$(strip_item) && [ -n "$position" ] && break; sleep 0.2; done
    [ -n "$position" ] || { echo "quit-time: no strip" >&2; exit 1; }
    sleep 2
    # shellcheck disable=SC2086
    xdotool mousemove $position click 1
    for _ in $(seq 100); do panel_open && break; sleep 0.1; done
    panel_open || { echo "quit-time: the dashboard did not open" >&2; exit 1; }
    sleep 3
    for _ in $(seq 5000); do
        state=$(collector_state "$pid")
        if [ "$want" = busy ]; then [ "$state" = R ] && break; else [ "$state" = S ] && break; fi
    done
    t0=$EPOCHREALTIME
    kill -TERM "$pid"
    wait "$pid" || true
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.0f\n", (b - a) * 1000}'
}

for want in idle busy; do
    times=()
    for _ in $(seq "$runs"); do times+=("$(stop_once "$want")"); done
    median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
    echo "quit-time: collector $want at the signal: ${times[*]} ms (median $median ms)"
done
