#!/usr/bin/env bash
# What the real program costs with each of its windows and in each tray, beside btop and htop at
# a 1 s refresh in the same run: the program in a virtual X server under openbox with a private
# session bus, at the 1 s interval, measured over the same stretch for
#   - the two-row layout in the program's own strip: nothing open, the dashboard open, only the
#     HUD shown;
#   - the single-icon and the per-module layouts (rings) with nothing open, in the strip (no tray
#     host) and as status-notifier items in lxqt-panel's tray, a host that asks for the images
#     whenever an item says they changed.
# Every case runs on a quiet machine and on a loaded one (every core busy with a spinner at the
# lowest priority, started and ended here), `runs` times each, alternating; the summary gives the
# minimum and the median of each. Processor time is read per thread from schedstat (nanoseconds),
# resident memory from VmRSS in /proc/<pid>/status (at the end and its peak over the stretch);
# "load" is the machine's one-minute load average over the stretch, for comparing runs. On a
# machine others use at the same time, compare the ratios to btop and htop, not the percentages.
# Where the processor's counters can be read, the instructions the program and btop ran in user
# space over the same stretch are counted too ("Minstr/min", "÷btop instr"): that ratio moves
# little with the machine's load, though still with how often the readings change what is shown.
#
# usage: bench/window-cost.sh <mireval> [seconds per case=65] [runs=3]
set -euo pipefail
. "$(dirname "$0")/thread-time.sh"
. "$(dirname "$0")/machine-load.sh"
. "$(dirname "$0")/instruction-count.sh"
mireval=${1:?program (an optimised build)}
seconds=${2:-65}
runs=${3:-3}
for tool in Xvfb openbox btop htop tmux xdotool xwininfo xprop dbus-daemon dbus-send lxqt-panel; do
    command -v "$tool" >/dev/null || { echo "window-cost: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
program_pid=
host_pid=
server="window-cost-$$"
stop() {
    if [ -n "$1" ]; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop_counting
    stop_load
    stop "$program_pid"
    stop "$host_pid"
    tmux -L "$server" kill-server 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
counting=no
counting_instructions && counting=yes

fail() {
    echo "window-cost: $*" >&2
    exit 1
}
# shellcheck source=../tests/e2e/e2e-wait.sh
. "$(dirname "$0")/../tests/e2e/e2e-wait.sh"
# await <command...>: waits up to 30 s for the command to succeed, else ends the bench.
await() { wait_for 30 "$@" || fail "gave up waiting for $*"; }
# shellcheck source=../tests/e2e/e2e-bus.sh
. "$(dirname "$0")/../tests/e2e/e2e-bus.sh"

Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
await test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/btop" "$XDG_CONFIG_HOME/mireval" "$XDG_CONFIG_HOME/lxqt" \
    && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE GTK_THEME
# A bus of its own, with its own (empty) service folder: nothing on it is started on demand.
start_bus session
export DBUS_SESSION_BUS_ADDRESS=$bus_address
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
await sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# settings <layout>: the 1 s preset with that layout (ring style); everything else as a fresh
# install has it.
settings() {
    cat >"$XDG_CONFIG_HOME/mireval/kestrova.settings.v2" <<JSON
{"alertRules":{"alertOnMemoryWarning":false,"cooldownMinutes":5,"cpuAlertEnabled":true,"cpuDurationSeconds":30,"cpuThresholdPercent":90,"diskAlertEnabled":true,"diskLowGBThreshold":15,"fanAlertEnabled":false,"fanDurationSeconds":20,"fanThresholdPercent":85,"memoryPressureAlertEnabled":true,"muteWhenLowPowerOrPresentation":true,"tempAlertEnabled":true,"tempDurationSeconds":15,"tempThresholdCelsius":90},"appearance":"system","autoThrottleOnBattery":true,"colorStrategy":"monochrome","compactDashboard":true,"compactShowFan":true,"compactShowNetwork":true,"compactShowTemp":true,"enabledModularItems":["cpu","memory"],"expandedCards":["memory"],"historySamples":60,"hudClickThrough":false,"hudOpacity":0.92,"layoutMode":"$1","menuBarBackgroundOpacity":0,"modularStyle":"ring","networkSpeedInBits":false,"refreshInterval":1,"showBatteryCard":true,"showDiskCard":true,"showDockIcon":false,"showGPUCard":true,"showNetworkCard":true,"singleIconBadgeMode":"auto","singleIconItems":["cpu"],"temperatureUnit":"C","visualStyle":"cleanPills"}
JSON
}
# lxqt-panel along the top edge with its status-notifier tray at the right end.
cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<CONF
panels=panel1

[panel1]
plugins=spacer,statusnotifier
position=Top
panelSize=26
iconSize=22
background-color=#303030
opacity=100

[spacer]
type=spacer
expandable=true

[statusnotifier]
type=statusnotifier
alignment=Right
CONF

echo 'update_ms = 1000' >"$XDG_CONFIG_HOME/btop/btop.conf"
# Each pane's own process is the monitor started here (exec), not any other copy on the machine.
btop_pid=$(tmux -L "$server" new-session -d -P -F '#{pane_pid}' -x 200 -y 50 "exec btop --utf-force")
htop_pid=$(tmux -L "$server" new-window -d -P -F '#{pane_pid}' "exec htop -d 10")
started() { [ "$(cat /proc/"$2"/comm 2>/dev/null)" = "$1" ]; }
await started btop "$btop_pid"
await started htop "$htop_pid"

# The program's windows: "id x y width height override-redirect".
windows() {
    local id
    for id in $(xdotool search --onlyvisible --class '^mireval$' 2>/dev/null); do
        echo "$id $(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} /Override Redirect/ {o=$NF} END {print x, y, w, h, o}')"
    done
}
strip_item() {
    local id
    for id in $(xdotool search --onlyvisible --class '^mireval$' 2>/dev/null); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DOCK; then
            xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                /Height:/ {h=$NF} END {print x + 14, y + int(h / 2)}'
            return
        fi
    done
    return 1
}
# tray_holds <n>: the host's watcher lists n items (under their own names or their connections').
tray_holds() {
    [ "$(dbus-send --session --print-reply --reply-timeout=2000 --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | grep -c 'string "')" -eq "$1" ]
}
has_watcher() {
    dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q "boolean true"
}
panel() { windows | awk '$6 == "yes" && $4 == 372 {print $2, $3}'; }
hud_shown() { [ -n "$(xdotool search --onlyvisible --name '^Mireval HUD$' 2>/dev/null)" ]; }
panel_open() { [ -n "$(panel)" ]; }
panel_closed() { [ -z "$(panel)" ]; }
toggle_panel() {
    # shellcheck disable=SC2046
    xdotool mousemove $(strip_item) click 1
}
toggle_hud_from_panel() {
    toggle_panel
    await panel_open
    local x y
    read -r x y <<<"$(panel)"
    # The header's HUD button: 14 + 13 + 31 from the column's right, 26 below its top.
    xdotool mousemove $((x + 4 + 364 - 14 - 13 - 31)) $((y + 7 + 26)) click 1
    await panel_closed
}

# start_program <layout>, stop_program
start_program() {
    settings "$1"
    "$mireval" >>"$work/mireval.log" 2>&1 &
    program_pid=$!
}
stop_program() {
    stop "$program_pid"
    program_pid=
}
start_host() {
    lxqt-panel >>"$work/host.log" 2>&1 &
    host_pid=$!
    await has_watcher
}
stop_host() {
    local child
    for child in $(ps -o pid= --ppid "$host_pid" 2>/dev/null); do kill "$child" 2>/dev/null || true; done
    stop "$host_pid"
    host_pid=
}

rss_kib() { awk '/^VmRSS:/ {print $2}' /proc/"$1"/status; }
load1() { cut -d' ' -f1 /proc/loadavg; }

# measure <mode> <run> <case>: one line of the table, and one in the results.
measure() {
    local p t0 t1 peak_now=0 now load_sum=0
    for p in "$program_pid" "$btop_pid" "$htop_pid"; do thread_times "$p" >"$work/$p.start"; done
    [ "$counting" = no ] || start_counting "$work" "$program_pid" "$btop_pid"
    t0=$(date +%s.%N)
    for _ in $(seq "$seconds"); do
        sleep 1
        now=$(rss_kib "$program_pid")
        [ "$now" -gt "$peak_now" ] && peak_now=$now
        load_sum=$(awk -v s="$load_sum" -v l="$(load1)" 'BEGIN {print s + l}')
    done
    local m b h
    m=$(time_since "$work/$program_pid.start" "$program_pid")
    b=$(time_since "$work/$btop_pid.start" "$btop_pid")
    h=$(time_since "$work/$htop_pid.start" "$htop_pid")
    stop_counting
    local mi= bi=
    if [ "$counting" = yes ]; then
        mi=$(instructions "$work" "$program_pid")
        bi=$(instructions "$work" "$btop_pid")
    fi
    t1=$(date +%s.%N)
    peak=$peak_now
    awk -v mode="$1" -v run="$2" -v name="$3" -v m="$m" -v b="$b" -v h="$h" -v t0="$t0" -v t1="$t1" \
        -v rss="$(rss_kib "$program_pid")" -v peak="$peak_now" -v brss="$(rss_kib "$btop_pid")" \
        -v hrss="$(rss_kib "$htop_pid")" -v load="$load_sum" -v n="$seconds" -v mi="$mi" -v bi="$bi" \
        -v results="$work/results" 'BEGIN {
        wall = t1 - t0
        mc = 100 * m / 1e9 / wall; bc = 100 * b / 1e9 / wall; hc = 100 * h / 1e9 / wall
        counted = mi != "" && bi > 0
        minstr = counted ? sprintf("%8.1f", mi / 1e6 * 60 / wall) : "       -"
        ri = counted ? sprintf("%.4f", mi / bi) : "-"
        printf "| %-6s | %d | %-24s | %5.0f | %7.3f | %7.3f | %7.3f | %6.3f | %6.3f | %s | %6s | %6.1f | %6.1f | %6.1f | %6.1f | %5.1f |\n",
            mode, run, name, wall, mc, bc, hc, (bc > 0 ? mc / bc : 0), (hc > 0 ? mc / hc : 0), minstr, ri,
            rss / 1024, peak / 1024, brss / 1024, hrss / 1024, load / n
        printf "%s\t%s\t%.4f\t%.4f\t%.4f\t%.1f\t%s\n", mode, name, mc, (bc > 0 ? mc / bc : 0), (hc > 0 ? mc / hc : 0),
            rss / 1024, ri >>results
    }'
}

dashboard_peak=0
# one_run <mode> <run>: every case once.
one_run() {
    local mode=$1 run=$2 layout
    start_program compactStack
    await strip_item
    sleep 3
    measure "$mode" "$run" "strip two-row, nothing"
    toggle_panel
    await panel_open
    xdotool mousemove 100 700
    sleep 2
    measure "$mode" "$run" "strip two-row, dashboard"
    [ "$peak" -gt "$dashboard_peak" ] && dashboard_peak=$peak
    xdotool key Escape
    await panel_closed
    toggle_hud_from_panel
    await hud_shown
    sleep 2
    measure "$mode" "$run" "strip two-row, HUD"
    stop_program
    for layout in singleIcon modular; do
        start_program "$layout"
        await strip_item
        sleep 3
        measure "$mode" "$run" "strip $layout, nothing"
        stop_program
    done
    start_host
    start_program singleIcon
    await tray_holds 1
    sleep 3
    measure "$mode" "$run" "notifier singleIcon, nothing"
    stop_program
    start_program modular
    await tray_holds 2
    sleep 3
    measure "$mode" "$run" "notifier modular, nothing"
    stop_program
    stop_host
}

echo "| mode   | run | case                     | s     | mireval %CPU | btop %CPU | htop %CPU | ÷btop | ÷htop | Minstr/min | ÷btop instr | RSS MB | peak MB | btop MB | htop MB | load |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for run in $(seq "$runs"); do
    one_run quiet "$run"
    start_load
    sleep 2
    one_run loaded "$run"
    stop_load
done

echo
echo "Over $runs runs of $seconds s a case (min / median):"
echo "| mode   | case                     | mireval %CPU | ÷btop | ÷htop | ÷btop instr (median) | RSS MB (median) |"
echo "|---|---|---|---|---|---|---|"
sort -t$'\t' -k1,1r -k2,2 -s "$work/results" | awk -F'\t' '
    function sorted(list, n,    i, j, t) {
        for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    }
    function median(list, n) { return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2 }
    function flush(    n) {
        if (key == "") return
        n = count
        sorted(mc, n); sorted(rb, n); sorted(rh, n); sorted(rss, n); sorted(ri, n)
        printf "| %-6s | %-24s | %.3f / %.3f | %.3f / %.3f | %.3f / %.3f | %s | %.1f |\n",
            mode, name, mc[1], median(mc, n), rb[1], median(rb, n), rh[1], median(rh, n),
            (ri[1] == "-" ? "-" : sprintf("%.4f", median(ri, n))), median(rss, n)
        printf "%s\t%s\t%.4f\n", mode, name, median(rb, n) >"/dev/stderr"
    }
    { if ($1 "\t" $2 != key) { flush(); key = $1 "\t" $2; mode = $1; name = $2; count = 0 }
      count++; mc[count] = $3; rb[count] = $4; rh[count] = $5; rss[count] = $6; ri[count] = ($7 == "-" ? "-" : $7 + 0) }
    END { flush() }' 2>"$work/medians"

echo
# The goals, on the medians of the ratios to btop.
awk -F'\t' '
    { ratio[$1 "/" $2] = $3 }
    function goal(mode, name, most) {
        r = ratio[mode "/" name]
        printf "%-6s %-24s %.3f x btop: %s (goal <= %.1f)\n", mode, name, r, (r <= most ? "met" : "MISSED"), most
    }
    function within(mode, layout,    a, b) {
        a = ratio[mode "/notifier " layout ", nothing"]; b = ratio[mode "/strip " layout ", nothing"]
        printf "%-6s %-24s %.3f x btop against %.3f in the strip: %s\n", mode, "notifier " layout, a, b,
            (a <= b ? "no more" : "MORE")
    }
    END {
        split("quiet loaded", modes, " ")
        for (i = 1; i <= 2; i++) {
            goal(modes[i], "strip two-row, nothing", 0.1)
            goal(modes[i], "strip two-row, dashboard", 0.4)
            goal(modes[i], "strip two-row, HUD", 0.2)
            within(modes[i], "singleIcon")
            within(modes[i], "modular")
        }
    }' "$work/medians"

if [ "$dashboard_peak" -le $((80 * 1024)) ]; then
    echo "resident memory with the dashboard open peaked at $((dashboard_peak / 1024)) MB: within 80 MB"
else
    echo "resident memory with the dashboard open peaked at $((dashboard_peak / 1024)) MB: over 80 MB" >&2
    exit 1
fi
