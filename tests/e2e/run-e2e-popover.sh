#!/usr/bin/env bash
# Runs the real program in a virtual X server under openbox (with the tray host trayer for the
# tray backend, and with the compositing manager xcompmgr when asked) and drives its dashboard
# panel: a click on a status item opens it under the item, Escape closes it, a click into another
# program's window closes it, a second click on the item closes it. Checks the panel's place and
# outline, prints how long a click takes to show it and saves screenshots of the open panel.
#
# The mode "shrink" instead shrinks the screen under the open panel, from 1920x1200 to 1024x600
# through RandR (as when a large monitor is unplugged): the panel must follow its item by the
# placement rules, and the next clicks on the item close and open it as usual. Xvfb's RandR keeps
# the one mode it starts with, so this run's X server is Xtigervnc, whose RandR takes new modes.
#
# usage: run-e2e-popover.sh tray|strip none|xcompmgr|shrink <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

backend=${1:?backend}
mode=${2:?mode}
mireval=${3:?program}
portal=${4:?portal stand-in}
out=${5:?artefact folder}
name="$backend-$mode"
compositor=$([ "$mode" = xcompmgr ] && echo xcompmgr || echo none)
screen_size=$([ "$mode" = shrink ] && echo 1920x1200 || echo 1280x800)

note() { echo "e2e-popover[$name]: $*"; }
fail() {
    echo "e2e-popover[$name]: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -d "$out" ]; then
        import -window root "$out/failure.png" 2>/dev/null || true
        echo "e2e-popover[$name]: windows of the program: $(windows 2>/dev/null | tr '\n' ';')" >&2
    fi
    exit 1
}

tools=(openbox xdotool xprop xwininfo xev xmessage import convert dbus-daemon dbus-send)
[ "$backend" = tray ] && tools+=(trayer)
[ "$compositor" = xcompmgr ] && tools+=(xcompmgr)
if [ "$mode" = shrink ]; then tools+=(Xtigervnc xrandr xdpyinfo); else tools+=(Xvfb); fi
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

# shellcheck source=e2e-wait.sh
source "$(dirname "$0")/e2e-wait.sh"
# shellcheck source=e2e-bus.sh
source "$(dirname "$0")/e2e-bus.sh"
start_session() {
    if [ "$mode" = shrink ]; then
        # No VNC port: the server is only an X server here.
        Xtigervnc -displayfd 3 -noreset -geometry "$screen_size" -depth 24 -SecurityTypes None -rfbport -1 \
            -nolisten tcp 3>"$work/display" 2>"$work/xserver.log" &
    else
        Xvfb -displayfd 3 -noreset -screen 0 "${screen_size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xserver.log" &
    fi
    pids+=($!)
    wait_for 60 test -s "$work/display" || fail "the X server did not start: $(tail -n 3 "$work/xserver.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
    start_bus session
    DBUS_SESSION_BUS_ADDRESS=$bus_address
    export DBUS_SESSION_BUS_ADDRESS
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE GTK_THEME
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
        XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/home/run
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"

    cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications><application class="Xmessage"><decor>no</decor></application></applications>
</openbox_config>
XML
    openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start: $(tail -n 5 "$work"/openbox*.log 2>/dev/null)"

    if [ "$compositor" = xcompmgr ]; then
        xcompmgr >"$work/xcompmgr.log" 2>&1 &
        pids+=($!)
        # It owns the screen's compositing selection once it runs.
        settle
        kill -0 "${pids[-1]}" || fail "xcompmgr did not start: $(cat "$work/xcompmgr.log")"
    fi

    # A light desktop: the panel's light canvas stands out from the desktop's blue.
    "$portal" 2 2>"$work/portal.log" &
    pids+=($!)
    wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop | grep -q "boolean true"' ||
        fail "the portal stand-in did not start"

    if [ "$backend" = tray ]; then
        trayer --edge top --align right --widthtype request --height 26 --tint 0xf6f6f6 --transparent true \
            --alpha 0 --SetDockType true --SetPartialStrut true >"$work/trayer.log" 2>&1 &
        pids+=($!)
        wait_for 20 sh -c 'xwininfo -root -tree | grep -q "(\"panel\" \"trayer\")"' || fail "trayer did not start"
        settle
    fi

    # Another program's window under everything, to click into; its blue stands for the desktop
    # around the panel, which the panel's light canvas and rim are told from, and black is not.
    # Undecorated (openbox's configuration above), so no title bar stands beside the caret.
    xmessage -xrm '*background: #3a6ea5' -xrm '*foreground: white' -geometry "$screen_size+0+0" \
        "another program" >/dev/null 2>&1 &
    pids+=($!)
    wait_for 20 find_windows --onlyvisible --class '^xmessage$' || fail "xmessage did not start"
    note "display $DISPLAY"
}

# Mapped windows of the program: "id x y width height override-redirect" per line.
windows() {
    local id
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        echo "$id $(geometry "$id")"
    done
}
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} /Override Redirect/ {o=$NF} END {print x, y, w, h, o}'
}
# The status items, left to right: the strip's items (inside the one dock window) or the tray
# icons (the program's windows embedded in trayer's panel), as "x y width height".
items() {
    if [ "$backend" = strip ]; then
        local id x y w h
        read -r id x y w h _ < <(windows | awk '$6 == "no" && $5 == 24')
        [ -n "${id:-}" ] || return 0
        echo "$x $y $w $h"
        return
    fi
    local panel hex
    panel=$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ {print $1; exit}')
    [ -n "$panel" ] || return 0
    for hex in $(xwininfo -id "$panel" -tree | awk '/\("mireval" "mireval"\)/ {print $1}'); do
        geometry "$((hex))" | awk '{print $1, $2, $3, $4}'
    done | sort -n -k1
}
# The first item's rectangle, as the program knows it: in the strip the item itself (the strip's
# margin of 6 to its left; with one item it fills the rest but the right margin).
first_item() {
    local x y w h
    read -r x y w h < <(items | head -n1)
    [ -n "${x:-}" ] || fail "no status item is shown"
    if [ "$backend" = strip ]; then
        echo "$((x + 6)) $y $((w - 12)) $h"
    else
        echo "$x $y $w $h"
    fi
}
first_item_centre() {
    local x y w h
    read -r x y w h < <(first_item)
    echo "$((x + w / 2)) $((y + h / 2))"
}

# The panel: the program's override-redirect window 372 wide, mapped or not.
panel_id() {
    local id
    for id in $(find_windows --class '^mireval$'); do
        geometry "$id" | awk -v id="$id" '$3 == 372 && $5 == "yes" {print id; found=1} END {exit !found}' && return 0
    done
    return 1
}
panel_open() { xwininfo -id "$panel" 2>/dev/null | holds 'Map State: IsViewable'; }
panel_closed() { ! panel_open; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Stamps every mapping of the panel as it is reported, in milliseconds, one line each.
spy_on_panel() {
    touch "$work/maps"
    mkfifo "$work/events"
    xev -id "$panel" -event structure >"$work/events" 2>/dev/null &
    pids+=($!)
    while IFS= read -r line; do
        case $line in MapNotify*) now_ms >>"$work/maps" ;; esac
    done <"$work/events" >/dev/null 2>&1 &
    pids+=($!)
    settle
}
# Clicks the first item and prints the milliseconds from the start of the xdotool that clicks
# to the panel's mapping: an upper bound of the program's part (xdotool itself lingers about a
# tenth of a second after the release, so its end comes later than the mapping).
open_panel() {
    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre)
    settle
    local maps start mapped
    maps=$(wc -l <"$work/maps")
    start=$(now_ms)
    xdotool click 1
    until [ "$(wc -l <"$work/maps")" -gt "$maps" ] && panel_open; do
        [ $(($(now_ms) - start)) -lt 20000 ] || fail "a click on the status item opened no panel"
        sleep 0.01
    done
    mapped=$(tail -n1 "$work/maps")
    echo "$((mapped - start))"
}

# The colour of one pixel of a screenshot as "r g b" (0 to 255).
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | awk 'NR == 2 {gsub(/[()]/, "", $2); split($2, c, ","); print c[1], c[2], c[3]}'
}
is_light() { read -r r g b <<<"$1"; [ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -ge 200 ]; }
# The other program's blue, with a faint rim over it at most.
is_desktop() { read -r r g b <<<"$1"; [ "$r" -lt 110 ] && [ "$b" -ge 140 ] && [ "$b" -lt 200 ]; }
is_black() { read -r r g b <<<"$1"; [ $((r + g + b)) -lt 60 ]; }

check_placement() {
    local ax ay aw ah px py pw ph
    read -r ax ay aw ah < <(first_item)
    read -r px py pw ph _ < <(geometry "$panel")
    local area
    area=$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
    local wx wy ww wh
    read -r wx wy ww wh _ <<<"$area"
    # The placement rules, in y-down coordinates: height from the work area, centred under the
    # item within 8 of the work area's sides, 3 under the item unless 8 from its bottom.
    local expected
    expected=$(LC_ALL=C awk -v ax="$ax" -v ay="$ay" -v aw="$aw" -v ah="$ah" -v wx="$wx" -v wy="$wy" -v ww="$ww" -v wh="$wh" 'BEGIN {
        h = wh - 28; if (h < 540) h = 540; if (h > 636) h = 636
        cx = ax + aw / 2
        x = cx - 186; if (x < wx + 8) x = wx + 8; if (x > wx + ww - 380) x = wx + ww - 380
        y = ay + ah + 3; if (y > wy + wh - 8 - h) y = wy + wh - 8 - h
        caret = cx - (x + 186); if (caret > 158) caret = 158; if (caret < -158) caret = -158
        printf "%d %d %d %d %.1f\n", x + 0.5, y + 0.5, 372, h, caret }')
    local ex ey ew eh caret
    read -r ex ey ew eh caret <<<"$expected"
    note >&2 "item $ax,$ay ${aw}x$ah, work area $wx,$wy ${ww}x$wh: panel $px,$py ${pw}x$ph, expected $ex,$ey ${ew}x$eh, caret $caret"
    [ $((px - ex)) -ge -1 ] && [ $((px - ex)) -le 1 ] || fail "the panel's left edge is $px, not $ex"
    [ "$py" -eq "$ey" ] || fail "the panel's top is $py, not $ey"
    [ "$pw" -eq 372 ] && [ "$ph" -eq "$eh" ] || fail "the panel is ${pw}x$ph, not 372x$eh"
    [ $((px + pw)) -le $((wx + ww - 8)) ] || fail "the panel comes closer than 8 to the right edge"
    echo "$px $py $pw $ph $caret"
}

# Whether the panel stands where the placement rules put it under the first item now.
placed_by_rules() { (fail() { exit 1; }; check_placement) >/dev/null 2>&1; }

# shrink_screen <width> <height>: a mode of that size for the connected output, and the screen
# cut to it.
shrink_screen() {
    local output size="${1}x$2"
    output=$(xrandr | awk '/ connected/ {print $1; exit}')
    # The timings mean nothing to a virtual screen; these are a plain 60 Hz mode's.
    xrandr --newmode "$size" 49 "$1" $(($1 + 48)) $(($1 + 144)) $(($1 + 288)) "$2" $(($2 + 3)) $(($2 + 13)) $(($2 + 24)) &&
        xrandr --addmode "$output" "$size" &&
        xrandr --output "$output" --mode "$size" --fb "$size" || fail "RandR did not shrink the screen to $size"
    wait_for 10 sh -c "xdpyinfo | grep -q 'dimensions: *$size '" || fail "the screen is not $size: $(xdpyinfo | grep dimensions)"
    # openbox gives the smaller work area once it has seen the change.
    wait_for 10 sh -c "xprop -root _NET_WORKAREA | awk -F'[=,]' '{exit !(\$4 + 0 <= $1 && \$5 + 0 <= $2)}'" ||
        fail "the work area did not shrink: $(xprop -root _NET_WORKAREA)"
    note "screen shrunk to $size on $output"
}

# The caret points at the item; the corners beside it and of the bubble show the desktop.
check_outline() {
    local shot=$1 px=$2 py=$3 pw=$4 ph=$5 caret=$6
    local apex_x
    apex_x=$(LC_ALL=C awk -v px="$px" -v caret="$caret" 'BEGIN {printf "%d", px + 186 + caret}')
    local at_apex beside corner bottom_corner inside rim
    at_apex=$(pixel "$shot" "$apex_x" $((py + 4)))
    beside=$(pixel "$shot" $((apex_x - 14)) $((py + 2)))
    corner=$(pixel "$shot" $((px + 5)) $((py + 8)))
    bottom_corner=$(pixel "$shot" $((px + pw - 6)) $((py + ph - 5)))
    # The bubble's own canvas, between its edge and the card column.
    inside=$(pixel "$shot" $((px + 10)) $((py + 300)))
    # The bubble's left edge lies 4 inside the window; the rim darkens its pixel column.
    rim=$(pixel "$shot" $((px + 4)) $((py + 300)))
    note "pixels: caret ($at_apex), beside it ($beside), top-left corner ($corner), bottom-right corner ($bottom_corner), inside ($inside), rim ($rim)"
    is_light "$at_apex" || fail "no caret at x $apex_x above the panel ($at_apex)"
    is_light "$inside" || fail "the bubble is not drawn in the light canvas ($inside)"
    read -r r g b <<<"$rim"
    read -r ir ig ib <<<"$inside"
    is_light "$rim" && [ $((r + g + b)) -lt $((ir + ig + ib)) ] || fail "no rim along the bubble's edge ($rim)"
    for p in "$beside" "$corner" "$bottom_corner"; do
        is_black "$p" && fail "black outside the bubble ($p)"
        is_desktop "$p" || fail "the desktop does not show outside the bubble ($p)"
    done
    return 0
}

# look_at_open_panel <shot name>: once the fade is over, a screenshot of the open panel (and of
# its column) whose outline is checked; then Escape closes it.
look_at_open_panel() {
    settle
    shot="$out/$1.png"
    import -window root "$shot"
    convert "$shot" -crop 420x700+$((px - 24))+0 +repage "$out/$1-crop.png"
    check_outline "$shot" "$px" "$py" "$pw" "$ph" "$caret"
    xdotool key Escape
    wait_for 10 panel_closed || fail "Escape left the panel open ($1)"
}

start_session
# Only an image as narrow as a tray slot goes into the tray: the single-icon layout's lone ring.
if [ "$backend" = tray ]; then
    mkdir -p "$XDG_CONFIG_HOME/mireval"
    cat >"$XDG_CONFIG_HOME/mireval/kestrova.settings.v2" <<'JSON'
{"alertRules":{},"appearance":"system","autoThrottleOnBattery":true,"colorStrategy":"monochrome","compactDashboard":true,"compactShowFan":true,"compactShowNetwork":true,"compactShowTemp":true,"enabledModularItems":["cpu","memory","thermal","network"],"expandedCards":["memory"],"historySamples":60,"hudClickThrough":false,"hudOpacity":0.92,"layoutMode":"singleIcon","menuBarBackgroundOpacity":0,"modularStyle":"iconAndValue","networkSpeedInBits":false,"refreshInterval":2,"showBatteryCard":true,"showDiskCard":true,"showDockIcon":false,"showGPUCard":true,"showNetworkCard":true,"singleIconBadgeMode":"auto","singleIconItems":["cpu"],"temperatureUnit":"C","visualStyle":"cleanPills"}
JSON
fi
"$mireval" >"$out/mireval.log" 2>&1 &
app=$!
pids+=("$app")
end=$((SECONDS + 60))
until [ -n "$(items)" ]; do
    [ $SECONDS -lt $end ] || fail "no status item appeared"
    sleep 0.2
done
settle
kill -0 "$app" || fail "mireval ended"

panel=$(panel_id) || fail "the program made no panel window at launch"
spy_on_panel

# Open: under the item, keyboard focus for Escape at once.
first_ms=$(open_panel)
placement=$(check_placement)
read -r px py pw ph caret <<<"$placement"

if [ "$mode" = shrink ]; then
    note "open on the large screen at $px,$py"
    shrink_screen 1024 600
    # The strip moves to the new top-right corner, and the open panel follows it.
    wait_for 20 placed_by_rules || { check_placement; fail "the panel did not follow its item"; }
    panel_open || fail "the panel closed when the screen shrank"
    settle
    read -r px py pw ph caret <<<"$(check_placement)"
    shot="$out/panel-$name.png"
    import -window root "$shot"
    check_outline "$shot" "$px" "$py" "$pw" "$ph" "$caret"
    # The next click on the item closes the panel the user sees, the one after opens it again.
    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre) click 1
    wait_for 10 panel_closed || fail "a click on the item left the panel open after the shrink"
    settle
    open_panel >/dev/null
    check_placement >/dev/null
    kill -0 "$app" || fail "mireval ended"
    note "after the shrink: the panel at $px,$py ${pw}x$ph, caret $caret; closed and opened again by the item"
    note "screenshots in $out"
    exit 0
fi
xdotool key Escape
wait_for 10 panel_closed || fail "Escape right after opening left the panel open"

# Open again and look at it once the fade is over.
second_ms=$(open_panel)
look_at_open_panel "panel-$name"

# A click in the panel keeps it; a click into another program's window closes it.
third_ms=$(open_panel)
xdotool mousemove $((px + 100)) $((py + 300)) click 1
settle
panel_open || fail "a click inside the panel closed it"
xdotool mousemove 200 460 click 1
wait_for 10 panel_closed || fail "a click into another program left the panel open"

# A right click elsewhere closes it as well.
open_panel >/dev/null
xdotool mousemove 200 460 click 3
wait_for 10 panel_closed || fail "a right click into another program left the panel open"

# The item toggles: the second click closes.
open_panel >/dev/null
settle
# shellcheck disable=SC2046
xdotool mousemove $(first_item_centre) click 1
wait_for 10 panel_closed || fail "a second click on the item left the panel open"
settle
open_panel >/dev/null
xdotool key Escape
wait_for 10 panel_closed || fail "Escape left the panel open"

# On another virtual desktop (the second of four) the strip is there as on the first, and the
# dashboard opens under it as there. The other program's window stays on the first desktop until
# it is moved to the second, to stand behind the panel there.
if [ "$backend" = strip ]; then
    read -r strip_id _ < <(windows | awk '$6 == "no" && $5 == 24')
    [ -n "$strip_id" ] || fail "no strip window"
    xprop -id "$strip_id" _NET_WM_DESKTOP | holds '= 4294967295' ||
        fail "the strip is on one desktop only: $(xprop -id "$strip_id" _NET_WM_DESKTOP)"
    # Window managers that know a sticky state (openbox does not) show it as well.
    if xprop -root _NET_SUPPORTED | holds _NET_WM_STATE_STICKY; then
        xprop -id "$strip_id" _NET_WM_STATE | holds _NET_WM_STATE_STICKY || fail "the strip is not sticky"
    fi
    other_id=$(find_windows --onlyvisible --class '^xmessage$' | head -n1)
    xdotool set_num_desktops 4
    wait_for 10 sh -c 'xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q "= 4"' || fail "openbox did not make 4 desktops"
    xdotool set_desktop 1
    wait_for 10 sh -c 'xprop -root _NET_CURRENT_DESKTOP | grep -q "= 1"' || fail "openbox did not show the second desktop"
    # The window manager has hidden the first desktop's windows and shown the second's.
    settle
    xwininfo -id "$strip_id" | holds 'Map State: IsViewable' || fail "the strip is gone on the second desktop"
    xwininfo -id "$other_id" | grep -q 'Map State: IsViewable' && fail "the other program's window is on every desktop"
    xdotool set_desktop_for_window "$other_id" 1
    wait_for 10 sh -c "xwininfo -id $other_id | grep -q 'Map State: IsViewable'" ||
        fail "the other program's window did not come to the second desktop"
    settle
    open_panel >/dev/null
    read -r px py pw ph caret <<<"$(check_placement)"
    look_at_open_panel "panel-$name-desktop2"
    xdotool set_desktop_for_window "$other_id" 0
    xdotool set_desktop 0
    wait_for 10 sh -c 'xprop -root _NET_CURRENT_DESKTOP | grep -q "= 0"' || fail "openbox did not show the first desktop"
    settle
    note "the strip and the dashboard on the second of four desktops"
fi

compact_width=$(items | head -n1 | awk '{print $3}')
# With one item per module, a click on another item than the panel hangs under closes it too.
last_item_centre() {
    local x y w h
    read -r x y w h < <(items | tail -n1)
    if [ "$backend" = strip ]; then
        echo "$((x + w - 10)) $((y + h / 2))"
    else
        echo "$((x + w / 2)) $((y + h / 2))"
    fi
}
menu_open() { windows | awk '$6 == "yes" && $5 > 40 && $4 != 372 {found=1} END {exit !found}'; }
# The strip of per-module items, as "x y width height", once the items have left the tray.
strip_items() { windows | awk '$6 == "no" && $5 == 24 && $4 > 60 {print $2, $3, $4, $5}' | head -n1; }
settle
if [ "$backend" = tray ]; then
    # The status item is rebuilt while the panel hangs under it: with one item per module in
    # words, the items leave the tray for the strip. Nothing may crash or leave the panel astray.
    open_panel >/dev/null
    settle
fi
# shellcheck disable=SC2046
xdotool mousemove $(first_item_centre)
settle
xdotool click 3
wait_for 20 menu_open || fail "the status menu did not open"
settle
# The layout submenu, its third entry: one item per module.
for key in Down Right Down Down Return; do
    xdotool key "$key"
    settle
done
per_module_shown() {
    if [ "$backend" = tray ]; then
        [ -n "$(strip_items)" ]
    else
        [ "$(items | awk '{print $3}')" -gt "$compact_width" ]
    fi
}
wait_for 20 per_module_shown || fail "the per-module layout did not come: $(windows | tr '\n' ';')"
settle
kill -0 "$app" || fail "mireval ended when its items moved under the open panel"
if [ "$backend" = tray ]; then
    if panel_open; then
        read -r _ qx qy _ < <(windows | awk '$6 == "yes" && $4 == 372')
        [ "$qx" -ge 0 ] && [ "$qy" -ge 0 ] || fail "the panel was left off-screen at $qx,$qy"
        xdotool key Escape
        wait_for 10 panel_closed || fail "Escape left the panel open after the items moved"
    fi
    note "items moved from the tray to the strip under the open panel: $(strip_items)"
else
    open_panel >/dev/null
    settle
    # shellcheck disable=SC2046
    xdotool mousemove $(last_item_centre) click 1
    wait_for 10 panel_closed || fail "a click on another status item left the panel open"
fi

kill -0 "$app" || fail "mireval ended"
note "click to panel mapped (from the start of xdotool): first open ${first_ms} ms, later ${second_ms} ms" \
    "and ${third_ms} ms"
note "screenshots in $out"
