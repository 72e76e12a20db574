#!/usr/bin/env bash
# Runs the real program under the panels of common desktops, each with its tray: xfce4-panel
# (whose tray draws the icons itself from the session bus, started before the program, and in
# "xfce-xembed" after it, where its tray could embed the icons as well but takes them over the
# bus), lxqt-panel (icons from the bus) and lxpanel (embedded icons). In
# a light and a dark panel: the single-icon layout's ring and the per-module rings go to the tray
# in list order, drawn for the panel, without the program's strip showing for a moment at start
# where the panel came first; a right click opens the status menu, and a layout chosen
# there takes effect; a left click opens the dashboard under the icon; the panel killed hands the
# items to the program's strip, and they return when it is back. Saves zoomed screenshots.
#
# usage: run-e2e-panels.sh xfce|xfce-xembed|lxqt|lxpanel <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

host=${1:?host}
mireval=${2:?program}
portal=${3:?portal stand-in}
out=${4:?artefact folder}
tag=$host
# shellcheck source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

case $host in
xfce | xfce-xembed) program=xfce4-panel ;;
*) program=$host-panel ;;
esac
[ "$host" = lxpanel ] && program=lxpanel
need Xvfb openbox xdotool xprop xwininfo import convert dbus-daemon dbus-send "$program"
# Icons the panel draws itself from what the program publishes on the bus (no window of ours
# shows them), or icon windows of ours embedded in the panel.
case $host in
xfce | xfce-xembed | lxqt) drawn_by_host=1 ;;
*) drawn_by_host=0 ;;
esac

rm -rf "$out"
mkdir -p "$out"
start_desktop 1280 800
export QT_LOGGING_RULES="mireval.statusarea.debug=true"

# start_panel <RRGGBB>: the panel along the top edge, with its tray at the right end; sets host_pid.
start_panel() {
    local colour=$1
    local r=$((16#${colour:0:2})) g=$((16#${colour:2:2})) b=$((16#${colour:4:2}))
    case $host in
    xfce | xfce-xembed)
        local conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
        mkdir -p "$conf"
        cat >"$conf/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="$(LC_ALL=C awk -v v=$r 'BEGIN {print v / 255}')"/>
        <value type="double" value="$(LC_ALL=C awk -v v=$g 'BEGIN {print v / 255}')"/>
        <value type="double" value="$(LC_ALL=C awk -v v=$b 'BEGIN {print v / 255}')"/>
        <value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array"><value type="int" value="1"/><value type="int" value="2"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
XML
        # Its settings daemon, started here so that it reads this home (one the bus started
        # for the panel would read the home the bus was started in).
        if [ -z "${xfconf_pid:-}" ]; then
            /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >>"$work/xfconfd.log" 2>&1 &
            xfconf_pid=$!
            pids+=("$xfconf_pid")
            wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.xfce.Xfconf | grep -q "boolean true"' ||
                fail "xfconfd did not start"
        fi
        xfce4-panel --disable-wm-check >>"$work/host.log" 2>&1 &
        ;;
    lxqt)
        mkdir -p "$XDG_CONFIG_HOME/lxqt"
        cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<CONF
panels=panel1

[panel1]
plugins=spacer,statusnotifier
position=Top
panelSize=26
iconSize=22
background-color=#$colour
opacity=100

[spacer]
type=spacer
expandable=true

[statusnotifier]
type=statusnotifier
alignment=Right
CONF
        lxqt-panel >>"$work/host.log" 2>&1 &
        ;;
    lxpanel)
        mkdir -p "$XDG_CONFIG_HOME/lxpanel/default/panels"
        printf '[Command]\nLogout=true\n' >"$XDG_CONFIG_HOME/lxpanel/default/config"
        cat >"$XDG_CONFIG_HOME/lxpanel/default/panels/panel" <<CONF
Global {
    edge=top
    align=left
    widthtype=percent
    width=100
    height=26
    transparent=1
    tintcolor=#$colour
    alpha=255
    setdocktype=1
    setpartialstrut=1
    background=0
}
Plugin {
    type=space
    expand=1
}
Plugin {
    type=tray
}
CONF
        lxpanel --profile default >>"$work/host.log" 2>&1 &
        ;;
    esac
    host_pid=$!
    pids+=("$host_pid")
    if [ "$host" = lxpanel ] || [ "$host" = xfce-xembed ]; then
        wait_for 30 sh -c 'xprop -root -notype | grep -q . && xwininfo -root -tree | grep -q -E "\"(panel|xfce4-panel)\"|lxpanel"' ||
            fail "$program did not start: $(tail -n 5 "$work/host.log")"
    fi
    wait_for 30 has_dock || fail "$program showed no panel: $(tail -n 5 "$work/host.log")"
    # Its tray, which comes a moment after the panel (in xfce4-panel, from a plug-in process).
    wait_for 30 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q "boolean true"' ||
        [ "$host" = lxpanel ] || fail "$program's tray did not start"
    [ "$host" = lxpanel ] && { wait_for 30 sh -c 'xprop -root | grep -q . && xwininfo -root -tree | grep -q "\"lxpanel\""' || true; }
    settle
}
# The panel's dock window: "id x y width height".
has_dock() {
    local id
    for id in $(find_windows --onlyvisible --class "^(xfce4-panel|lxqt-panel|lxpanel)$"); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | holds _NET_WM_WINDOW_TYPE_DOCK && return 0
    done
    return 1
}
# Stops the panel and the plug-in processes it started.
stop_panel() {
    local child
    for child in $(ps -o pid= --ppid "$host_pid" 2>/dev/null); do kill "$child" 2>/dev/null || true; done
    stop "$host_pid"
}

# Records, from now on, every window the window manager takes on (its client list at each change).
start_window_spy() {
    xprop -root -spy _NET_CLIENT_LIST >"$work/clients.log" 2>&1 &
    spy_pid=$!
    pids+=("$spy_pid")
    wait_for 10 test -s "$work/clients.log" || fail "the window spy did not start"
}
# Fails when the program's strip was among the windows the spy saw.
check_strip_never_shown() {
    stop "$spy_pid"
    local id
    for id in $(grep -o '0x[0-9a-f]*' "$work/clients.log" | sort -u); do
        xprop -id "$id" WM_CLASS _NET_WM_WINDOW_TYPE 2>/dev/null | tr '\n' ' ' |
            grep -q '"mireval".*_NET_WM_WINDOW_TYPE_DOCK' && fail "$1: the strip was shown at start"
    done
    note "$1: no strip at start"
}

# The status items the host shows, left to right, as "name x y width height". Icons the host
# draws itself are found by their ink in the panel's right part (their names come from clicks).
icons() {
    if [ "$drawn_by_host" = 0 ]; then
        tray_icons
        return
    fi
    import -window root "$work/band.png"
    ink_runs "$work/band.png" 880 0 400 26
}
strip_wider_than() { [ "$(strip | awk '{print $4}')" -gt "$1" ]; }
icon_count_is() { [ "$(icons | wc -l)" -eq "$1" ]; }
# Whether the program's icons are in the tray: registered with the watcher, or embedded.
tray_holds() {
    if [ "$drawn_by_host" = 1 ]; then
        [ "$(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
            org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
            string:RegisteredStatusNotifierItems 2>/dev/null | grep -cE 'string "(:|org\.kde\.StatusNotifierItem-)')" -eq "$1" ]
    else
        tray_count_is "$1"
    fi
}

# The status menu is open: the host's own (a menu of the panel's process) or the program's.
host_menu_open() {
    if [ "$drawn_by_host" = 0 ]; then
        menu_open
        return
    fi
    local id
    for id in $(find_windows --onlyvisible --classname "^(wrapper-2.0|lxqt-panel)$"); do
        xwininfo -id "$id" 2>/dev/null | awk '/Height:/ {h=$NF} /Map State/ {m=$NF} /Override Redirect/ {o=$NF}
            END {exit !(h > 60 && m == "IsViewable" && o == "yes")}' && return 0
    done
    return 1
}
# Right click on the icon at `x`, then the layout `layout` at `index` in the layout submenu, by
# keys; once more, saying so, when a loaded machine lost a click or a key.
choose_layout_at() {
    local x=$1 index=$2 layout=$3 attempt
    for attempt in 1 2; do
        xdotool mousemove "$x" 13
        settle
        xdotool click 3
        if wait_for 10 host_menu_open; then
            settle
            shoot "$name-menu"
            press_layout_keys "$index"
            wait_for 10 layout_is "$layout" && return 0
        fi
        note "the layout was not chosen on attempt $attempt"
        xdotool key Escape
        settle
    done
    fail "the layout chosen in the panel's menu was not stored"
}

# A left click on the icon at `x` opens the dashboard under it: centred on the icon, or as
# near as the screen's margins let it, just below the panel. Sets clicked_item to the item the
# program says was clicked, for icons the host draws.
check_left_click() {
    local x=$1 log=$2 px py pw ph expected
    xdotool mousemove "$x" 13
    settle
    xdotool click 1
    wait_for 20 panel_open || fail "a left click opened no dashboard: $(windows)"
    read -r _ px py pw ph _ < <(windows | awk '$6 == "yes" && $4 == 372') ||
        fail "the dashboard the left click opened closed again by itself: $(windows | tr '\n' ';')"
    expected=$(LC_ALL=C awk -v cx="$x" -v w="$screen_width" 'BEGIN { e = cx - 186; if (e < 8) e = 8; if (e > w - 380) e = w - 380; print e }')
    [ $((px - expected)) -ge -3 ] && [ $((px - expected)) -le 3 ] ||
        fail "the dashboard for the icon at x $x is at x $px, not $expected"
    [ "$py" -ge 26 ] && [ "$py" -le 40 ] || fail "the dashboard's top is at $py, not just under the panel"
    xdotool key Escape
    wait_for 10 panel_closed || fail "Escape left the dashboard open"
    clicked_item=$(grep -a 'mireval.statusarea' "$log" | tail -n1 | awk '{print $NF}' || true)
}

# Checks that the icons stand in list order: embedded ones by their window names, those the
# host draws by the item each click reached.
check_order() {
    local log=$1 expected=$2 names="" x
    if [ "$drawn_by_host" = 0 ]; then
        # A busy host may place two icons read together by a rule of its own; the program
        # then docks them again, a few times at most.
        wait_for 15 tray_in_order || true
        check_tray_order
        names=$(tray_icons | awk '{print $1}' | sed 's/^[0-9]*://' | tr '\n' ' ')
    else
        for x in $(icons | awk '{print $2 + int($4 / 2)}'); do
            check_left_click "$x" "$log"
            names+="$clicked_item "
        done
    fi
    [ "$names" = "$expected" ] || fail "the icons stand as $names, not $expected"
    note "icons left to right: $names"
}

run_appearance() {
    local appearance=$1 scheme colour
    # The desktop's preference is the other way round: the ink must follow the panel's pixels.
    case $appearance in
    light) scheme=1 colour=f0f0f0 ;;
    dark) scheme=2 colour=202022 ;;
    esac
    note "--- $appearance panel ($colour)"
    use_home "$appearance"
    unset xfconf_pid
    start_portal "$scheme"
    name="$host-$appearance"
    local log="$out/mireval-$appearance.log"
    write_settings singleIcon ring '["cpu","memory","thermal","network"]'

    # xfce4-panel after the program: its tray takes the icons from the strip, over the bus.
    if [ "$host" = xfce-xembed ]; then
        start_program "$appearance"
        wait_for 60 has_strip || fail "no strip before the panel came"
        start_panel "$colour"
    else
        start_panel "$colour"
        start_window_spy
        start_program "$appearance"
    fi
    wait_for 30 tray_holds 1 || fail "the lone ring is not in the tray"
    wait_for 20 no_strip || fail "the strip stayed: $(strip)"
    wait_for 20 icon_count_is 1 || fail "the panel shows no icon: $(icons | tr '\n' ';')"
    [ "$host" = xfce-xembed ] || check_strip_never_shown "$name"
    xdotool mousemove 640 400
    settle
    local _n x y w h
    read -r _n x y w h < <(icons)
    shoot_area "$name-singleIcon" 0 40
    check_ink "$out/$name-singleIcon.png" "$((x - 2))" 0 "$((w + 4))" 26 "$name single icon"
    check_left_click "$((x + w / 2))" "$log"

    # The status menu from the panel: the per-module layout, three rings and the rates.
    choose_layout_at "$((x + w / 2))" 2 modular
    wait_for 30 tray_holds 3 || fail "the rings are not in the tray"
    wait_for 20 has_strip || fail "the network item is not in the strip"
    wait_for 20 icon_count_is 3 || fail "the panel does not show three rings: $(icons | tr '\n' ';')"
    settle
    # Away from the icons, so that no hover highlight stands behind one.
    xdotool mousemove 640 400
    settle
    shoot_area "$name-modular-rings" 0 40
    while read -r _n x y w h; do
        check_ink "$out/$name-modular-rings.png" "$((x - 2))" 0 "$((w + 4))" 26 "$name ring at $x"
    done < <(icons)
    check_order "$log" "Mireval.Mod.cpu Mireval.Mod.memory Mireval.Mod.thermal "

    # The panel goes: every item in the strip; it comes back: the rings in the tray again.
    local one
    one=$(strip | awk '{print $4}')
    stop_panel
    wait_for 20 tray_holds 0 || fail "icons outlived the panel"
    wait_for 20 strip_wider_than $((one + 60)) || fail "the strip did not take the rings back: $(strip)"
    shoot_area "$name-panel-gone" 0 40
    start_panel "$colour"
    wait_for 30 tray_holds 3 || fail "the rings did not return to the tray"
    wait_for 20 icon_count_is 3 || fail "the panel does not show the rings again: $(icons | tr '\n' ';')"
    settle
    check_order "$log" "Mireval.Mod.cpu Mireval.Mod.memory Mireval.Mod.thermal "
    xdotool mousemove 640 400
    settle
    shoot_area "$name-panel-back" 0 40
    kill -0 "$app" || fail "mireval ended while the panel came and went"

    quit_from_menu
    stop_panel
    [ -n "${xfconf_pid:-}" ] && stop "$xfconf_pid"
    stop "$portal_pid"
}

run_appearance light
run_appearance dark
note "screenshots in $out"
