#!/usr/bin/env bash
# Runs the real program as a process in a virtual X server: it ends in order on SIGTERM, SIGINT
# and SIGHUP; a second copy tells the first and ends; buses that accept connections but never
# answer do not hold up the start, nor does a status-notifier watcher that never answers; the
# status items follow the watcher's host; the temporary files of interrupted saves are cleared.
#
# usage: run-e2e-process.sh <mireval> <silent-bus> <fake-watcher> <artefact-dir>
set -euo pipefail

mireval=${1:?program}
silent_bus=${2:?silent bus stand-in}
fake_watcher=${3:?status-notifier watcher stand-in}
out=${4:?artefact folder}

fail() {
    echo "e2e[process]: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -d "$out" ]; then
        import -window root "$out/failure.png" 2>/dev/null || true
    fi
    exit 1
}
note() { echo "e2e[process]: $*"; }

for tool in Xvfb openbox xdotool xprop xwininfo import dbus-daemon dbus-send; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
pids=()
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=e2e-wait.sh
source "$(dirname "$0")/e2e-wait.sh"
# shellcheck source=e2e-bus.sh
source "$(dirname "$0")/e2e-bus.sh"
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 60 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

start_bus session
session_bus=$bus_address
no_system_bus="unix:path=$work/no-system-bus"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE GTK_THEME

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start: $(tail -n 5 "$work"/openbox*.log 2>/dev/null)"

# A fresh user: home, configuration and runtime folders.
new_home() {
    local home="$work/$1"
    mkdir -p "$home/run" "$home/.config/mireval"
    chmod 700 "$home/run"
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
}
settings_dir() { echo "$XDG_CONFIG_HOME/mireval"; }

# The strip: the program's dock window (there is no tray host here).
strip_shown() {
    local id
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | holds _NET_WM_WINDOW_TYPE_DOCK && return 0
    done
    return 1
}
strip_geometry() {
    local id
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | holds _NET_WM_WINDOW_TYPE_DOCK; then
            xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                /Height:/ {h=$NF} END {print x, y, h}'
            return
        fi
    done
}
menu_open() {
    local id
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        xwininfo -id "$id" | awk '/Override Redirect State: yes/ {o=1} /Height:/ {h=$NF} END {exit !(o && h > 40)}' &&
            return 0
    done
    return 1
}

app=""
start_app() {
    local log=$1
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$mireval" >"$out/$log.log" 2>&1 &
    app=$!
    pids+=("$app")
}
# Waits for the program to end; its exit status lands in $status.
status=""
wait_end() {
    local pid=$1
    wait_for 30 sh -c "! kill -0 $pid" || fail "the program did not end"
    status=0
    wait "$pid" || status=$?
}

# Chooses the single-icon layout from the status menu: a settings change to find on disk.
choose_single_icon() {
    local x y h
    read -r x y h <<<"$(strip_geometry)"
    xdotool mousemove $((x + 14)) $((y + h / 2))
    settle
    xdotool click 3
    wait_for 20 menu_open || fail "the status menu did not open"
    settle
    for key in Down Right Down Return; do
        xdotool key "$key"
        settle
    done
    wait_for 20 grep -q '"layoutMode":"singleIcon"' "$(settings_dir)/kestrova.settings.v2" ||
        fail "choosing the single-icon layout stored nothing"
}

export DBUS_SESSION_BUS_ADDRESS=$session_bus DBUS_SYSTEM_BUS_ADDRESS=$no_system_bus

# --- Termination signals quit in order: exit status 0, the settings on disk.
for signal in TERM INT HUP; do
    note "--- SIG$signal"
    new_home "signal-$signal"
    start_app "signal-$signal"
    wait_for 60 strip_shown || fail "no status item appeared"
    choose_single_icon
    kill -s "$signal" "$app"
    wait_end "$app"
    [ "$status" -eq 0 ] || fail "SIG$signal ended the program with status $status"
    grep -q '"layoutMode":"singleIcon"' "$(settings_dir)/kestrova.settings.v2" || fail "the settings are gone"
done

# --- A status-notifier watcher that owns its name and never answers (a hung panel): Qt's own look
# for a tray would wait 25 s for it; the status items show in the strip at once. The bound below is
# under those 25 s and leaves the rest to a start that a loaded machine makes slow (13 s seen).
note "--- a watcher that never answers"
watcher_there() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | holds "boolean true"
}
new_home silent-watcher
"$fake_watcher" silent 2>>"$work/watcher.log" &
watcher_pid=$!
pids+=("$watcher_pid")
wait_for 20 watcher_there || fail "the silent watcher did not start"
started=$SECONDS
start_app silent-watcher
wait_for 20 strip_shown || fail "no status item within 20 s while a watcher never answers"
note "the strip showed after $((SECONDS - started)) s"
# Nothing waits on the watcher later either: the lone ring stays in the strip, the menu opens.
choose_single_icon
wait_for 10 strip_shown || fail "the lone ring left the strip for a watcher that never answers"
import -window root "$out/silent-watcher.png"

# It gives way to a watcher whose host has gone (KDE's while its panel is down): the ring stays in
# the strip. The host comes: the ring goes to it; the host goes, the watcher stays: back.
stop "$watcher_pid"
"$fake_watcher" hostless 2>>"$work/watcher.log" &
watcher_pid=$!
pids+=("$watcher_pid")
wait_for 20 watcher_there || fail "the hostless watcher did not start"
# The program has asked it whether a host is there, and had the answer.
wait_for 20 grep -q "answered host=no" "$work/watcher.log" || fail "the program did not ask the hostless watcher for a host"
settle
strip_shown || fail "the ring left the strip for a watcher without a host"
kill -s USR1 "$watcher_pid"
strip_gone() { ! strip_shown; }
wait_for 20 strip_gone || fail "the ring stayed in the strip when the watcher's host came"
kill -s USR1 "$watcher_pid"
wait_for 20 strip_shown || fail "the ring vanished when the watcher's host went"
kill -0 "$app" || fail "the program ended"
kill -s TERM "$app"
wait_end "$app"
[ "$status" -eq 0 ] || fail "the program did not end in order"
stop "$watcher_pid"

# --- One copy per user; the stale temporaries of interrupted saves go, and only those.
note "--- second copy, leftovers of interrupted saves"
new_home single
dir=$(settings_dir)
echo '{}' >"$dir/kestrova.settings.v2"
touch "$dir/kestrova.settings.v2.Xy12Zw" "$dir/kestrova.settings.v2.abcdefg" "$dir/notes.backup"
start_app first
first=$app
wait_for 60 strip_shown || fail "no status item appeared"
[ ! -e "$dir/kestrova.settings.v2.Xy12Zw" ] || fail "the stale temporary file is still there"
[ -e "$dir/kestrova.settings.v2.abcdefg" ] && [ -e "$dir/notes.backup" ] || fail "a file of another pattern went"
# A save's temporary of the running copy is none of a second copy's business.
touch "$dir/kestrova.settings.v2.Ab34Cd"
start_app second
wait_end "$app"
[ "$status" -eq 0 ] || fail "the second copy ended with status $status"
grep -q "already running" "$out/second.log" || fail "the second copy said nothing: $(cat "$out/second.log")"
[ -e "$dir/kestrova.settings.v2.Ab34Cd" ] || fail "the second copy removed a file of the running one"
kill -0 "$first" || fail "the first copy ended"
dbus-send --session --print-reply --dest=com.mireval.Mireval /com/mireval/Mireval \
    com.mireval.Mireval.AnotherInstanceStarted >/dev/null || fail "the running copy does not answer on the bus"
# Without a session bus the lock file keeps the second copy out as well.
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" start_app second-without-bus
wait_end "$app"
[ "$status" -eq 0 ] || fail "the second copy without a bus ended with status $status"
kill -s TERM "$first"
wait_end "$first"
[ "$status" -eq 0 ] || fail "the first copy did not end in order"

# --- Buses that accept connections and never answer.
note "--- silent buses"
new_home silent
"$silent_bus" mute "$work/silent-session" &
pids+=($!)
silent_session_pid=$!
"$silent_bus" mute "$work/silent-system" &
pids+=($!)
wait_for 10 test -S "$work/silent-session" -a -S "$work/silent-system" || fail "the silent bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent-session"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/silent-system"
started=$SECONDS
start_app silent
first=$app
# A call on a silent bus waits 25 s for its answer; as above, the bound is under that.
wait_for 20 strip_shown || fail "no status item within 20 s with buses that never answer"
note "the strip showed after $((SECONDS - started)) s"
import -window root "$out/silent.png"
# The lock file keeps a second copy out.
start_app silent-second
wait_end "$app"
[ "$status" -eq 0 ] || fail "the second copy ended with status $status"
grep -q "already running" "$out/silent-second.log" || fail "the second copy said nothing"

# The session bus comes to life: the program takes it up.
stop "$silent_session_pid"
rm -f "$work/silent-session"
dbus-daemon --session --nofork --address="unix:path=$work/silent-session" 2>/dev/null &
pids+=($!)
connected() {
    local name
    for name in $(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -o '":1\.[0-9]*"' | tr -d '"'); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            grep -q "uint32 $first\$" && return 0
    done
    return 1
}
wait_for 30 connected || fail "the program did not take up the session bus once it answered"
kill -0 "$first" || fail "the program ended"
kill -s TERM "$first"
wait_end "$first"
[ "$status" -eq 0 ] || fail "the program did not end in order"
export DBUS_SESSION_BUS_ADDRESS=$session_bus DBUS_SYSTEM_BUS_ADDRESS=$no_system_bus
note "passed"
