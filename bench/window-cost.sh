#!/usr/bin/env bash
# What the real program costs with each of its windows, beside btop and htop at a 1 s refresh in
# the same run: the program in a virtual X server under openbox, its items in its own strip, at
# the 1 s interval, measured over the same stretch for (a) nothing open, (b) the dashboard open,
# (c) only the HUD shown. Processor time is read per thread from schedstat (nanoseconds), resident
# memory from VmRSS in /proc/<pid>/status (at the end and its peak over the stretch); "load" is
# the machine's one-minute load average over the stretch, for comparing runs.
#
# usage: bench/window-cost.sh <mireval> [seconds per case=65]
set -euo pipefail
. "$(dirname "$0")/thread-time.sh"
mireval=${1:?program (an optimised build)}
seconds=${2:-65}
for tool in Xvfb openbox btop htop tmux xdotool xwininfo xprop; do
    command -v "$tool" >/dev/null || { echo "window-cost: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
server="window-cost-$$"
cleanup() {
    tmux -L "$server" kill-server 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/btop" "$XDG_CONFIG_HOME/mireval" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The 1 s preset; everything else as a fresh install has it.
cat >"$XDG_CONFIG_HOME/mireval/kestrova.settings.v2" <<'JSON'
{"alertRules":{"alertOnMemoryWarning":false,"cooldownMinutes":5,"cpuAlertEnabled":true,"cpuDurationSeconds":30,"cpuThresholdPercent":90,"diskAlertEnabled":true,"diskLowGBThreshold":15,"fanAlertEnabled":false,"fanDurationSeconds":20,"fanThresholdPercent":85,"memoryPressureAlertEnabled":true,"muteWhenLowPowerOrPresentation":true,"tempAlertEnabled":true,"tempDurationSeconds":15,"tempThresholdCelsius":90},"appearance":"system","autoThrottleOnBattery":true,"colorStrategy":"monochrome","compactDashboard":true,"compactShowFan":true,"compactShowNetwork":true,"compactShowTemp":true,"enabledModularItems":["cpu","memory"],"expandedCards":["memory"],"historySamples":60,"hudClickThrough":false,"hudOpacity":0.92,"layoutMode":"compactStack","menuBarBackgroundOpacity":0,"modularStyle":"ring","networkSpeedInBits":false,"refreshInterval":1,"showBatteryCard":true,"showDiskCard":true,"showDockIcon":false,"showGPUCard":true,"showNetworkCard":true,"singleIconBadgeMode":"auto","singleIconItems":["cpu"],"temperatureUnit":"C","visualStyle":"cleanPills"}
JSON

echo 'update_ms = 1000' >"$XDG_CONFIG_HOME/btop/btop.conf"
# Each pane's own process is the monitor started here (exec), not any other copy on the machine.
btop_pid=$(tmux -L "$server" new-session -d -P -F '#{pane_pid}' -x 200 -y 50 "exec btop --utf-force")
htop_pid=$(tmux -L "$server" new-window -d -P -F '#{pane_pid}' "exec htop -d 10")
"$mireval" >"$work/mireval.log" 2>&1 &
pids+=($!)
mireval_pid=$!
sleep 5
started() { [ "$(cat /proc/"$2"/comm 2>/dev/null)" = "$1" ] || { echo "window-cost: $1 did not start" >&2; exit 1; }; }
started btop "$btop_pid"
started htop "$htop_pid"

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
}
panel() { windows | awk '$6 == "yes" && $4 == 372 {print $2, $3}'; }
hud_shown() { [ -n "$(xdotool search --onlyvisible --name '^Mireval HUD$' 2>/dev/null)" ]; }
await() {
    local i
    for i in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "window-cost: gave up waiting for $*" >&2
    exit 1
}
panel_open() { [ -n "$(panel)" ]; }
panel_closed() { [ -z "$(panel)" ]; }
await strip_item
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

rss_kib() { awk '/^VmRSS:/ {print $2}' /proc/"$1"/status; }
load1() { cut -d' ' -f1 /proc/loadavg; }

# measure <case>: one line of the table.
measure() {
    local p t0 t1 peak_now=0 now load_sum=0
    for p in "$mireval_pid" "$btop_pid" "$htop_pid"; do thread_times "$p" >"$work/$p.start"; done
    t0=$(date +%s.%N)
    for _ in $(seq "$seconds"); do
        sleep 1
        now=$(rss_kib "$mireval_pid")
        [ "$now" -gt "$peak_now" ] && peak_now=$now
        load_sum=$(awk -v s="$load_sum" -v l="$(load1)" 'BEGIN {print s + l}')
    done
    local m b h
    m=$(time_since "$work/$mireval_pid.start" "$mireval_pid")
    b=$(time_since "$work/$btop_pid.start" "$btop_pid")
    h=$(time_since "$work/$htop_pid.start" "$htop_pid")
    t1=$(date +%s.%N)
    peak=$peak_now
    awk -v name="$1" -v m="$m" -v b="$b" -v h="$h" -v t0="$t0" -v t1="$t1" \
        -v rss="$(rss_kib "$mireval_pid")" -v peak="$peak_now" -v brss="$(rss_kib "$btop_pid")" \
        -v hrss="$(rss_kib "$htop_pid")" -v load="$load_sum" -v n="$seconds" 'BEGIN {
        wall = t1 - t0
        mc = 100 * m / 1e9 / wall; bc = 100 * b / 1e9 / wall; hc = 100 * h / 1e9 / wall
        printf "| %-16s | %5.0f | %7.3f | %7.3f | %7.3f | %6.3f | %6.3f | %6.1f | %6.1f | %6.1f | %6.1f | %5.1f |\n",
            name, wall, mc, bc, hc, (bc > 0 ? mc / bc : 0), (hc > 0 ? mc / hc : 0),
            rss / 1024, peak / 1024, brss / 1024, hrss / 1024, load / n
    }'
}

echo "| case             | s     | mireval %CPU | btop %CPU | htop %CPU | ÷btop | ÷htop | RSS MB | peak MB | btop MB | htop MB | load |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
measure "nothing open"
toggle_panel
await panel_open
xdotool mousemove 100 700
sleep 2
measure "dashboard open"
dashboard_peak=$peak
xdotool key Escape
await panel_closed
toggle_hud_from_panel
await hud_shown
sleep 2
measure "HUD only"
if [ "$dashboard_peak" -le $((80 * 1024)) ]; then
    echo "resident memory with the dashboard open peaked at $((dashboard_peak / 1024)) MB: within 80 MB"
else
    echo "resident memory with the dashboard open peaked at $((dashboard_peak / 1024)) MB: over 80 MB" >&2
    exit 1
fi
