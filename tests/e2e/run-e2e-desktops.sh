#!/usr/bin/env bash
# Runs the real program on the desktops most people run, each from its own packages with a
# private home, session bus and runtime folder: GNOME Shell without its tray extension (every
# item in the program's strip, under GNOME's top bar) and with it, KDE Plasma (its bottom panel,
# light and dark), MATE (mate-panel and marco) and sway with waybar (headless; the program under
# XWayland). Each checks every item visible and readable (zoomed screenshots, the ink against the
# panel), in list order; a right click opens the status menu and a layout chosen there takes
# effect; a left click opens the dashboard next to the icon, fully on screen, and a second click
# closes it; the strip inside the work area the window manager publishes, on every workspace,
# with maximised windows clear of it; the panel killed and started again brings the items back.
#
# usage: run-e2e-desktops.sh gnome|gnome-appindicator|kde|mate|sway <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

desktop=${1:?desktop}
services=()
mireval=${2:?program}
portal=${3:?portal stand-in}
out=${4:?artefact folder}
tag=$desktop
if [ "$desktop" = sway ]; then
    # sway refuses to run as root and takes an X display of its own among :0 to :32: it runs as
    # an unprivileged user in a mount namespace of its own, with its own folder of X sockets. The
    # rest of /tmp stays shared: the checkout may lie there, and the lock files there keep
    # XWayland off the displays of other runs.
    if [ "${MIREVAL_E2E_INSIDE:-}" != 1 ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "e2e[sway]: skipped: starting sway as another user in a mount namespace of its own needs root" >&2
            exit 77
        fi
        rm -rf "$out"
        mkdir -p "$out"
        MIREVAL_E2E_INSIDE=1 exec unshare --mount --propagation private -- "$0" "$@"
    fi
    mkdir -p /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
fi
# shellcheck source=e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"

case $desktop in
gnome | gnome-appindicator) need Xvfb gnome-shell ;;
kde)
    need Xvfb kwin_x11 kded5 plasmashell lookandfeeltool xrdb
    # Plasma's desktop needs the activity manager.
    services=(org.kde.ActivityManager)
    ;;
mate)
    # xsettingsd stands in for mate-settings-daemon: it publishes the GTK theme.
    need Xvfb mate-panel marco xsettingsd
    # The panel's applets are services of the bus.
    services=(org.mate.panel.applet.NotificationAreaAppletFactory org.mate.panel.applet.ClockAppletFactory
        org.mate.panel.applet.WnckletFactory)
    ;;
sway)
    need sway swaymsg waybar Xwayland grim setpriv xhost
    bus_user=nobody
    run_as=(setpriv --reuid="$(id -u $bus_user)" --regid="$(id -g $bus_user)" --clear-groups --)
    ;;
*) fail "no desktop $desktop" ;;
esac
need xdotool xprop xwininfo convert dbus-daemon dbus-send dbus-monitor xmessage wmctrl
if [ "$desktop" != sway ]; then
    rm -rf "$out"
    mkdir -p "$out"
fi
export QT_LOGGING_RULES="mireval.statusarea.debug=true"
width=1280
height=800
# Device pixels per point of the session (KDE's run at 200 %): the geometry read from X is in
# device pixels.
pixel_scale=1

# A check that failed: noted with a screenshot; the run goes on, so that it tells every fault of
# the desktop, and fails at its end.
faults=()
fault() {
    faults+=("$*")
    echo "e2e[$tag]: FAULT: $*" >&2
    screenshot "$out/fault-${#faults[@]}.png" 2>/dev/null || true
}

# --- where each desktop shows the items --------------------------------------------------------

# The panel band the tray icons are drawn in, "x y width height" (the host draws them itself, so
# they are found by their ink); empty where the items all stand in the strip.
band() {
    case $desktop in
    gnome-appindicator) echo "880 0 360 32" ;; # left of the system menu, right of the clock
    kde) echo "$kde_tray_band" ;;
    mate) echo "880 0 268 25" ;; # the notification area, left of the clock (whose minutes change)
    sway) echo "$((width - 400)) 0 400 26" ;; # waybar's tray, at its right end
    esac
}
# The widest dock window of the desktop's panel program (class `$1`): "x y width height".
panel_dock() {
    local id
    for id in $(find_windows --onlyvisible --class "$1"); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | holds _NET_WM_WINDOW_TYPE_DOCK || continue
        xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
    done | sort -k3 -n -r | head -n1
}
has_panel_dock() { [ -n "$(panel_dock "$1")" ]; }
uses_tray() { [ "$desktop" != gnome ]; }

screenshot() {
    if [ "$desktop" = sway ]; then
        grim "$1"
    else
        import -window root "$1"
    fi
}
# A screenshot, with the top right corner (the strip) and the tray's band enlarged.
shoot_zoomed() {
    local name=$1 x y w h
    local side=$((440 * pixel_scale)) zoom=$((400 / pixel_scale))%
    screenshot "$out/$name.png"
    convert "$out/$name.png" -crop "${side}x$((base_top + 40 * pixel_scale))+$((width - side))+0" +repage -filter point \
        -resize "$zoom" "$out/$name-top-zoom.png"
    if uses_tray; then
        read -r x y w h <<<"$(band)"
        convert "$out/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -filter point -resize "$zoom" "$out/$name-tray-zoom.png"
    fi
}

# The items the host shows, left to right, "? x y width height", found by their ink in the band
# against a shot of the band taken before the program came (so the host's own icons are left out;
# what the icons pushed aside, a clock, is wider than an icon).
icons() {
    local x y w h
    read -r x y w h <<<"$(band)"
    screenshot "$work/now.png"
    convert "$work/now.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/band-now.png"
    convert "$out/band-before.png" "$out/band-now.png" -compose difference -composite \
        -colorspace gray -threshold 8% "$out/band-changed.png"
    if [ "$desktop" = sway ]; then
        # waybar's tray takes a background of its own once it holds an icon: the icons are the
        # ink on it.
        local tx tw
        read -r _ tx _ tw _ < <(ink_runs "$out/band-changed.png" 0 0 "$w" "$h" | sort -k4 -n -r | head -n1)
        [ -n "$tx" ] || return 0
        # (the rows of its 16-pixel icons, where their thin ink is not lost in the bar's height)
        ink_runs "$out/band-now.png" "$((tx + 1))" 5 "$((tw - 2))" 16 | awk -v x="$x" -v y="$y" -v h="$h" '{print "?", $2 + x, y, $4, h}'
        return
    fi
    ink_runs "$out/band-changed.png" 0 0 "$w" "$h" | awk -v x="$x" -v y="$y" -v s="$pixel_scale" '$4 <= 32 * s {print "?", $2 + x, $3 + y, $4, $5}'
}
icon_count_is() { [ "$(icons | wc -l)" -eq "$1" ]; }
registered_items() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:RegisteredStatusNotifierItems 2>/dev/null | grep -c 'string "' || true
}
tray_holds() { [ "$(registered_items)" -eq "$1" ]; }
remember_band() {
    local x y w h
    read -r x y w h <<<"$(band)"
    screenshot "$work/before.png"
    convert "$work/before.png" -crop "${w}x${h}+${x}+${y}" +repage "$out/band-before.png"
}

# The strip's "y width" every tenth of a second, until stopped.
watch_strip() {
    while :; do
        strip | awk '{print $3, $4}'
        sleep 0.1
    done
}
# No flash at start, from what watch_strip saw: no strip at all where every item goes to the tray;
# where the rates stay in the strip, never wider than with the rates alone (the rings were not
# shown there before the tray took them); never under the desktop's top bar.
check_start_flash() {
    local widest final lowest
    widest=$(awk '{print $2}' "$work/strip-seen" | sort -n | tail -n1)
    lowest=$(awk '{print $1}' "$work/strip-seen" | sort -n | head -n1)
    note "start: the strip seen $(sort -u "$work/strip-seen" | tr '\n' ';') (y width)"
    if [ "$desktop" = sway ]; then
        [ -z "$widest" ] || fault "a strip $widest wide was shown at start, though every item goes to the tray"
        return
    fi
    [ -n "$widest" ] || fault "the strip was not seen from launch on"
    [ -z "$lowest" ] || [ "$lowest" -ge "$base_top" ] || fault "at start the strip stood at y $lowest, under the bar ending at $base_top"
    if uses_tray; then
        final=$(strip | awk '{print $4}')
        [ -z "$widest" ] || [ "$widest" -le "$final" ] ||
            fault "at start the strip was $widest wide, wider than the $final of the rates alone: the rings flashed in it"
    fi
}

# --- clicks, menus, the dashboard ----------------------------------------------------------------

# The X server has the pointer at (x, y).
pointer_at() { [ "$(xdotool getmouselocation --shell | awk -F= '/^[XY]=/ {printf "%s ", $2}')" = "$1 $2 " ]; }
# The pointer moved to (x, y), the X server reporting it there and the screen settled: a host that
# acts on the pointer's arrival (enter, motion, a highlight drawn) has done so before a press.
point_at() {
    xdotool mousemove "$1" "$2"
    wait_for 5 pointer_at "$1" "$2" || note "the pointer did not reach $1,$2"
    settle
}
click_at() {
    if [ "$desktop" = sway ]; then
        swaymsg -q seat seat0 cursor set "$1" "$2"
        swaymsg -q seat seat0 cursor press "button$3"
        swaymsg -q seat seat0 cursor release "button$3"
    else
        point_at "$1" "$2"
        xdotool click "$3"
    fi
}
# Whether clicks reach the panel: a headless sway has a pointer only where an input device (here
# the virtual pointer) gives its seat one.
can_click() {
    [ "$desktop" != sway ] || swaymsg -t get_seats | holds '"capabilities": [1-9]'
}
move_away() {
    if [ "$desktop" = sway ]; then swaymsg -q seat seat0 cursor set 640 500; else xdotool mousemove 640 500; fi
}

# The host opened the item's menu: it asks the program for the menu's entries over the bus.
menu_events() { grep -c -E 'member=(AboutToShow|GetLayout)' "$work/dbusmenu.log" || true; }
menu_asked_since() { [ "$(menu_events)" -gt "$1" ]; }
close_menus() { if [ "$desktop" = sway ]; then click_at 640 500 1; else xdotool key Escape; fi; }

# The host's calls for a menu's entries in the bus log after its first `skip` lines, one a line:
# "destination member id depth" (no depth for AboutToShow).
menu_calls() {
    tail -n +"$((${1:-0} + 1))" "$work/dbusmenu.log" | awk '
        function flush() { if (member != "") print dest, member, args[1], args[2]; member = ""; n = 0; delete args }
        /^[^ ]/ { flush() }
        /^method call .*member=(GetLayout|AboutToShow)$/ {
            member = $NF; sub(/.*=/, "", member)
            dest = $0; sub(/.*destination=/, "", dest); sub(/ .*/, "", dest)
        }
        member != "" && $1 == "int32" && n < 2 { args[++n] = $2 }
        END { flush() }'
}
# The id the program gives the layout submenu (the first entry) of the menu at bus name `$1`.
layout_submenu_id() {
    dbus-send --session --print-reply --reply-timeout=5000 --dest="$1" /MenuBar com.canonical.dbusmenu.GetLayout \
        int32:0 int32:1 array:string:label 2>/dev/null | awk '$1 == "int32" && ++n == 2 {print $2; exit}'
}
# The host has the entries of submenu `id` of the menu at bus name `dest`: it asked for them after
# line `skip` of the bus log (Plasma asks as the submenu is shown), or it fetched the whole menu, at
# every depth, before.
submenu_entries_asked() {
    local dest=$1 id=$2 skip=$3
    menu_calls "$skip" | holds -E "^$dest (GetLayout|AboutToShow) $id( |\$)" ||
        menu_calls | holds -E "^$dest GetLayout 0 -1\$"
}
# In a host's open status menu, the layout at `index` (0-based) in the layout submenu, by keys,
# the submenu's entries waited for before moving in it. Plasma opens a submenu empty and fills it
# when its entries come, so no entry in it is selected yet: one Down more selects the first.
press_host_layout_keys() {
    local key i downs=$1 dest id skip
    [ "$desktop" != kde ] || downs=$((downs + 1))
    # The menu shown: the last one whose root the host asked about.
    dest=$(menu_calls | awk '$3 == 0 {d = $1} END {print d}')
    id=$(layout_submenu_id "$dest")
    skip=$(wc -l <"$work/dbusmenu.log")
    for key in Down Right; do
        xdotool key "$key"
        settle
    done
    wait_for 20 submenu_entries_asked "$dest" "$id" "$skip" ||
        note "$dest: the host did not ask for the entries of the layout submenu (id '$id')"
    settle
    for ((i = 0; i < downs; i++)); do
        xdotool key Down
        settle
    done
    xdotool key Return
}

# sway: the box "left top width height" of what turned near-white under the bar since the shot
# `before`, in columns `from` to `to` of the shot `png`: a menu of waybar's, light where the
# desktop is dark, and where the program's windows show no more than they did; empty without any.
light_box() {
    local png=$1 before=$2 from=${3:-0} to=${4:-$width} crop geometry
    [ "$to" -gt "$from" ] || return 0
    crop="$((to - from))x$((height - 26))+$from+26"
    geometry=$(convert \( "$png" -crop "$crop" +repage -colorspace gray -threshold 97% \) \
        \( "$png" "$before" -compose difference -composite -crop "$crop" +repage -colorspace gray -threshold 4% \) \
        -compose multiply -composite -format %@ info: 2>/dev/null)
    # (ImageMagick's box of what differs from the corner, empty or the whole crop when nothing
    # does; a menu is larger than a stray pixel)
    [[ $geometry =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
    [ "${BASH_REMATCH[1]}" -lt "$((to - from))" ] && [ "${BASH_REMATCH[1]}" -ge 20 ] &&
        [ "${BASH_REMATCH[2]}" -ge 20 ] || return 0
    echo "$((BASH_REMATCH[3] + from)) $((BASH_REMATCH[4] + 26)) ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}
menu_drawn() {
    screenshot "$work/menu.png"
    [ -n "$(light_box "$work/menu.png" "$@")" ]
}
# sway: a right click on the item at (x, y) opens waybar's menu of it; the pointer opens its layout
# submenu (the first entry) and chooses the single-icon layout, the middle one of the three there.
choose_layout_by_pointer() {
    local x=$1 y=$2 mark mx my mw mh sx sy sw sh attempt
    mark=$(menu_events)
    screenshot "$work/no-menu.png"
    click_at "$x" "$y" 3
    wait_for 10 menu_asked_since "$mark" || { fault "a right click opened no status menu"; return 1; }
    wait_for 10 menu_drawn "$work/no-menu.png" || { fault "waybar drew no menu after the right click"; return 1; }
    screenshot "$out/$name-menu.png"
    read -r mx my mw mh <<<"$(light_box "$out/$name-menu.png" "$work/no-menu.png")"
    swaymsg -q seat seat0 cursor set "$((mx + mw / 2))" "$((my + 6))"
    # The submenu beside the menu, on whichever side has room.
    if ! wait_for 10 menu_drawn "$out/$name-menu.png" 0 "$mx" &&
        ! wait_for 1 menu_drawn "$out/$name-menu.png" "$((mx + mw))"; then
        fault "the layout submenu did not open"
        return 1
    fi
    screenshot "$out/$name-submenu.png"
    read -r sx sy sw sh <<<"$(light_box "$out/$name-submenu.png" "$out/$name-menu.png" 0 "$mx")"
    [ -n "$sx" ] || read -r sx sy sw sh <<<"$(light_box "$out/$name-submenu.png" "$out/$name-menu.png" "$((mx + mw))")"
    # GTK takes a release as a choice only once the submenu has been up for a moment, which it
    # reckons in the events' time: the entry is hovered first and clicked, once more if need be.
    swaymsg -q seat seat0 cursor set "$((sx + sw / 2))" "$((sy + sh / 2))"
    for attempt in 1 2 3; do
        click_at "$((sx + sw / 2))" "$((sy + sh / 2))" 1
        wait_for 3 layout_is singleIcon && return 0
        note "the entry at $((sx + sw / 2)),$((sy + sh / 2)) was not taken on click $attempt"
    done
    fault "the single-icon layout chosen in waybar's menu was not taken"
    return 1
}

# Right click on the item at (x, y), then the layout at `index` in the layout submenu, by keys.
choose_layout_at() {
    local x=$1 y=$2 index=$3 layout=$4 attempt mark
    for attempt in 1 2; do
        mark=$(menu_events)
        click_at "$x" "$y" 3
        # The program's own menu from the strip, else the host's, which asks the program for it.
        if [ "$desktop" = gnome ]; then
            wait_for 10 menu_open || { note "no status menu on attempt $attempt"; continue; }
        else
            wait_for 10 menu_asked_since "$mark" || { note "the host asked for no menu on attempt $attempt"; continue; }
        fi
        settle 2
        screenshot "$out/$name-menu.png"
        if [ "$desktop" = gnome ]; then
            press_layout_keys "$index"
        else
            press_host_layout_keys "$index"
        fi
        wait_for 10 layout_is "$layout" && return 0
        note "the layout was not chosen on attempt $attempt"
        close_menus
        settle 2
    done
    fault "right click: no layout could be chosen in the status menu"
    return 1
}

dashboard() { windows | awk -v w="$((372 * pixel_scale))" '$6 == "yes" && $4 == w {print $2, $3, $4, $5}' | head -n1; }

# A left click on the item at (x, y) opens the dashboard next to it, fully on screen, not over
# the panel the item is in (from `panel_top` to `panel_bottom`); a second click on the item
# closes it. Sets
# clicked_item to the item the program says was clicked, for icons the host draws.
menu_or_panel() { menu_asked_since "$1" || panel_open; }
check_left_click() {
    local x=$1 y=$2 panel_top=$3 panel_bottom=$4 px py pw ph mark expected
    clicked_item=""
    mark=$(grep -a -c 'mireval.statusarea' "$log" || true)
    local host_icon=""
    [ "$desktop" = gnome-appindicator ] && [ "${5:-}" = tray ] && host_icon=1
    if [ -n "$host_icon" ]; then
        # The extension opens the exported menu on a single left click whenever it has entries
        # and sends Activate only on a double click, whatever the item says (ItemIsMenu is not
        # read): what is true there is checked, the menu on a left click and the dashboard on a
        # double click.
        # Until it has read the icon's menu, the extension has none to show, and a single click
        # may reach the program (a loaded machine): the dashboard it opens is what a user wants.
        local menus
        menus=$(menu_events)
        click_at "$x" "$y" 1
        if wait_for 10 menu_or_panel "$menus" && panel_open; then
            note "a left click at $x,$y opened the dashboard: the extension had no menu for the icon yet"
        else
            menu_asked_since "$menus" || fault "a left click at $x,$y opened no menu"
            # (the shell shows it a moment after asking for its entries)
            settle
            close_menus
            settle
            point_at "$x" "$y"
            xdotool click --repeat 2 --delay 60 1
        fi
    else
        click_at "$x" "$y" 1
    fi
    if ! wait_for 20 panel_open; then
        fault "left click at $x,$y opened no dashboard"
        close_menus
        return
    fi
    read -r px py pw ph <<<"$(dashboard)"
    clicked_item=$(grep -a 'mireval.statusarea' "$log" | tail -n +"$((mark + 1))" | grep clicked | tail -n1 | awk '{print $NF}' || true)
    if [ "$desktop" = sway ]; then
        # waybar tells where in its icon the click fell, not where on the screen, and no X client
        # sees where waybar is: the dashboard's place is noted, not checked (the README says so).
        :
    else
        # Centred on the item, or as near as the screen's margins let it (in points, times the scale).
        local s=$pixel_scale
        expected=$(LC_ALL=C awk -v cx="$x" -v w="$width" -v s="$s" 'BEGIN { e = cx - 186 * s; if (e < 8 * s) e = 8 * s; if (e > w - 380 * s) e = w - 380 * s; print e }')
        [ $((px - expected)) -ge $((-4 * s)) ] && [ $((px - expected)) -le $((4 * s)) ] ||
            fault "the dashboard for the item at x $x is at x $px, not $expected"
        [ "$px" -ge 0 ] && [ $((px + pw)) -le "$width" ] && [ "$py" -ge 0 ] && [ $((py + ph)) -le "$height" ] ||
            fault "the dashboard ($pw x $ph at $px,$py) is not fully on the screen"
        if [ "$panel_top" -lt $((height / 2)) ]; then
            [ "$py" -ge "$panel_bottom" ] && [ "$py" -le $((panel_bottom + 12 * s)) ] ||
                fault "the dashboard's top is at $py, not just under the panel ending at $panel_bottom"
        else
            # Over a bottom panel: its bottom just above the panel's top.
            [ $((py + ph)) -le "$panel_top" ] && [ $((py + ph)) -ge $((panel_top - 12 * s)) ] ||
                fault "the dashboard's bottom is at $((py + ph)), not just over the panel starting at $panel_top"
        fi
    fi
    note "the dashboard for the item at $x,$y: ${pw}x$ph at $px,$py"
    screenshot "$out/$name-dashboard-$x.png"
    [ -z "$host_icon" ] || menus=$(menu_events)
    click_at "$x" "$y" 1
    if [ -n "$host_icon" ]; then
        # The click closes the dashboard and then the extension opens the menu.
        if wait_for 5 panel_closed; then
            wait_for 10 menu_asked_since "$menus" || fault "a second left click at $x,$y opened no menu"
            settle
            close_menus
            settle
            return
        fi
    fi
    if ! wait_for 5 panel_closed; then
        fault "a second click on the item at $x,$y left the dashboard open"
        xdotool key Escape
        wait_for 10 panel_closed || fail "Escape left the dashboard open"
    fi
}

# A maximised window keeps clear of the strip ending at `bottom`.
check_maximised_clear() {
    local bottom=$1 id wy
    xmessage -name mireval-e2e-window "a window" >/dev/null 2>&1 &
    local window_pid=$!
    pids+=("$window_pid")
    wait_for 20 find_windows --onlyvisible --classname '^mireval-e2e-window$' || fail "no window to maximise"
    id=$(find_windows --onlyvisible --classname '^mireval-e2e-window$' | head -n1)
    wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
    wait_for 10 sh -c "xwininfo -id $id | awk '/Height:/ {exit !(\$NF > 300)}'" || fail "the window was not maximised"
    settle
    wy=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ {print $NF}')
    [ "$wy" -ge "$bottom" ] || fault "a maximised window's top at $wy is over the strip ending at $bottom"
    note "a maximised window starts at y $wy, under the strip ending at $bottom"
    stop "$window_pid"
}

# The ink of each item in the strip of the screenshot `$1` (the runs of columns that differ
# from the strip's background), against the strip.
check_strip_items_ink() {
    local sid sx sy sw sh _n x y w h
    read -r sid sx sy sw sh <<<"$(strip)"
    [ -n "$sid" ] || return 0
    while read -r _n x y w h; do
        (check_ink "$1" "$x" "$y" "$w" "$h" "$name strip item at $x") || fault "the strip's item at $x cannot be read"
    done < <(ink_runs "$1" "$sx" "$sy" "$sw" "$sh")
}

# A left click on each tray icon opens the dashboard next to it and a second one closes it; the
# program names the items clicked in list order `$1`.
check_tray_clicks() {
    local names="" hang _n x y w h
    while read -r _n x y w h; do
        hang=$((y + h))
        # GNOME's bar is no window: the dashboard hangs right under it (the top of the work area
        # before the program's strip took its band), over the strip if need be.
        [ "$desktop" != gnome-appindicator ] || hang=$base_top
        check_left_click "$((x + w / 2))" "$((y + h / 2))" "$y" "$hang" tray
        names+="$clicked_item "
    done < <(icons)
    [ "$names" = "$1" ] || fault "the items stand as '$names', not '$1'"
    note "items left to right: $names"
}

# What a copy at half the resolution loses of the picture `$1` (RMSE, 0 to 1): drawn for twice
# the pixels it keeps detail a copy at half of them cannot; scaled up from half of them, little.
half_resolution_loss() {
    convert "$1" -colorspace gray -resize 50% -resize "$(identify -format %wx%h! "$1")" "$work/half.png"
    # (compare's status tells only whether the pictures differ)
    { compare -metric RMSE "$1" "$work/half.png" null: 2>&1 || true; } | sed 's/.*(\(.*\)).*/\1/'
}
# At 200 %: each tray icon sharp (at half the resolution it loses at least one and a half times
# what the same icon scaled up from half of it loses) and readable; in list order; a left click
# opens the dashboard beside it and a second one closes it; a right click opens the status menu.
check_scaled_tray() {
    local _n x y w h own up mark
    while read -r _n x y w h; do
        convert "$out/$name-modular.png" -crop "$((w + 4))x${h}+$((x - 2))+${y}" +repage -colorspace gray "$work/icon.png"
        convert "$work/icon.png" -resize 50% -resize "$((w + 4))x${h}!" "$work/icon-up.png"
        own=$(half_resolution_loss "$work/icon.png")
        up=$(half_resolution_loss "$work/icon-up.png")
        note "$name item at $x: lost at half the resolution $own; scaled up from it $up"
        LC_ALL=C awk -v a="$own" -v b="$up" 'BEGIN { exit !(a >= 1.5 * b) }' ||
            fault "the item at $x looks scaled up ($own lost at half the resolution, $up for a scaled-up copy)"
    done < <(icons)
    check_tray_clicks "Mireval.Mod.cpu Mireval.Mod.memory Mireval.Mod.thermal "
    read -r _n x y w h < <(icons | head -n1)
    mark=$(menu_events)
    click_at "$((x + w / 2))" "$((y + h / 2))" 3
    wait_for 10 menu_asked_since "$mark" || fault "a right click at 200 % opened no status menu"
    settle
    screenshot "$out/$name-menu.png"
    close_menus
}

# --- the desktops ----------------------------------------------------------------------------

# overview_active <true|false>: GNOME Shell says its overview is (not) shown.
overview_active() {
    dbus-send --session --print-reply --reply-timeout=2000 --dest=org.gnome.Shell /org/gnome/Shell \
        org.freedesktop.DBus.Properties.Get string:org.gnome.Shell string:OverviewActive | holds "boolean $1"
}
leave_overview() {
    overview_active false && return 0
    xdotool key Escape
    wait_for 3 overview_active false
}

start_gnome() {
    gsettings set org.gnome.mutter dynamic-workspaces false
    gsettings set org.gnome.desktop.wm.preferences num-workspaces 2
    # The desktop's light or dark (the portal stand-in tells the program the same).
    gsettings set org.gnome.desktop.interface color-scheme "$([ "$appearance" = dark ] && echo prefer-dark || echo default)"
    if [ "$desktop" = gnome-appindicator ]; then
        gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
    fi
    gnome-shell --x11 --replace >>"$out/shell.log" 2>&1 &
    panel_pid=$!
    pids+=("$panel_pid")
    wait_for 90 sh -c 'xprop -root _NET_WORKAREA | grep -q "= 0, 32,"' || fail "GNOME Shell did not start: $(tail -n 5 "$out/shell.log")"
    if [ "$desktop" = gnome-appindicator ]; then
        wait_for 60 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q "boolean true"' ||
            fail "the AppIndicator extension offers no watcher"
    fi
    # It starts in the overview, which takes the keyboard: Escape leaves it once it is shown.
    wait_for 30 overview_active true || note "GNOME Shell did not say its overview is shown"
    wait_for 30 leave_overview || fail "GNOME Shell stayed in its overview"
    settle
}

start_kde() {
    if [ -z "${wm_started:-}" ]; then
        wm_started=1
        mkdir -p "$XDG_CONFIG_HOME"
        printf '[Desktops]\nNumber=2\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
        [ "$appearance" = dark ] && lookandfeeltool -a org.kde.breezedark.desktop >>"$out/shell.log" 2>&1
        kwin_x11 --replace >>"$out/kwin.log" 2>&1 &
        pids+=($!)
        wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "KWin did not start"
        # The watcher is a module of kded5, loaded in a full session when the session manager
        # asks for it.
        kded5 >>"$out/kded.log" 2>&1 &
        pids+=($!)
        wait_for 120 sh -c 'dbus-send --session --print-reply --dest=org.kde.kded5 /kded org.kde.kded5.loadModule \
            string:statusnotifierwatcher | grep -q "boolean true"' || fail "kded5 offers no watcher"
    fi
    plasmashell --no-respawn >>"$out/shell.log" 2>&1 &
    panel_pid=$!
    pids+=("$panel_pid")
    wait_for 90 has_panel_dock '^plasmashell$' || fail "Plasma showed no panel: $(tail -n 5 "$out/shell.log")"
    wait_for 120 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -q StatusNotifierHost' || fail "Plasma's tray did not start"
    # Its tray left of the clock and the tray's own icons, on the bottom panel.
    settle
    local _x y _w h
    read -r _x y _w h <<<"$(panel_dock '^plasmashell$')"
    kde_tray_band="560 $y 544 $h"
    # At 200 % its items keep their size in points but not their spacing: the tray starts at the
    # same place in points and reaches further towards the clock.
    [ "$pixel_scale" = 1 ] || kde_tray_band="1120 $y 1260 $h"
}

start_mate() {
    if [ -z "${wm_started:-}" ]; then
        wm_started=1
        marco --replace >>"$out/marco.log" 2>&1 &
        pids+=($!)
        wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "marco did not start"
        # The GTK theme, light or dark, as MATE's settings daemon publishes it: the panel is drawn
        # in it, and the program reads its name.
        local theme=Adwaita
        [ "$appearance" = light ] || theme=Adwaita-dark
        printf 'Net/ThemeName "%s"\n' "$theme" >"$work/xsettingsd.conf"
        xsettingsd -c "$work/xsettingsd.conf" >>"$out/xsettingsd-$appearance.log" 2>&1 &
        pids+=($!)
        wait_for 30 grep -q "Took ownership of selection" "$out/xsettingsd-$appearance.log" || fail "xsettingsd did not start"
    fi
    mate-panel >>"$out/shell.log" 2>&1 &
    panel_pid=$!
    pids+=("$panel_pid")
    wait_for 60 has_panel_dock '^mate-panel$' || fail "mate-panel showed no panel: $(tail -n 5 "$out/shell.log")"
    wait_for 120 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -q StatusNotifierHost' || fail "mate-panel's notification area did not start"
    settle
}

start_sway() {
    mkdir -p "$XDG_CONFIG_HOME/sway" "$XDG_CONFIG_HOME/waybar"
    printf 'output HEADLESS-1 resolution %sx%s\nxwayland enable\n' "$width" "$height" >"$XDG_CONFIG_HOME/sway/config"
    cat >"$XDG_CONFIG_HOME/waybar/config" <<JSON
{"layer": "top", "position": "top", "height": 26, "modules-left": ["sway/workspaces"],
 "modules-right": ["tray"], "tray": {"icon-size": 16, "spacing": 8}}
JSON
    chown "$bus_user" "$work"
    chown -R "$bus_user" "$HOME"
    start_bus session
    export DBUS_SESSION_BUS_ADDRESS=$bus_address DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
    export XDG_SESSION_TYPE=wayland
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${run_as[@]}" sway >>"$out/sway.log" 2>&1 &
    pids+=($!)
    wait_for 60 sh -c 'ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock' || fail "sway did not start: $(tail -n 5 "$out/sway.log")"
    local socket
    for socket in "$XDG_RUNTIME_DIR"/sway-ipc.*.sock; do export SWAYSOCK=$socket; done
    for socket in "$XDG_RUNTIME_DIR"/wayland-[0-9]; do export WAYLAND_DISPLAY=${socket##*/}; done
    # Its X display, the only socket in this run's own folder of X sockets.
    wait_for 30 sh -c 'ls /tmp/.X11-unix/X*' || fail "sway offers no X display"
    for socket in /tmp/.X11-unix/X*; do export DISPLAY=":${socket##*/X}"; done
    # Its X server lets in only the desktop's user; the test looks on as well.
    wait_for 30 "${run_as[@]}" xhost +si:localuser:root || fail "XWayland did not start"
    # A headless seat has no pointer of its own: a virtual one, kept for the whole session, which
    # the clicks (swaymsg seat seat0 cursor ...) move.
    local ready
    coproc pointer { exec python3 "$(dirname "$0")/virtual-pointer.py" 2>>"$out/pointer.log"; }
    pids+=("$pointer_PID")
    read -r -t 20 ready <&"${pointer[0]}" && [ "$ready" = ready ] && wait_for 20 can_click ||
        fail "the virtual pointer gave the seat no pointer: $(tail -n 3 "$out/pointer.log")"
    note "sway on $WAYLAND_DISPLAY, XWayland on $DISPLAY"
}
start_waybar() {
    "${run_as[@]}" waybar >>"$out/shell.log" 2>&1 &
    panel_pid=$!
    pids+=("$panel_pid")
    wait_for 120 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -q StatusNotifierHost' || fail "waybar's tray did not start"
    settle
}

start_panel() {
    case $desktop in
    sway) start_waybar ;;
    mate) start_mate ;;
    gnome | gnome-appindicator) start_gnome ;;
    kde) start_kde ;;
    esac
}
stop_panel() { stop "$panel_pid"; }

end_session() {
    # What the host asked of the items' menus, for a menu check that failed.
    cp "$work/dbusmenu.log" "$out/dbusmenu-$name.log" 2>/dev/null || true
    stop "$app"
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    pids=()
    unset wm_started
}

# --- one run ---------------------------------------------------------------------------------

# run <light|dark> <all|ink|scaled>: every check; the ink of the items only; or, at 200 %, the
# items' ink and sharpness, their order, the clicks on them and their menu.
run() {
    appearance=$1
    local mode=$2 scheme
    case $appearance in
    light) scheme=2 ;;
    dark) scheme=1 ;;
    esac
    name="$desktop-$appearance"
    log="$out/mireval-$appearance.log"
    if [ "$mode" = scaled ]; then
        # A Plasma session at 200 %: twice the pixels on a screen of the same size in points, the
        # scale for Qt's programs (Plasma's own shell included) and the fonts' resolution.
        pixel_scale=2 width=2560 height=1600 name+="-200" log="$out/mireval-$appearance-200.log"
        export QT_SCREEN_SCALE_FACTORS=2 PLASMA_USE_QT_SCALING=1
    else
        pixel_scale=1 width=1280 height=800
        unset QT_SCREEN_SCALE_FACTORS PLASMA_USE_QT_SCALING
    fi
    note "--- $appearance ($mode)"
    use_home "$appearance-$mode"
    export GSETTINGS_BACKEND=keyfile LIBGL_ALWAYS_SOFTWARE=1 XDG_CURRENT_DESKTOP=$desktop
    if [ "$desktop" = sway ]; then
        start_sway
    else
        start_session "$width" "$height" "${services[@]}"
        start_bus system
        export DBUS_SYSTEM_BUS_ADDRESS=$bus_address XDG_SESSION_TYPE=x11
        [ "$pixel_scale" = 1 ] || echo "Xft.dpi: $((96 * pixel_scale))" | xrdb -merge
    fi
    dbus-monitor --session "interface='com.canonical.dbusmenu'" >"$work/dbusmenu.log" 2>&1 &
    pids+=($!)
    start_portal "$scheme"
    start_panel
    local base_top=0
    [ "$desktop" = sway ] || base_top=$(xprop -root _NET_WORKAREA | awk -F'[=,]' '{print $3 + 0}')
    uses_tray && remember_band
    write_settings modular ring '["cpu","memory","thermal","network"]'
    # (the program runs as the desktop's user there, who saves its settings over this file)
    [ "$desktop" != sway ] || chown "$bus_user" "$(settings_file)"
    start_program "$appearance${name#"$desktop-$appearance"}"
    # A watcher of the program's windows from launch on: where the strip stood and how wide.
    watch_strip >"$work/strip-seen" 2>/dev/null &
    local strip_watcher=$!
    pids+=("$strip_watcher")

    # Every item shown: three rings in the tray and the rates, too wide for it, in the strip; all
    # four in the strip without a tray; all four in the tray where the window manager keeps no
    # dock windows.
    local in_tray=3 expected="Mireval.Mod.cpu Mireval.Mod.memory Mireval.Mod.thermal "
    if [ "$desktop" = sway ]; then
        in_tray=4 expected+="Mireval.Mod.network "
    fi
    if uses_tray; then
        wait_for 30 tray_holds "$in_tray" ||
            fault "$(registered_items) items, not $in_tray, are in the tray; the strip: $(strip)"
        wait_for 30 icon_count_is "$(registered_items)" ||
            fault "the panel shows $(icons | wc -l) of $(registered_items) items readably: $(icons | tr '\n' ';')"
    fi
    [ "$desktop" = sway ] || wait_for 30 has_strip || fail "no strip for the rates"
    # The watcher's own look at the strip may still be under way (it lists every window): let it
    # have seen the strip this script saw before it is stopped.
    [ "$desktop" = sway ] || wait_for 30 test -s "$work/strip-seen" || fault "the strip watcher saw no strip"
    stop "$strip_watcher"
    check_start_flash
    move_away
    settle
    local _n x y w h
    # The items are found on a later look than the shot: on a loaded machine the host may still
    # move them between the two. Shot again until both agree, or for 30 s; the checks below judge
    # the last shot either way.
    shot_reads_items() {
        local _n x y w h
        shoot_zoomed "$name-modular"
        while read -r _n x y w h; do
            (check_ink "$out/$name-modular.png" "$((x - 2))" "$y" "$((w + 4))" "$h" "$name item at $x") || return 1
        done < <(icons)
    }
    if uses_tray; then
        wait_for 30 shot_reads_items || true
    else
        shoot_zoomed "$name-modular"
    fi
    if uses_tray; then
        while read -r _n x y w h; do
            (check_ink "$out/$name-modular.png" "$((x - 2))" "$y" "$((w + 4))" "$h" "$name item at $x") ||
                fault "the item at $x cannot be read on its panel"
        done < <(icons)
    fi
    check_strip_items_ink "$out/$name-modular.png"

    # The second appearance only for the ink.
    if [ "$mode" = ink ]; then
        end_session
        return
    fi
    if [ "$mode" = scaled ]; then
        check_scaled_tray
        end_session
        return
    fi

    # The strip: under every panel, its band taken out of the work area, on every workspace.
    local sid sx sy sw sh
    read -r sid sx sy sw sh <<<"$(strip)"
    if [ "$desktop" = sway ]; then
        [ -z "$sid" ] || fault "a strip at $sx,$sy (${sw}x$sh) on a window manager that keeps no dock windows"
    else
        (check_ink "$out/$name-modular.png" "$sx" "$sy" "$sw" "$sh" "$name strip") || fault "the strip cannot be read"
        [ "$sy" -ge "$base_top" ] || fault "the strip at y $sy lies under the panel ending at $base_top"
        wait_for 10 sh -c "xprop -root _NET_WORKAREA | awk -F'[=,]' '{exit !(\$3 + 0 == $((sy + sh)))}'" ||
            fault "the work area starts at $(xprop -root _NET_WORKAREA | awk -F'[=,]' '{print $3}'), not under the strip ($((sy + sh)))"
        check_maximised_clear "$((sy + sh))"
        [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{print $NF}')" -gt 1 ] || fail "the desktop has one workspace only"
        xdotool set_desktop 1
        wait_for 10 sh -c '[ "$(xprop -root _NET_CURRENT_DESKTOP | awk "{print \$NF}")" = 1 ]' || fail "no second workspace"
        wait_for 5 has_strip || fault "the strip is not on the second workspace"
        screenshot "$out/$name-workspace-2.png"
        xdotool set_desktop 0
    fi

    # In list order, and a left click opens the dashboard next to the item; a second one closes it.
    local names=""
    if ! can_click; then
        note "no pointer on this seat: the clicks on the panel are not checked"
    elif uses_tray; then
        check_tray_clicks "$expected"
    fi
    [ -z "$sid" ] || check_left_click "$((sx + 14))" "$((sy + sh / 2))" "$sy" "$((sy + sh))"
    if [ "$desktop" = sway ] && can_click; then
        # A click elsewhere closes the dashboard, where no X client sees it.
        read -r _n x y w h < <(icons | head -n1)
        click_at "$((x + w / 2))" "$((y + h / 2))" 1
        if wait_for 20 panel_open; then
            click_at 640 500 1
            # No X client sees it: noted, not checked (the README says so).
            wait_for 5 panel_closed || note "a click on the desktop left the dashboard open"
        fi
        xdotool key Escape
    fi

    # A right click opens the status menu; the single-icon layout chosen there takes effect.
    local rings=$in_tray
    if ! can_click; then
        :
    elif [ "$desktop" = sway ]; then
        read -r _n x y w h < <(icons | head -n1)
        if choose_layout_by_pointer "$((x + w / 2))" "$((y + h / 2))"; then
            rings=1
            wait_for 20 tray_holds 1 || fault "the single-icon layout did not take effect"
        fi
    elif uses_tray; then
        read -r _n x y w h < <(icons | head -n1)
        if choose_layout_at "$((x + w / 2))" "$((y + h / 2))" 1 singleIcon; then
            rings=1
            wait_for 20 tray_holds 1 || fault "the single-icon layout did not take effect"
            wait_for 20 no_strip || fault "the strip stayed with the single-icon layout: $(strip)"
        fi
    elif choose_layout_at "$((sx + 14))" "$((sy + sh / 2))" 1 singleIcon; then
        wait_for 20 sh -c "[ \"\$(xwininfo -id $sid | awk '/Width:/ {print \$NF}')\" -lt $sw ]" ||
            fault "the single-icon layout did not take effect on the strip"
    fi
    move_away
    settle
    shoot_zoomed "$name-singleIcon"

    # The panel killed: the items in the strip; started again: back in the tray.
    stop_panel
    if uses_tray; then
        wait_for 15 tray_holds 0 || fault "the items outlived the panel"
        wait_for 90 has_strip || fault "the items did not go to the strip while the panel was away"
        screenshot "$out/$name-panel-gone.png"
    fi
    start_panel
    if uses_tray; then
        wait_for 120 tray_holds "$rings" || fault "the items did not return to the tray"
        [ "$rings" = 3 ] || wait_for 20 no_strip || fault "the strip stayed after the panel came back: $(strip)"
    else
        wait_for 30 sh -c "xprop -root _NET_WORKAREA | awk -F'[=,]' '{exit !(\$3 + 0 >= $((base_top + 24)))}'" || true
        read -r sid sx sy sw sh <<<"$(strip)"
        [ -n "$sid" ] && [ "$sy" -ge "$base_top" ] || fault "after GNOME Shell came back the strip is at '$sy', under its bar"
    fi
    move_away
    settle
    shoot_zoomed "$name-panel-back"
    kill -0 "$app" || fail "mireval ended while the panel came and went"
    end_session
}

case $desktop in
# The second appearance only for the ink: the panel's colour, not the desktop's preference,
# decides it. KDE once more at 200 %.
kde) run light all && run dark ink && run dark scaled ;;
mate) run light all && run dark ink ;;
sway) run dark all ;;
*) run dark all && run light ink ;;
esac
note "screenshots in $out"
[ ${#faults[@]} -eq 0 ] || fail "${#faults[@]} faults: $(printf '%s; ' "${faults[@]}")"
