#!/usr/bin/env bash
# The strip and the tray icons on awkward desktops: the strip's reserved band keeps a maximised
# window clear of it; two tray hosts racing for the tray; hosts with 16- and 64-pixel slots; a
# screen narrower than the strip's items; screens of 1, 1.5 and 2 pixels per point.
#
# usage: run-e2e-geometry.sh <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

mireval=${1:?program}
portal=${2:?portal stand-in}
out=${3:?artefact folder}
tag=geometry
# shellcheck source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

need Xvfb openbox xdotool xprop xwininfo import convert compare dbus-daemon dbus-send xmessage wmctrl trayer tint2

rm -rf "$out"
mkdir -p "$out"
start_desktop 1280 800
start_portal 1

# --- The reserved band: a maximised window starts below the strip.
use_home band
start_program band
wait_for 60 has_strip || fail "no strip appeared"
settle
read -r id x y w h <<<"$(strip)"
[ "$y" -eq 0 ] && [ $((x + w)) -eq 1280 ] || fail "the strip is not at the top-right corner: $x $y $w $h"
xprop -id "$id" _NET_WM_STRUT_PARTIAL | holds "= 0, 0, 24, 0, 0, 0, 0, 0, $x, $((x + w - 1)), 0, 0" ||
    fail "no band reserved: $(xprop -id "$id" _NET_WM_STRUT_PARTIAL)"
xmessage "a maximised window" &
pids+=($!)
wait_for 20 find_windows --onlyvisible --class '^xmessage$' || fail "the test window did not open"
window=$(find_windows --onlyvisible --class '^xmessage$' | head -n1)
wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz || fail "wmctrl could not maximise the test window"
settle
# The window's frame (its title bar) lies above the window itself.
frame=$(xwininfo -id "$window" -frame | awk '/Absolute upper-left Y/ {print $NF}')
top=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {y=$NF} /Relative upper-left Y/ {r=$NF} END {print y - r}')
[ "$top" -ge 24 ] || fail "the maximised window's frame starts at $top, under the strip (window at $frame)"
note "maximised window starts at y $top, below the 24-pixel strip"
shoot band-maximised
stop "${pids[-1]}"
unset 'pids[-1]'

# --- Two hosts racing for the tray: every ring once, none lost, whichever wins.
quit_from_menu
write_settings modular ring '["cpu","memory","thermal","network"]'
start_program race
# The strip with every item, at the top-right corner: where it stands again once a tray host
# that took some of them has gone. Until then it may still stand below the host's band and hold
# fewer items, so a click there would land on the desktop.
strip_at_top() {
    local id x y w h
    read -r id x y w h <<<"$(strip)"
    [ -n "$id" ] && [ "$y" -eq 0 ] && [ $((x + w)) -eq "$screen_width" ]
}
wait_for 30 strip_at_top || fail "no strip at the top: $(strip)"
settle
full_strip=$(strip)
strip_is_full() { [ "$(strip)" = "$full_strip" ]; }
trayer --edge top --align right --widthtype request --height 26 --tint 0x1e1e20 --transparent true \
    --alpha 0 --SetDockType true --SetPartialStrut true >>"$work/host.log" 2>&1 &
first=$!
pids+=("$first")
tint2 >>"$work/host.log" 2>&1 &
second=$!
pids+=("$second")
wait_for 30 tray_count_is 3 || fail "the rings are not in a tray: $(tray_icons)"
settle
tray_count_is 3 || fail "after the race: $(tray_icons)"
check_tray_order
wait_for 10 has_strip || fail "the network item is lost"
shoot race
stop "$second"
stop "$first"
wait_for 20 tray_count_is 0 || fail "icons outlived their hosts"
wait_for 20 strip_is_full || fail "the items did not come back to the strip at the top: $(strip)"
kill -0 "$app" || fail "mireval ended in the race"

# --- Hosts with small and large slots: each icon is drawn for its slot, not scaled, and its ring,
# number and letter stay whole; a picture of the icons eight times enlarged is kept for each.
# trayer's slots are two pixels lower than the panel: 14, 16, 20 and 62 pixels high here.
slot_round() {
    local name=$1 count=$2 size ix iy iw ih lx lw
    shift 2
    for size in "$@"; do
        trayer --edge top --align right --widthtype request --height "$size" --tint 0x1e1e20 \
            --transparent true --alpha 0 --SetDockType true --SetPartialStrut true >>"$work/host.log" 2>&1 &
        host_pid=$!
        pids+=("$host_pid")
        wait_for 30 tray_count_is "$count" || fail "no icons in the $size-pixel host: $(tray_icons)"
        settle
        read -r _ ix iy iw ih <<<"$(tray_icons | head -n1)"
        read -r _ lx _ lw _ <<<"$(tray_icons | tail -n1)"
        [ "$ih" -le $((size + 2)) ] && [ "$ih" -ge $((size - 4)) ] || fail "a $size-pixel slot holds a ${iw}x$ih icon"
        shoot_area "$name-$size" 0 $((size + 8))
        check_ink "$out/$name-$size.png" "$ix" "$iy" "$iw" "$ih" "$name in a $size-pixel host (${iw}x$ih slots)"
        convert "$out/$name-$size.png" -crop "$((lx + lw - ix))x$ih+$ix+$iy" +repage -filter point \
            -resize 800% "$out/$name-$size-icons.png"
        stop "$host_pid"
        wait_for 20 tray_count_is 0 || fail "icons outlived the $size-pixel host"
        wait_for 20 strip_is_full || fail "the items did not come back to the strip at the top: $(strip)"
    done
}
slot_round rings 3 16 18 22 64
quit_from_menu

# The single-icon layout's lone ring, with its number and its letter.
write_settings singleIcon ring '["cpu"]'
sed -i 's/"singleIconBadgeMode":"auto"/"singleIconBadgeMode":"always"/' "$(settings_file)"
start_program lone-ring
wait_for 30 strip_at_top || fail "no strip at the top: $(strip)"
settle
full_strip=$(strip)
slot_round lone-ring 1 16 18 22
quit_from_menu

# --- A small screen, 1024x600 under the strip's band: the preferences window with its title bar
# opens inside the work area, its content scrolls to the last row, the sidebar's foot can be
# clicked, and Escape and Ctrl+W close it.
start_desktop 1024 600
mkdir -p "$work/bin"
# A stand-in for the desktop's URL handler that writes down what it was asked to open.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$1" >>"$work/opened-urls"
EOF
chmod +x "$work/bin/xdg-open"
prefs_id() { find_windows --onlyvisible --name '^Mireval 偏好设置$' | head -n1; }
prefs_framed() { xprop -id "$(prefs_id)" _NET_FRAME_EXTENTS | holds =; }
prefs_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(prefs_id)" ]; }
# "x y width height" of a window.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
open_preferences() {
    open_menu right
    for key in Up Up Up Return; do
        xdotool key "$key"
        sleep 0.2
    done
    wait_for 20 prefs_id || fail "small screen: the menu opened no preferences window"
    # Framed by the window manager, placed and drawn.
    wait_for 10 prefs_framed || fail "small screen: the window manager framed no preferences window"
    settle
}
# small_screen_preferences <appearance> <colour scheme 1 dark | 2 light>
small_screen_preferences() {
    local look=$1
    start_portal "$2"
    use_home "small-screen-$1"
    : >"$work/opened-urls"
    PATH="$work/bin:$PATH" start_program "small-screen-$1"
    wait_for 60 has_strip || fail "small screen ($1): no strip"
    settle
    open_preferences
    prefs=$(prefs_id)
    read -r wx wy ww wh <<<"$(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')"
    read -r px py pw ph <<<"$(geometry_of "$prefs")"
    # The frame around it: the title bar and borders the window manager reports.
    read -r el er et eb <<<"$(xprop -id "$prefs" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    [ -n "$eb" ] || fail "small screen ($1): the window manager reports no frame for the preferences window"
    fx=$((px - el)) fy=$((py - et)) fw=$((pw + el + er)) fh=$((ph + et + eb))
    note "small screen ($1): work area $wx,$wy ${ww}x$wh; preferences frame $fx,$fy ${fw}x$fh, content $px,$py ${pw}x$ph"
    [ "$wh" -eq 576 ] || fail "small screen ($1): the work area is $wh high, not 576"
    [ "$fy" -ge "$wy" ] && [ $((fy + fh)) -le $((wy + wh)) ] && [ "$fx" -ge "$wx" ] && [ $((fx + fw)) -le $((wx + ww)) ] ||
        fail "small screen ($1): the preferences window ($fx,$fy ${fw}x$fh) leaves the work area ($wx,$wy ${ww}x$wh)"
    shoot small-screen-$look-prefs
    # Scrolled to the end: more turns of the wheel change nothing, and the last row is on the screen.
    timeout 10 xdotool windowactivate --sync "$prefs" 2>/dev/null || true
    xdotool mousemove $((px + 204 + 300)) $((py + ph / 2))
    crop_prefs() { import -window root -crop "${pw}x$ph+$px+$py" +repage "$out/$1.png"; }
    scrolled_to_end() {
        xdotool click --repeat 10 --delay 30 5
        settle
        crop_prefs small-screen-$look-prefs-end-before
        xdotool click --repeat 5 --delay 30 5
        settle
        crop_prefs small-screen-$look-prefs-end
        [ "$(compare -metric AE "$out/small-screen-$look-prefs-end-before.png" "$out/small-screen-$look-prefs-end.png" null: 2>&1)" = 0 ]
    }
    crop_prefs small-screen-$look-prefs-top
    for _ in 1 2 3 4 5 6; do scrolled_to_end && break; done
    scrolled_to_end || fail "small screen ($1): the preferences did not come to their end"
    [ "$(compare -metric AE "$out/small-screen-$look-prefs-top.png" "$out/small-screen-$look-prefs-end.png" null: 2>&1)" != 0 ] ||
        fail "small screen ($1): the preferences' content did not scroll"
    rm -f "$out/small-screen-$look-prefs-end-before.png"
    # The web link at the foot of the sidebar.
    xdotool mousemove $((px + 12 + 11 + 40)) $((py + ph - 14 - 11 - 9)) click 1
    wait_for 10 test -s "$work/opened-urls" || fail "small screen ($1): the web link at the sidebar's foot cannot be clicked"
    # Escape closes the window, Ctrl+W too; the program goes on.
    for keys in Escape ctrl+w; do
        timeout 10 xdotool windowactivate --sync "$(prefs_id)" 2>/dev/null || true
        wait_for 5 prefs_active || true
        xdotool key "$keys"
        wait_for 10 no_windows --onlyvisible --name '^Mireval 偏好设置$' ||
            fail "small screen ($1): $keys did not close the preferences window"
        kill -0 "$app" || fail "small screen ($1): closing the preferences ended the program"
        [ "$keys" = Escape ] && open_preferences
    done
    note "small screen ($1): the preferences fit the work area, scroll to their end and close with Escape and Ctrl+W"
    quit_from_menu
    stop "$portal_pid"
}
small_screen_preferences dark 1
small_screen_preferences light 2

# --- A narrow screen: the first items stay on it, the overflow at the right is dropped; and
# screens at 1.5 and 2 pixels per point.
run_on_screen() {
    local label=$1 width=$2 factor=$3 items=$4
    start_desktop "$width" 640
    start_portal 1
    use_home "$label"
    write_settings modular iconAndValue "$items"
    QT_SCALE_FACTOR=$factor start_program "$label"
    wait_for 60 has_strip || fail "$label: no strip"
    settle
    read -r id x y w h <<<"$(strip)"
    [ "$x" -ge 0 ] && [ $((x + w)) -le "$width" ] || fail "$label: the strip leaves the screen ($x + $w of $width)"
    # Flush with the right edge; at a fractional ratio the rounding of whole points may leave up
    # to two pixels, never an overhang.
    [ $((x + w)) -ge $((width - 2)) ] || fail "$label: the strip does not reach the right edge ($x + $w of $width)"
    local expected_height
    expected_height=$(awk -v f="$factor" 'BEGIN {printf "%d", 24 * f + 0.5}')
    [ "$h" -ge $((expected_height - 1)) ] && [ "$h" -le $((expected_height + 1)) ] ||
        fail "$label: the strip is $h pixels high at $factor pixels per point"
    shoot "$label"
    convert "$out/$label.png" -crop "${w}x$h+$x+$y" +repage -filter point -resize 300% "$out/$label-strip.png"
    # The processor item is the first: ink in the strip's left 60 points.
    check_ink "$out/$label.png" "$x" "$y" "$(awk -v f="$factor" 'BEGIN {printf "%d", 60 * f}')" "$h" "$label first item"
    quit_from_menu
}
run_on_screen narrow-360 360 1 '["cpu","memory","thermal","network","fan","gpu","battery"]'
run_on_screen ratio-1.5 1280 1.5 '["cpu","memory","network"]'
run_on_screen ratio-2 1280 2 '["cpu","memory","network"]'
run_on_screen narrow-360-ratio-2 360 2 '["cpu","memory","thermal","network"]'
note "screenshots in $out"
