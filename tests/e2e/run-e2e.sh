#!/usr/bin/env bash
# Runs the real program in a virtual X server under a window manager (and, for the tray
# backend, a tray host), drives it with the mouse and the keyboard, checks its windows and
# saves screenshots of the three layouts in a dark and a light desktop, and of the status menu.
#
# usage: run-e2e.sh tray|strip <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

backend=${1:?backend}
mireval=${2:?program}
portal=${3:?portal stand-in}
out=${4:?artefact folder}

fail() {
    echo "e2e[$backend]: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -d "$out" ]; then
        import -window root "$out/failure.png" 2>/dev/null || true
        echo "e2e[$backend]: windows of the program: $(windows 2>/dev/null | tr '\n' ';')" >&2
    fi
    exit 1
}
note() { echo "e2e[$backend]: $*"; }

tools=(Xvfb openbox xdotool xprop xwininfo import convert dbus-daemon dbus-send)
[ "$backend" = tray ] && tools+=(trayer)
for tool in "${tools[@]}"; do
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

# wait_for <seconds> <command...>: polls until the command succeeds.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# The X server picks a free display itself.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
screen_width=1280

dbus-daemon --session --nofork --print-address=4 4>"$work/bus" 2>/dev/null &
pids+=($!)
wait_for 20 test -s "$work/bus" || fail "no session bus"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# No system bus: logind and the power-profile daemon are absent, as on many test machines.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE GTK_THEME

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
note "display $DISPLAY, bus $DBUS_SESSION_BUS_ADDRESS"

# Mapped windows of the program: "id x y width height override-redirect types" per line.
windows() {
    local id geometry
    for id in $(xdotool search --onlyvisible --class '^mireval$' 2>/dev/null); do
        geometry=$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} /Override Redirect/ {o=$NF} END {print x, y, w, h, o}')
        echo "$id $geometry $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= //; s/ //g')"
    done
}
# Status items: the strip (a dock window) or the tray icons (the program's windows embedded in
# the tray host's panel), left to right.
items() {
    if [ "$backend" = strip ]; then
        windows | awk '$7 ~ /_NET_WM_WINDOW_TYPE_DOCK/' | sort -n -k2
        return
    fi
    local panel embedded=" " hex
    panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
    [ -n "$panel" ] || return 0
    for hex in $(xwininfo -id "$panel" -tree | awk '/\("mireval" "mireval"\)/ {print $1}'); do
        embedded+="$((hex)) "
    done
    windows | while read -r id rest; do
        case $embedded in *" $id "*) echo "$id $rest" ;; esac
    done | sort -n -k2
}
# Menus and tool tips are override-redirect windows of the program: a menu is taller than a
# line, a tool tip is one line high and wider than any tray icon.
menu_open() { windows | awk '$6 == "yes" && $5 > 40 {found=1} END {exit !found}'; }
tooltip_open() { windows | awk '$6 == "yes" && $5 <= 40 && $4 > 64 {found=1} END {exit !found}'; }
menu_closed() { ! menu_open; }
item_count_is() { [ "$(items | wc -l)" -eq "$1" ]; }

# The centre of the first (leftmost) item.
first_item_centre() {
    local line x y w h
    line=$(items | head -n1)
    [ -n "$line" ] || fail "no status item is shown"
    read -r _ x y w h _ _ <<<"$line"
    if [ "$backend" = strip ]; then
        # Inside the strip's first item, just past its margin.
        echo "$((x + 14)) $((y + h / 2))"
    else
        echo "$((x + w / 2)) $((y + h / 2))"
    fi
}

shoot() {
    local name=$1
    import -window root "$out/$name.png"
    # The top-right corner, enlarged, where the status items are.
    convert "$out/$name.png" -crop 520x44+$((screen_width - 520))+0 +repage -filter point -resize 300% "$out/$name-bar.png"
}
shoot_menu() {
    local name=$1
    import -window root "$out/$name.png"
    convert "$out/$name.png" -crop 560x360+$((screen_width - 560))+0 +repage "$out/$name-crop.png"
}

open_menu() {
    local at
    at=$(first_item_centre)
    # shellcheck disable=SC2086
    xdotool mousemove $at
    sleep 0.3
    if [ "${1:-right}" = control ]; then
        xdotool keydown ctrl click 1 keyup ctrl
    else
        xdotool click 3
    fi
    wait_for 20 menu_open || fail "the status menu did not open (${1:-right} click)"
    sleep 0.5
}

# Chooses the layout at `index` (0-based) in the layout submenu with the keyboard.
choose_layout() {
    local index=$1 keys=(Down Right)
    open_menu
    for ((i = 0; i < index; i++)); do keys+=(Down); done
    keys+=(Return)
    for key in "${keys[@]}"; do
        xdotool key "$key"
        sleep 0.3
    done
    wait_for 20 menu_closed || fail "the menu stayed open"
}

# A plain click opens the dashboard panel (an override-redirect window 372 wide) and Escape
# closes it; run-e2e-popover.sh checks the panel in full.
panel_open() { windows | awk '$6 == "yes" && $4 == 372 {found=1} END {exit !found}'; }
panel_closed() { ! panel_open; }
check_plain_click_opens_panel() {
    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre) click 1
    wait_for 20 panel_open || fail "a plain click opened no dashboard panel: $(windows)"
    xdotool key Escape
    wait_for 10 panel_closed || fail "Escape left the dashboard panel open"
}

settings_file() { echo "$XDG_CONFIG_HOME/mireval/kestrova.settings.v2"; }
layout_is() { grep -q "\"layoutMode\":\"$1\"" "$(settings_file)"; }

check_strip() {
    local line id x y w h
    line=$(items)
    [ "$(echo "$line" | wc -l)" -eq 1 ] || fail "expected one strip window, saw: $line"
    read -r id x y w h _ _ <<<"$line"
    [ "$y" -eq 0 ] || fail "the strip is not at the top (y $y)"
    [ $((x + w)) -eq $screen_width ] || fail "the strip does not end at the right edge ($x + $w)"
    [ "$h" -eq 24 ] || fail "the strip is $h pixels high"
    xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the strip is not kept above"
    xprop -id "$id" WM_HINTS | grep -q 'input or input focus: False' || fail "the strip accepts the focus"
    echo "$w"
}

run_appearance() {
    local appearance=$1 scheme tint
    case $appearance in
    dark) scheme=1 tint=0x1e1e20 ;;
    light) scheme=2 tint=0xf6f6f6 ;;
    esac
    note "--- $appearance desktop"

    local home="$work/home-$appearance"
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run

    "$portal" "$scheme" 2>"$work/portal.log" &
    local portal_pid=$!
    pids+=("$portal_pid")
    wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop | grep -q "boolean true"' ||
        fail "the portal stand-in did not start"

    local trayer_pid=""
    if [ "$backend" = tray ]; then
        trayer --edge top --align right --widthtype request --height 26 --tint "$tint" --transparent true \
            --alpha 0 --SetDockType true --SetPartialStrut true >"$work/trayer.log" 2>&1 &
        trayer_pid=$!
        pids+=("$trayer_pid")
        wait_for 20 sh -c 'xwininfo -root -tree | grep -q "(\"panel\" \"trayer\")"' || fail "trayer did not start"
        sleep 1
    fi

    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$mireval" >"$out/mireval-$appearance.log" 2>&1 &
    local app=$!
    pids+=("$app")
    wait_for 60 item_count_is 1 || fail "no status item appeared: $(windows)"
    # The colour scheme arrives after the first image; the next sample redraws with it.
    sleep 4
    kill -0 $app || fail "mireval ended"

    local compact_width=""
    [ "$backend" = strip ] && compact_width=$(check_strip)
    shoot "$backend-$appearance-compactStack"

    check_plain_click_opens_panel
    kill -0 $app || fail "mireval ended after a plain click"

    # The tool tip of the item under the pointer.
    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre)
    sleep 0.2
    xdotool mousemove_relative 1 0
    if wait_for 8 tooltip_open; then
        shoot_menu "$backend-$appearance-tooltip"
    else
        note "no tool tip showed (the tray host may not pass the pointer on)"
    fi

    open_menu right
    shoot_menu "$backend-$appearance-menu"
    xdotool key Escape
    wait_for 10 menu_closed || fail "Escape left the menu open"
    open_menu control
    xdotool key Escape
    wait_for 10 menu_closed || fail "Escape left the menu open"

    choose_layout 1
    wait_for 20 layout_is singleIcon || fail "choosing the single-icon layout stored nothing"
    wait_for 20 item_count_is 1 || fail "the single-icon layout shows $(items | wc -l) items"
    sleep 3
    [ "$backend" = strip ] && check_strip >/dev/null
    shoot "$backend-$appearance-singleIcon"

    choose_layout 2
    wait_for 20 layout_is modular || fail "choosing the per-module layout stored nothing"
    if [ "$backend" = tray ]; then
        wait_for 20 item_count_is 4 || fail "the per-module layout shows $(items | wc -l) tray icons"
    fi
    sleep 3
    if [ "$backend" = strip ]; then
        local modular_width
        modular_width=$(check_strip)
        [ "$modular_width" -gt "$compact_width" ] ||
            fail "the strip did not widen for four modules ($compact_width -> $modular_width)"
    fi
    shoot "$backend-$appearance-modular"
    shoot_menu "$backend-$appearance-modular-full"

    # Quit from the menu: the last entry.
    open_menu right
    xdotool key Up
    sleep 0.3
    xdotool key Return
    wait_for 30 sh -c "! kill -0 $app" || fail "choosing quit did not end the program"
    local status=0
    wait $app || status=$?
    [ $status -eq 0 ] || fail "the program ended with status $status"

    [ -n "$trayer_pid" ] && stop "$trayer_pid"
    stop "$portal_pid"
}

run_appearance dark
run_appearance light
note "screenshots in $out"
