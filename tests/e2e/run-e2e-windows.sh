#!/usr/bin/env bash
# Runs the real program in a virtual X server under openbox and a compositing manager, with its
# status items in its own strip, and drives the floating HUD and the preferences window from the
# status menu: the HUD's stacking, focus, desktops, dragging, click-through and opacity; the
# preferences' tabs, reset pill, web link and opening times. Screenshots of the HUD in a dark and
# a light desktop and at low opacity, and of every preferences tab, land in the artefact folder.
#
# usage: run-e2e-windows.sh <mireval> <fake-portal> <click-recorder> <artefact-dir>
set -euo pipefail

mireval=${1:?program}
portal=${2:?portal stand-in}
recorder=${3:?click recorder}
out=${4:?artefact folder}

fail() {
    echo "e2e[windows]: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -d "$out" ]; then
        import -window root "$out/failure.png" 2>/dev/null || true
    fi
    exit 1
}
note() { echo "e2e[windows]: $*"; }

for tool in Xvfb openbox xcompmgr xdotool xprop xwininfo import convert dbus-daemon dbus-send; do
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
DBUS_SESSION_BUS_ADDRESS=$bus_address
export DBUS_SESSION_BUS_ADDRESS
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE GTK_THEME XDG_CURRENT_DESKTOP DESKTOP_SESSION

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start: $(tail -n 5 "$work"/openbox*.log 2>/dev/null)"
xcompmgr >"$work/xcompmgr.log" 2>&1 &
pids+=($!)
wait_for 20 sh -c 'xprop -root | grep -q .' || true
note "display $DISPLAY"

# A stand-in for the desktop's URL handler that writes down what it was asked to open.
mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$1" >>"$work/opened-urls"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
settings_file="$XDG_CONFIG_HOME/mireval/kestrova.settings.v2"

"$portal" 1 2>"$work/portal.log" &
pids+=($!)
wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop | grep -q "boolean true"' ||
    fail "the portal stand-in did not start"

# The id of the program's mapped window named exactly $1, if any.
window_named() { find_windows --onlyvisible --name "^$1\$" | head -n1; }
hud_id() { window_named 'Mireval HUD'; }
prefs_id() { window_named 'Mireval 偏好设置'; }
# "x y width height" of a window.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
strip_centre() {
    local id
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | holds _NET_WM_WINDOW_TYPE_DOCK; then
            read -r x y w h <<<"$(geometry_of "$id")"
            echo "$((x + 14)) $((y + h / 2))"
            return 0
        fi
    done
    return 1
}
menu_open() {
    local id
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        xwininfo -id "$id" | holds 'Override Redirect State: yes' || continue
        [ "$(xwininfo -id "$id" | awk '/Height:/ {print $NF}')" -gt 40 ] && return 0
    done
    return 1
}
menu_closed() { ! menu_open; }

# Opens the status menu with a right click on the strip and chooses the entry `n` places from
# the end (1 is quit, 3 preferences, 5 the HUD), with the keyboard. The keys skip the greyed-out
# system-monitor entry: none of the known system monitors is installed here.
menu_entry_from_end() {
    local n=$1 at
    at=$(strip_centre) || fail "no status strip"
    # shellcheck disable=SC2086
    xdotool mousemove $at click 3
    wait_for 20 menu_open || fail "the status menu did not open"
    settle
    for ((i = 0; i < n; i++)); do
        xdotool key Up
        sleep 0.1
    done
    xdotool key Return
    wait_for 10 menu_closed || fail "the status menu stayed open"
}

start_app() {
    local log=$1
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$mireval" >"$out/$log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for 60 strip_centre || fail "no status strip appeared"
    settle
}
quit_app() {
    menu_entry_from_end 1
    wait_for 30 sh -c "! kill -0 $app" || fail "choosing quit did not end the program"
    local status=0
    wait "$app" || status=$?
    [ $status -eq 0 ] || fail "the program ended with status $status"
}

shoot_window() {
    local id=$1 name=$2 x y w h
    read -r x y w h <<<"$(geometry_of "$id")"
    import -window root -crop "$((w + 40))x$((h + 40))+$((x - 20))+$((y - 20))" +repage "$out/$name.png"
}

# The colour of one screen pixel as "r,g,b".
pixel() {
    import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR==2 {gsub(/[()]/, "", $2); print $2}' | cut -d, -f1-3
}

# Milliseconds from the menu entry's Return key until the preferences window's frame is mapped on
# the screen (Qt paints the window on the expose that follows at once; its sidebar is checked to
# be painted afterwards). The map is seen by a spy on the root window that stamps each MapNotify
# with the time it arrives, so the figure is not rounded up to a screen poll.
opens_after_ms() {
    local start at id x y w h spy="$work/map-spy.log" frame stamp
    at=$(strip_centre) || fail "no status strip"
    # shellcheck disable=SC2086
    xdotool mousemove $at click 3
    wait_for 20 menu_open || fail "the status menu did not open"
    settle
    for ((i = 0; i < 3; i++)); do
        xdotool key Up
        sleep 0.1
    done
    : >"$spy"
    (xev -root -event substructure 2>/dev/null | while IFS= read -r line; do
        case $line in MapNotify*) read -r line && echo "$(date +%s%N) $line" ;; esac
    done >>"$spy") &
    local spy_pid=$!
    settle
    start=$(date +%s%N)
    xdotool key Return
    wait_for 20 menu_closed || fail "the status menu stayed open"
    until id=$(prefs_id) && [ -n "$id" ] && read -r x y w h <<<"$(geometry_of "$id")" &&
        [ "$(pixel $((x + 100)) $((y + h / 2)))" = "34,36,44" ]; do
        [ $(($(date +%s%N) - start)) -lt 20000000000 ] || fail "the preferences window did not paint"
        sleep 0.01
    done
    settle
    pkill -P "$spy_pid" xev 2>/dev/null || true
    kill "$spy_pid" 2>/dev/null || true
    # The frame the window manager put the window in is a child of the root, mapped after the key.
    frame=$(xwininfo -id "$id" -tree | awk '/Parent window id:/ {print $4}')
    stamp=$(awk -v f="$frame" -v s="$start" '$0 ~ "window " f "," && $1 > s {print $1; exit}' "$spy")
    [ -z "$stamp" ] && stamp=$(awk -v s="$start" '$1 > s {t = $1} END {print t}' "$spy")
    [ -n "$stamp" ] || fail "no map of the preferences window was seen: $(cat "$spy")"
    echo $(((stamp - start) / 1000000))
}

# ---- dark desktop, default settings: the HUD from the menu
recorder_out="$work/recorder.log"
"$recorder" 880 0 400 400 >"$recorder_out" 2>&1 &
pids+=($!)
wait_for 20 window_named 'click recorder' || fail "the click recorder did not start"
recorder_id=$(window_named 'click recorder')
timeout 10 xdotool windowactivate --sync "$recorder_id" 2>/dev/null || true

start_app mireval-dark.log
focused_before=$(xdotool getwindowfocus)
menu_entry_from_end 5
wait_for 20 hud_id || fail "the HUD entry opened no HUD"
settle
hud=$(hud_id)
read -r hx hy hw hh <<<"$(geometry_of "$hud")"
note "HUD at $hx,$hy ${hw}x$hh"
[ "$hw" -eq 296 ] || fail "the HUD is $hw wide"
read -r work_x work_y work_w _ <<<"$(xprop -root _NET_WORKAREA | tr -d ',' | awk '{print $3, $4, $5, $6}')"
[ "$hx" -eq $((work_x + work_w - 316)) ] && [ "$hy" -eq $((work_y + 20)) ] ||
    fail "the HUD opened at $hx,$hy, not 20 from the top right of the work area $work_x,$work_y+$work_w"
state=$(xprop -id "$hud" _NET_WM_STATE)
grep -q _NET_WM_STATE_ABOVE <<<"$state" || fail "the HUD is not kept above: $state"
# Window managers that know a sticky state (openbox does not) show it as well.
if xprop -root _NET_SUPPORTED | holds _NET_WM_STATE_STICKY; then
    grep -q _NET_WM_STATE_STICKY <<<"$state" || fail "the HUD is not sticky: $state"
fi
xprop -id "$hud" _NET_WM_DESKTOP | holds 4294967295 || fail "the HUD is on one desktop: $(xprop -id "$hud" _NET_WM_DESKTOP)"
xprop -id "$hud" WM_HINTS | holds 'input or input focus: False' || fail "the HUD accepts the focus"
[ "$(xdotool getwindowfocus)" = "$focused_before" ] || fail "showing the HUD moved the focus"
# The default opacity, 0.92 of full.
opacity=$(xprop -id "$hud" _NET_WM_WINDOW_OPACITY | awk '{print $NF}')
[ $((opacity / 1000000)) -eq $((3951369912 / 1000000)) ] || fail "the HUD's window opacity is $opacity, not 0.92 of full"
# Stacked above the ordinary window under it.
timeout 10 xdotool windowactivate --sync "$recorder_id" 2>/dev/null || true
settle
root_order=$(xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | cut -d'#' -f2)
hud_hex=$(printf '0x%x' "$hud")
rec_hex=$(printf '0x%x' "$recorder_id")
echo "$root_order" | awk -v h="$hud_hex" -v r="$rec_hex" '{for (i = 1; i <= NF; i++) {if ($i == h) hp = i; if ($i == r) rp = i}}
    END {exit !(hp > rp && rp > 0)}' || fail "the HUD is not above the active window: $root_order"
settle
shoot_window "$hud" hud-dark

# A click on the HUD stays with the HUD, and does not focus it.
focused_before=$(xdotool getwindowfocus)
xdotool mousemove $((hx + 150)) $((hy + 60)) click 1
settle
[ ! -s "$recorder_out" ] || fail "a click on the HUD reached the window below: $(cat "$recorder_out")"
[ "$(xdotool getwindowfocus)" = "$focused_before" ] || fail "clicking the HUD took the focus"

# Dragging its background moves it; a drop off the screen is brought back inside.
xdotool mousemove $((hx + 150)) $((hy + 5)) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove $((hx + 150 - step * 40)) $((hy + 5 + step * 40))
    sleep 0.05
done
xdotool mouseup 1
settle
read -r dx dy _ _ <<<"$(geometry_of "$hud")"
[ "$dx" -eq $((hx - 200)) ] && [ "$dy" -eq $((hy + 200)) ] || fail "dragging moved the HUD to $dx,$dy, not $((hx - 200)),$((hy + 200))"
xdotool mousemove $((dx + 150)) $((dy + 5)) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove $((dx + 150 + step * 100)) $((dy + 5))
    sleep 0.05
done
xdotool mouseup 1
settle
read -r cx cy _ _ <<<"$(geometry_of "$hud")"
[ "$cx" -eq $((work_x + work_w - 296)) ] && [ "$cy" -eq "$dy" ] ||
    fail "a drop past the right edge left the HUD at $cx,$cy"
note "dragged to $dx,$dy; kept inside at $cx,$cy"

# The HUD entry hides it and shows it again where it was left.
menu_entry_from_end 5
wait_for 10 no_windows --onlyvisible --name '^Mireval HUD$' ||
    fail "the HUD entry did not hide the HUD"
menu_entry_from_end 5
wait_for 10 hud_id || fail "the HUD did not come back"
read -r bx by _ _ <<<"$(geometry_of "$(hud_id)")"
[ "$bx" -eq "$cx" ] && [ "$by" -eq "$cy" ] || fail "the HUD came back at $bx,$by, not where it was left"

# ---- the preferences window from the menu, built once
first=$(opens_after_ms)
prefs=$(prefs_id)
read -r px py pw ph <<<"$(geometry_of "$prefs")"
note "preferences at $px,$py ${pw}x$ph, painted $first ms after the menu entry"
[ "$pw" -eq 860 ] || fail "the preferences window is $pw wide"
xprop -id "$prefs" _NET_WM_STATE | holds _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the preferences window is in the task bar without the Dock icon"
settle
# The reset pill restores the layout the menu changed.
at=$(strip_centre)
# shellcheck disable=SC2086
xdotool mousemove $at click 3
wait_for 20 menu_open || fail "the status menu did not open"
settle
for key in Down Right Down Down Return; do
    xdotool key $key
    settle
done
wait_for 10 menu_closed || fail "the menu stayed open"
wait_for 10 grep -q '"layoutMode":"modular"' "$settings_file" || fail "the layout menu stored nothing"
timeout 10 xdotool windowactivate --sync "$prefs" 2>/dev/null || true
# The pill sits at the detail header's right, 24 pt in and 20 pt down.
xdotool mousemove $((px + pw - 24 - 45)) $((py + 20 + 10)) click 1
wait_for 10 grep -q '"layoutMode":"compactStack"' "$settings_file" || fail "the reset pill restored no layout"

# The web link at the foot of the sidebar: with no web host configured, a run from the build tree
# opens the README the build puts beside it, where an installed copy has it.
xdotool mousemove $((px + 12 + 11 + 40)) $((py + ph - 14 - 11 - 9)) click 1
wait_for 10 test -s "$work/opened-urls" || fail "the web link opened nothing"
grep -qxF "file://$(cd "$(dirname "$mireval")/.." && pwd -P)/share/doc/mireval/README.md" "$work/opened-urls" ||
    fail "the web link opened $(cat "$work/opened-urls")"

# The sidebar's four tab buttons: below 36 pt of room, the 48-pt header and 40-pt rows 5 apart.
tab_y() { echo $((py + 36 + 48 + $1 * 45 + 20)); }
names=(menuBar general performance alerts)
for i in 0 1 2 3; do
    xdotool mousemove $((px + 60)) "$(tab_y $i)" click 1
    settle
    shoot_window "$prefs" "prefs-${names[i]}"
done

# Moved and resized, then closed and opened again: the same window as the user left it, on the
# tab selected last, painted sooner. (Qt gives a closed window a new native window when it
# shows again, so its X id changes.)
timeout 10 xdotool windowmove --sync "$prefs" 150 30 2>/dev/null || xdotool windowmove "$prefs" 150 30
settle
read -r px py pw ph <<<"$(geometry_of "$prefs")"
timeout 10 xdotool windowactivate --sync "$prefs" 2>/dev/null || true
xdotool key alt+F4
wait_for 10 no_windows --onlyvisible --name '^Mireval 偏好设置$' ||
    fail "the preferences window did not close"
kill -0 "$app" || fail "closing the preferences window ended the program"
later=$(opens_after_ms)
prefs=$(prefs_id)
settle
[ "$(geometry_of "$prefs")" = "$px $py $pw $ph" ] ||
    fail "the preferences came back at $(geometry_of "$prefs"), not where they were left ($px $py $pw $ph)"
[ "$(pixel $((px + 185)) "$(tab_y 3)")" != "34,36,44" ] || fail "the reopened window lost its selected tab"
shoot_window "$prefs" prefs-reopened
note "preferences: first $first ms, later $later ms to the first painted frame"
echo "preferences-open-ms first=$first later=$later" >"$out/timings.txt"
quit_app

# ---- light desktop, click-through and low opacity from the settings file
for variant in light low-opacity; do
    sed -i 's/"appearance":"[a-z]*"/"appearance":"light"/; s/"hudClickThrough":false/"hudClickThrough":true/' "$settings_file"
    if [ "$variant" = low-opacity ]; then
        sed -i 's/"hudOpacity":[0-9.e+-]*/"hudOpacity":0.5/' "$settings_file"
    fi
    : >"$recorder_out"
    start_app "mireval-$variant.log"
    menu_entry_from_end 5
    wait_for 20 hud_id || fail "no HUD in the $variant run"
    hud=$(hud_id)
    settle
    shoot_window "$hud" "hud-$variant"
    read -r hx hy hw hh <<<"$(geometry_of "$hud")"
    xdotool mousemove $((hx + 150)) $((hy + 60)) click 1
    wait_for 10 test -s "$recorder_out" || fail "with click-through on, a click on the HUD did not reach the window below"
    grep -qx "click $((hx + 150)) $((hy + 60))" "$recorder_out" || fail "the window below recorded $(cat "$recorder_out")"
    if [ "$variant" = low-opacity ]; then
        opacity=$(xprop -id "$hud" _NET_WM_WINDOW_OPACITY | awk '{print $NF}')
        [ "$opacity" = $((0xffffffff / 2)) ] || [ "$opacity" = $((0xffffffff / 2 + 1)) ] ||
            fail "the HUD's window opacity is $opacity, not half"
    fi
    quit_app
done
note "screenshots in $out"
