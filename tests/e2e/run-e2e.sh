#!/usr/bin/env bash
# Runs the real program in a virtual X server under a window manager, started before a tray host
# (trayer, tint2 with its default settings, stalonetray) or with none, drives it with the mouse
# and the keyboard and checks where each item goes: wide images in the program's own strip,
# narrow ones into the tray once a host appears, back to the strip when the host goes, in list
# order, drawn for the panel they stand on. Saves screenshots of every layout in a dark and a
# light desktop, and of the status menu.
#
# usage: run-e2e.sh none|trayer|tint2|stalonetray <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

host=${1:?host}
mireval=${2:?program}
portal=${3:?portal stand-in}
out=${4:?artefact folder}
tag=$host
# shellcheck source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

need Xvfb openbox xdotool xprop xwininfo import convert dbus-daemon dbus-send xsetroot
if [ "$host" != none ] && ! command -v "$host" >/dev/null; then
    # stalonetray left Debian after bullseye; the run is reported as skipped (77) there.
    [ "$host" = stalonetray ] && { note "SKIP: stalonetray is not installed"; exit 77; }
    fail "$host is not installed (scripts/setup installs it)"
fi

rm -rf "$out"
mkdir -p "$out"
start_desktop 1280 800

check_strip() {
    local id x y w h
    read -r id x y w h <<<"$(strip)"
    [ -n "$id" ] || fail "no strip"
    [ $((x + w)) -eq $screen_width ] || fail "the strip does not end at the right edge ($x + $w)"
    [ "$h" -eq 24 ] || fail "the strip is $h pixels high"
    xprop -id "$id" _NET_WM_WINDOW_TYPE | holds _NET_WM_WINDOW_TYPE_DOCK || fail "the strip is no dock window"
    xprop -id "$id" WM_HINTS | holds 'input or input focus: False' || fail "the strip accepts the focus"
    xprop -id "$id" _NET_WM_STRUT_PARTIAL | holds "= 0, 0, $((y + h)), 0, 0, 0, 0, 0, $x, $((x + w - 1)), 0, 0" ||
        fail "the strip reserves no band: $(xprop -id "$id" _NET_WM_STRUT_PARTIAL)"
    echo "$w"
}
check_strip_ink() {
    local id x y w h
    read -r id x y w h <<<"$(strip)"
    check_ink "$out/$1.png" "$x" "$y" "$w" "$h" "$1 strip"
}
# Under tint2 at the screen's bottom the dashboard opens above the icon, its caret on the bottom
# edge pointing down at the icon: at the caret's apex the panel's canvas, above the bubble the
# desktop. A picture of the caret and the icon four times enlarged is kept.
check_caret_points_down() {
    local name x y w h px py pw ph apex
    read -r name x y w h <<<"$(tray_icons | head -n1)"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    wait_for 20 panel_open || fail "a click on the tray icon opened no dashboard panel"
    settle
    read -r _ px py pw ph _ <<<"$(windows | awk '$6 == "yes" && $4 == 372')"
    [ $((py + ph)) -le "$y" ] || fail "the panel ($py + $ph) does not open above the icon at y $y"
    apex=$((x + w / 2))
    [ "$apex" -le $((px + 186 + 158)) ] || apex=$((px + 186 + 158))
    shoot "$1-caret"
    local root at_apex top_centre
    root=$(png_pixel "$out/$1-caret.png" $((apex - 14)) $((py + ph - 2)))
    at_apex=$(png_pixel "$out/$1-caret.png" "$apex" $((py + ph - 3)))
    top_centre=$(png_pixel "$out/$1-caret.png" "$apex" $((py + 1)))
    note "$1: icon at $x,$y, panel $px,$py ${pw}x$ph; pixels: apex ($at_apex), beside it ($root), above the bubble ($top_centre)"
    colours_differ "$at_apex" "$root" || fail "$1: no caret at the panel's bottom edge pointing at the icon"
    colours_differ "$top_centre" "$root" && fail "$1: a caret is still on the panel's top edge"
    convert "$out/$1-caret.png" -crop "160x$((screen_height - py - ph + 40))+$((apex - 80))+$((py + ph - 40))" +repage \
        -filter point -resize 400% "$out/$1-caret-zoom.png"
    xdotool key Escape
    wait_for 10 panel_closed || fail "Escape left the dashboard panel open"
}
check_tray_ink() {
    local name x y w h
    while read -r name x y w h; do
        check_ink "$out/$1.png" "$x" "$y" "$w" "$h" "$1 tray icon $name"
    done < <(tray_icons)
}

run_appearance() {
    local appearance=$1 scheme panel
    # The panel is the other way round from the desktop's preference: the images must follow
    # the panel they stand on, not the preference.
    case $appearance in
    dark) scheme=1 panel=0xf0f0f0 ;;
    light) scheme=2 panel=0x1e1e20 ;;
    esac
    note "--- $appearance desktop, $([ "$host" = none ] && echo "no tray" || echo "$host on a $panel panel")"
    use_home "$appearance"
    start_portal "$scheme"
    local name="$host-$appearance"

    # Started before the tray host, as at login: its strip comes first.
    start_program "$appearance"
    wait_for 60 has_strip || fail "no strip appeared: $(windows)"
    settle
    if [ "$host" != none ]; then
        start_host "$host" "$panel"
        settle
        tray_count_is 0 || fail "the two-row image went into the tray: $(tray_icons)"
    fi
    local compact_width
    compact_width=$(check_strip)
    shoot_area "$name-compactStack"
    check_strip_ink "$name-compactStack"

    check_plain_click_opens_panel
    kill -0 "$app" || fail "mireval ended after a plain click"

    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre)
    settle
    xdotool mousemove_relative 1 0
    if wait_for 8 tooltip_open; then shoot "$name-tooltip"; else note "no tool tip showed"; fi
    open_menu right
    shoot "$name-menu"
    # The layout submenu: its either-or choices carry radio marks, the chosen one's only.
    xdotool key Down
    settle
    xdotool key Right
    wait_for 10 menus_open 2 || fail "Right opened no layout submenu"
    settle
    shoot "$name-menu-layouts"
    convert "$out/$name-menu-layouts.png" -crop "480x200+$((screen_width - 480))+0" +repage -filter point \
        -resize 200% "$out/$name-menu-layouts-zoom.png"
    xdotool key Escape
    wait_for 10 menus_open 1 || fail "Escape left the layout submenu open"
    xdotool key Escape
    wait_for 10 menu_closed || fail "Escape left the menu open"
    open_menu control
    xdotool key Escape
    wait_for 10 menu_closed || fail "Escape left the menu open"

    # The lone processor ring fits a tray slot: with a host it becomes a tray icon.
    choose_layout 1
    wait_for 20 layout_is singleIcon || fail "choosing the single-icon layout stored nothing"
    if [ "$host" != none ]; then
        wait_for 20 tray_count_is 1 || fail "the lone ring is no tray icon: $(tray_icons)"
        wait_for 20 no_strip || fail "the strip stayed with nothing in it: $(strip)"
        settle
        shoot_area "$name-singleIcon" "$(tray_icons | awk 'NR == 1 {print ($3 > 100 ? $3 - 20 : 0)}')"
        check_tray_ink "$name-singleIcon"
    else
        wait_for 20 has_strip || fail "no strip for the single-icon layout"
        settle
        shoot_area "$name-singleIcon"
        check_strip_ink "$name-singleIcon"
    fi

    # Two items of text and value are too wide for a slot: back in the strip.
    choose_layout 2
    wait_for 20 layout_is modular || fail "choosing the per-module layout stored nothing"
    wait_for 20 has_strip || fail "the per-module items are not in the strip"
    wait_for 20 tray_count_is 0 || fail "a wide per-module item is a tray icon: $(tray_icons)"
    settle
    local modular_width
    modular_width=$(check_strip)
    [ "$modular_width" -ne "$compact_width" ] || fail "the strip kept its width for two modules"
    shoot_area "$name-modular"
    check_strip_ink "$name-modular"
    quit_from_menu

    # Rings for three modules and the network rates: the rings in the tray, in list order, the
    # rates in the strip.
    write_settings modular ring '["cpu","memory","thermal","network"]'
    start_program "$appearance-rings"
    if [ "$host" != none ]; then
        wait_for 30 tray_count_is 3 || fail "the rings are not in the tray: $(tray_icons)"
        wait_for 20 has_strip || fail "the network item is not in the strip"
        settle
        check_tray_order
        shoot_area "$name-modular-rings" 0 60
        [ "$host" = tint2 ] && shoot_area "$name-modular-rings-panel" $((screen_height - 40)) 40
        check_tray_ink "$name-modular-rings"
        [ "$host" = tint2 ] && check_caret_points_down "$name-modular-rings-dashboard"

        # The host goes: every item back in the strip, none lost; it returns: into the tray again.
        stop "$host_pid"
        wait_for 20 tray_count_is 0 || fail "tray icons outlived their host"
        settle
        local strip_width
        strip_width=$(check_strip)
        [ "$strip_width" -gt 100 ] || fail "the strip did not take the tray's items back ($strip_width)"
        shoot_area "$name-modular-rings-hostgone"
        start_host "$host" "$panel"
        wait_for 30 tray_count_is 3 || fail "the rings did not return to the tray: $(tray_icons)"
        settle
        check_tray_order
        kill -0 "$app" || fail "mireval ended while the host came and went"
    else
        wait_for 30 has_strip || fail "no strip"
        settle
        shoot_area "$name-modular-rings"
        check_strip_ink "$name-modular-rings"
    fi
    quit_from_menu
    [ "$host" != none ] && stop "$host_pid"
    stop "$portal_pid"
}

run_appearance dark
run_appearance light
note "screenshots in $out"
