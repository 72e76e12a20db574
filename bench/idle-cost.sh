#!/usr/bin/env bash
# The idle cost of the real program beside btop at a 1 s refresh, in one run: both run for the
# same stretch in a virtual X server (Mireval with nothing open at its default interval, in its
# own strip), and their processor time is read from /proc before and after. "loaded" keeps every
# core busy meanwhile (spinners at the lowest priority, started and ended here).
#
# usage: bench/idle-cost.sh <mireval> [seconds=60] [quiet|loaded]
set -euo pipefail
. "$(dirname "$0")/thread-time.sh"
. "$(dirname "$0")/machine-load.sh"
mireval=${1:?program (an optimised build)}
seconds=${2:-60}
mode=${3:-quiet}
for tool in Xvfb openbox btop tmux; do
    command -v "$tool" >/dev/null || { echo "idle-cost: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    stop_load
    tmux -L "idle-cost-$$" kill-server 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/btop" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

echo 'update_ms = 1000' >"$XDG_CONFIG_HOME/btop/btop.conf"
# The pane's own process is the btop started here (exec), not any other copy on the machine.
btop_pid=$(tmux -L "idle-cost-$$" new-session -d -P -F '#{pane_pid}' -x 200 -y 50 "exec btop --utf-force")
"$mireval" >"$work/mireval.log" 2>&1 &
pids+=($!)
mireval_pid=$!
sleep 5
[ "$(cat /proc/"$btop_pid"/comm 2>/dev/null)" = btop ] || { echo "idle-cost: btop did not start" >&2; exit 1; }

[ "$mode" = loaded ] && start_load && sleep 2
thread_times "$mireval_pid" >"$work/mireval.start"
thread_times "$btop_pid" >"$work/btop.start"
t0=$(date +%s.%N)
sleep "$seconds"
m=$(time_since "$work/mireval.start" "$mireval_pid")
b=$(time_since "$work/btop.start" "$btop_pid")
t1=$(date +%s.%N)
awk -v mode="$mode" -v m="$m" -v b="$b" -v t0="$t0" -v t1="$t1" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
    wall = t1 - t0
    printf "%s, over %.1f s: mireval %.4f%% of a core, btop (1 s refresh) %.3f%%, ratio %.4f; load average %s\n",
        mode, wall, 100 * m / 1e9 / wall, 100 * b / 1e9 / wall, (b > 0 ? m / b : 0), load
}'
