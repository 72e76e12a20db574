#!/usr/bin/env bash
# Runs an installed copy of the program (cmake --install into a temporary prefix) in a virtual X
# server under openbox, with a notification server that writes down what it is sent, and drives
# the preferences window's tabs with xdotool: the layout cards change the real status items; the
# login switch writes and removes the autostart entry; the test button sends a notification; the
# interval chips change the sampling interval; every change survives a restart; the wheel over any
# control changes no setting; the footer's link opens the installed README. Screenshots of the four
# tabs, dark and light, and of the single-icon card and the general tab 860 and 760 wide land in
# the artefact folder.
#
# usage: run-e2e-prefs.sh <build-dir> <fake-portal> <notification-recorder> <artefact-dir>
set -euo pipefail

build=${1:?build folder}
portal=${2:?portal stand-in}
recorder=${3:?notification recorder}
out=${4:?artefact folder}
tag=prefs
rm -rf "$out"
mkdir -p "$out"
# shellcheck source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"
need Xvfb openbox xev xdotool xprop xwininfo import convert dbus-daemon dbus-send cmake

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed: $(tail -n3 "$work/install.log")"
mireval="$prefix/bin/mireval"
[ -x "$mireval" ] || fail "no installed program at $mireval"

start_desktop 1280 900
use_home prefs
start_portal 1
"$recorder" >"$work/notifications" 2>"$work/recorder.log" &
pids+=($!)
wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q "boolean true"' ||
    fail "the notification recorder did not start"

window_named() { find_windows --onlyvisible --name "^$1\$" | head -n1; }
prefs_id() { window_named 'Mireval 偏好设置'; }
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
strip_width() { read -r _ _ _ w _ <<<"$(strip)"; echo "${w:-0}"; }

open_prefs() {
    open_menu right
    for key in Up Up Up Return; do
        xdotool key $key
        settle
    done
    wait_for 20 prefs_id || fail "the preferences entry opened no window"
    prefs=$(prefs_id)
    timeout 10 xdotool windowactivate --sync "$prefs" 2>/dev/null || true
    settle
    read -r px py pw ph <<<"$(geometry_of "$prefs")"
    note "preferences at $px,$py ${pw}x$ph"
}
# The sidebar's tab buttons, 45 apart below the header.
tab() { xdotool mousemove $((px + 100)) $((py + 36 + 48 + $1 * 45 + 20)) click 1; settle; }
click_at() { xdotool mousemove $((px + $1)) $((py + $2)) click 1; settle; }
shoot_prefs() {
    import -window root -crop "${pw}x${ph}+${px}+${py}" +repage "$out/$1.png"
}
# Turns the wheel over the tab's content, towards its end or its start, enough to get there.
scroll_page() {
    xdotool mousemove $((px + 500)) $((py + ph / 2))
    for _ in $(seq 15); do xdotool click "$1"; done
    settle
}
# At the shown tab's end, turns the wheel down at every 8 px of the column through the sliders
# and the one through the steppers: the settings file stays as it was.
wheel_over_controls() {
    local before x y args
    scroll_page 5
    before=$(md5sum <"$(settings_file)")
    for x in 560 795; do
        args=()
        for ((y = 90; y < ph - 8; y += 8)); do
            args+=(mousemove $((px + x)) $((py + y)) click 5)
        done
        xdotool "${args[@]}"
    done
    settle
    [ "$(md5sum <"$(settings_file)")" = "$before" ] ||
        fail "the wheel over the $1 tab changed a setting: $(cat "$(settings_file)")"
    note "the wheel over the $1 tab's controls at its end changed no setting"
}
# Resizes the window to <width> wide and reads its geometry again.
window_width() {
    timeout 10 xdotool windowsize --sync "$prefs" "$1" "$ph" 2>/dev/null || xdotool windowsize "$prefs" "$1" "$ph"
    settle
    read -r px py pw ph <<<"$(geometry_of "$prefs")"
    [ "$pw" -eq "$1" ] || fail "the window is $pw wide, not $1"
}
# The single-icon layout's card (the menu-bar tab at its end) and the general tab, 860 and 760
# wide, in the appearance <look>; then back to the modular layout at 860.
shoot_widths() {
    local w
    tab 0
    scroll_page 4
    click_at 532 340
    wait_for 10 layout_is singleIcon || fail "the single-icon layout card stored nothing"
    for w in 860 760; do
        window_width "$w"
        tab 0
        scroll_page 5
        shoot_prefs "singleIcon-$1-$w"
        tab 1
        scroll_page 4
        shoot_prefs "general-$1-$w"
    done
    window_width 860
    tab 0
    scroll_page 4
    click_at 730 340
    wait_for 10 layout_is modular || fail "the modular layout card stored nothing"
}

# ---- first run: every tab edited
export QT_LOGGING_RULES="mireval.sampling.debug=true"
start_program first
wait_for 60 has_strip || fail "no status strip appeared"
settle
compact_width=$(strip_width)
open_prefs

# Stamps every new size of the strip as the X server reports it, in milliseconds, one line each.
spy_on_strip() {
    touch "$work/resizes"
    mkfifo "$work/strip-events"
    xev -id "$(strip | cut -d' ' -f1)" -event structure >"$work/strip-events" 2>/dev/null &
    pids+=($!)
    while IFS= read -r line; do
        case $line in ConfigureNotify*) now_ms >>"$work/resizes" ;; esac
    done <"$work/strip-events" >/dev/null 2>&1 &
    pids+=($!)
    settle
}
# Clicks at the window point and prints the milliseconds from the start of the xdotool that
# clicks to the strip's next new size: an upper bound of the program's part.
click_until_strip_resizes() {
    local seen start
    xdotool mousemove $((px + $1)) $((py + $2))
    settle
    seen=$(wc -l <"$work/resizes")
    start=$(now_ms)
    xdotool click 1
    until [ "$(wc -l <"$work/resizes")" -gt "$seen" ]; do
        [ $(($(now_ms) - start)) -lt 10000 ] || fail "the click at $1,$2 left the strip as it was"
        sleep 0.005
    done
    echo $(($(head -n $((seen + 1)) "$work/resizes" | tail -n1) - start))
}

# The menu-bar tab: the modular layout card, then one module off. The strip's items change.
spy_on_strip
layout_ms=$(click_until_strip_resizes 730 340)
note "layout card to the strip's new size: $layout_ms ms (the xdotool that clicks included)"
echo "layout-click-to-strip-ms $layout_ms" >"$out/timings.txt"
wait_for 10 layout_is modular || fail "the modular layout was not stored"
settle
modular_width=$(strip_width)
shoot_prefs menuBar-modular
# The modular card's module chips sit under its header; "温度" is the third.
grep -o '"enabledModularItems":\[[^]]*\]' "$(settings_file)" >"$work/before"
click_at 372 501
wait_for 10 sh -c "! grep -q '\"enabledModularItems\":\[\"cpu\",\"memory\",\"thermal\",\"network\"\]' '$(settings_file)'" ||
    fail "the module chip changed nothing: $(cat "$work/before")"
wait_for 10 sh -c "[ \"\$(xwininfo -id $(strip | cut -d' ' -f1) | awk '/Width:/ {print \$NF}')\" -lt $modular_width ]" ||
    fail "switching a module off left the strip $modular_width wide"
note "modules now $(grep -o '"enabledModularItems":\[[^]]*\]' "$(settings_file)"), strip $compact_width -> $modular_width -> $(strip_width)"
# Two changes in a row, a few milliseconds apart: the fan and the battery modules on.
reduced_width=$(strip_width)
xdotool mousemove $((px + 423)) $((py + 501)) click 1 mousemove $((px + 580)) $((py + 501)) click 1
wait_for 10 grep -q '"enabledModularItems":\["cpu","memory","network","fan","battery"\]' "$(settings_file)" ||
    fail "two quick module clicks stored $(grep -o '"enabledModularItems":\[[^]]*\]' "$(settings_file)")"
wait_for 10 sh -c "[ \"\$(xwininfo -id $(strip | cut -d' ' -f1) | awk '/Width:/ {print \$NF}')\" -gt $reduced_width ]" ||
    fail "two modules more left the strip $reduced_width wide"
settle
modular_width=$(strip_width)
note "two quick clicks: modules $(grep -o '"enabledModularItems":\[[^]]*\]' "$(settings_file)"), strip $reduced_width -> $modular_width"

# The general tab: launch at login on, then off, then on again.
tab 1
entry="$XDG_CONFIG_HOME/autostart/com.mireval.Mireval.desktop"
click_at 806 477
wait_for 10 test -f "$entry" || fail "the login switch wrote no autostart entry"
grep -q "^Exec=$mireval\$" "$entry" || fail "the autostart entry starts $(grep ^Exec "$entry")"
click_at 806 477
wait_for 10 sh -c "! test -e '$entry'" || fail "the login switch left the autostart entry in place"
click_at 806 477
wait_for 10 test -f "$entry" || fail "the login switch wrote no autostart entry the second time"
note "autostart entry written, removed and written again"

# The performance tab: the fast interval.
tab 2
click_at 310 196
wait_for 10 grep -q '"refreshInterval":0.5' "$(settings_file)" || fail "the fast interval was not stored"
# The store rebuilt its timer with the new interval (the program says so in its log).
wait_for 10 grep -q 'sampling every 0.5 s' "$out/mireval-first.log" ||
    fail "the store did not take the fast interval: $(grep 'sampling every' "$out/mireval-first.log" | tr '\n' ';')"
settle
shoot_prefs performance-fast

# The alerts tab: the test notification.
tab 3
# The tab is taller than the window: scrolled to its end, the button sits 40 pt above the bottom.
xdotool mousemove $((px + 500)) $((py + 400))
for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool click 5; done
settle
shoot_prefs alerts-scrolled
click_at 770 $((ph - 40))
wait_for 10 grep -q 'Notify Mireval | Mireval 告警测试 | 通知通道运行正常' "$work/notifications" ||
    fail "the test button sent no notification: $(cat "$work/notifications")"
note "notification: $(head -n1 "$work/notifications")"

# The wheel over every control of the four tabs changes nothing.
names=(menuBar general performance alerts)
for i in 0 1 2 3; do
    tab $i
    wheel_over_controls "${names[i]}"
done

# Screenshots of every tab in the dark desktop.
for i in 0 1 2 3; do
    tab $i
    scroll_page 4
    shoot_prefs "${names[i]}-dark"
done
shoot_widths dark
quit_from_menu

# ---- second run: every change is still there; the light appearance from the general tab.
# The desktop's opener, standing in for the browser, writes down what it is asked to open.
mkdir -p "$work/opener"
printf '#!/bin/sh\nprintf %%s "$1" >"%s/opened"\n' "$work" >"$work/opener/xdg-open"
chmod +x "$work/opener/xdg-open"
export PATH="$work/opener:$PATH"
start_program second
wait_for 60 has_strip || fail "no status strip on the second run"
settle
layout_is modular || fail "the layout did not survive a restart"
grep -q '"refreshInterval":0.5' "$(settings_file)" || fail "the interval did not survive a restart"
[ "$(strip_width)" -eq "$modular_width" ] || fail "the strip came back $(strip_width) wide, not $modular_width"
test -f "$entry" || fail "the autostart entry went away"
open_prefs
tab 1
click_at 747 366
wait_for 10 grep -q '"appearance":"light"' "$(settings_file)" || fail "the light chip stored nothing"
settle
for i in 0 1 2 3; do
    tab $i
    scroll_page 4
    shoot_prefs "${names[i]}-light"
done
shoot_widths light

# Without a web host of its own, the footer's link opens the README installed with the program.
click_at 60 $((ph - 33))
wait_for 10 test -s "$work/opened" || fail "the footer's web link opened nothing"
[ "$(cat "$work/opened")" = "file://$prefix/share/doc/mireval/README.md" ] ||
    fail "the footer's web link opened $(cat "$work/opened")"
note "the footer's web link opened $(cat "$work/opened")"
quit_from_menu
note "screenshots in $out"
