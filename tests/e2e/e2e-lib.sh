# Shared by the end-to-end scripts: a virtual X server under openbox with a private session bus,
# the program's windows, tray hosts, settings and screenshots. Source it after setting `tag`
# (the name in messages) and `out` (the artefact folder).

fail() {
    echo "e2e[$tag]: FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -d "$out" ]; then
        import -window root "$out/failure.png" 2>/dev/null || true
        echo "e2e[$tag]: windows of the program: $(windows 2>/dev/null | tr '\n' ';')" >&2
        echo "e2e[$tag]: tray icons: $(tray_icons 2>/dev/null | tr '\n' ';')" >&2
    fi
    exit 1
}
note() { echo "e2e[$tag]: $*"; }

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
    done
}

work=$(mktemp -d)
pids=()
started=0
bus_count=0
# The command the desktop's programs run under (another user's, where the desktop needs one).
run_as=()
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=e2e-wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e-wait.sh"

# shellcheck source=e2e-bus.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e-bus.sh"

# start_session <width> <height> [service...]: X server (it picks a free display itself) and a
# session bus offering those services.
start_session() {
    screen_width=$1
    screen_height=$2
    shift 2
    local n=x$((++started))
    # -noreset: the server does not start afresh each time its last client leaves, so a client
    # that connects at that moment is not turned away.
    Xvfb -displayfd 3 -noreset -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
        3>"$work/display-$n" 2>"$work/xvfb-$n.log" &
    local xvfb=$!
    pids+=("$xvfb")
    wait_for 60 test -s "$work/display-$n" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display-$n")"
    # The display answers before anything is started on it; if not, say what became of the server.
    wait_for 30 xprop -root _NET_SUPPORTED || {
        local server="Xvfb is running"
        kill -0 "$xvfb" 2>/dev/null || server="Xvfb has ended"
        fail "$DISPLAY does not answer ($server; sockets: $(ls /tmp/.X11-unix 2>&1 | tr '\n' ' ')): $(tail -n 3 "$work/xvfb-$n.log")"
    }
    start_bus session "$@"
    export DBUS_SESSION_BUS_ADDRESS=$bus_address
    # No system bus: logind and the power-profile daemon are absent, as on many test machines.
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE GTK_THEME
}

# start_desktop <width> <height>: X server, session bus, openbox.
start_desktop() {
    start_session "$1" "$2"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 60 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start: $(tail -n 5 "$work"/openbox*.log 2>/dev/null)"
    note "display $DISPLAY ${1}x${2}"
}

# use_home <name>: a fresh home and configuration for the next run of the program.
use_home() {
    local home="$work/home-$1"
    mkdir -p "$home/run" "$home/.config/mireval"
    chmod 700 "$home/run"
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
        XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/run
}
settings_file() { echo "$XDG_CONFIG_HOME/mireval/kestrova.settings.v2"; }
layout_is() { grep -q "\"layoutMode\":\"$1\"" "$(settings_file)"; }

# write_settings <layout> <modular style> <modular items as JSON list>
write_settings() {
    cat >"$(settings_file)" <<JSON
{"alertRules":{"alertOnMemoryWarning":false,"cooldownMinutes":5,"cpuAlertEnabled":true,"cpuDurationSeconds":30,"cpuThresholdPercent":90,"diskAlertEnabled":true,"diskLowGBThreshold":15,"fanAlertEnabled":false,"fanDurationSeconds":20,"fanThresholdPercent":85,"memoryPressureAlertEnabled":true,"muteWhenLowPowerOrPresentation":true,"tempAlertEnabled":true,"tempDurationSeconds":15,"tempThresholdCelsius":90},"appearance":"system","autoThrottleOnBattery":true,"colorStrategy":"monochrome","compactDashboard":true,"compactShowFan":true,"compactShowNetwork":true,"compactShowTemp":true,"enabledModularItems":$3,"expandedCards":["memory"],"historySamples":60,"hudClickThrough":false,"hudOpacity":0.92,"layoutMode":"$1","menuBarBackgroundOpacity":0,"modularStyle":"$2","networkSpeedInBits":false,"refreshInterval":2,"showBatteryCard":true,"showDiskCard":true,"showDockIcon":false,"showGPUCard":true,"showNetworkCard":true,"singleIconBadgeMode":"auto","singleIconItems":["cpu"],"temperatureUnit":"C","visualStyle":"cleanPills"}
JSON
}

# start_portal <1 dark | 2 light>: the desktop's colour-scheme preference.
start_portal() {
    "${run_as[@]}" "$portal" "$1" 2>"$work/portal.log" &
    portal_pid=$!
    pids+=("$portal_pid")
    wait_for 20 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop | grep -q "boolean true"' ||
        fail "the portal stand-in did not start"
}

start_program() {
    program_log="$out/mireval-$1.log"
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "${run_as[@]}" "$mireval" >>"$out/mireval-$1.log" 2>&1 &
    app=$!
    pids+=("$app")
}

# Mapped windows of the program: "id x y width height override-redirect types" per line.
windows() {
    local id geometry
    for id in $(find_windows --onlyvisible --class '^mireval$'); do
        geometry=$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /Width:/ {w=$NF} /Height:/ {h=$NF} /Override Redirect/ {o=$NF} END {print x, y, w, h, o}')
        echo "$id $geometry $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | sed 's/.*= //; s/ //g')"
    done
}
# The strip: "id x y width height".
strip() { windows | awk '$7 ~ /_NET_WM_WINDOW_TYPE_DOCK/ {print $1, $2, $3, $4, $5}' | head -n1; }
has_strip() { [ -n "$(strip)" ]; }
no_strip() { [ -z "$(strip)" ]; }
# The program's tray icons, embedded in a host, left to right: "name x y width height"; the icon
# windows are named "Mireval NN <item>", NN its place in the list.
tray_icons() {
    xwininfo -root -tree 2>/dev/null | awk '/"Mireval [0-9][0-9] / && /\("mireval" "mireval"\)/ {
        match($0, /"Mireval [0-9][0-9] [^ "]*/); name = substr($0, RSTART + 9, RLENGTH - 9); sub(/ /, ":", name)
        n = split($NF, abs, "+"); split($(NF - 1), size, "[x+]")
        print name, abs[2], abs[3], size[1], size[2] }' | sort -n -k2
}
tray_count_is() { [ "$(tray_icons | wc -l)" -eq "$1" ]; }

# Whether the tray icons stand in list order, left to right.
tray_in_order() {
    local names
    names=$(tray_icons | awk '{print $1}')
    [ "$names" = "$(echo "$names" | sort)" ]
}
# Checks that the tray icons stand in list order, left to right, each once.
check_tray_order() {
    local names
    names=$(tray_icons | awk '{print $1}')
    tray_in_order || fail "tray icons out of order: $(tray_icons | tr '\n' ';')"
    [ "$(echo "$names" | sort -u | wc -l)" -eq "$(echo "$names" | wc -l)" ] || fail "a tray icon is shown twice"
}

# contrast <png> <x> <y> <w> <h>: "panel ink" mean grey levels (0...255) in that rectangle: the
# panel is its commonest grey, the ink every pixel far from it.
contrast() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -depth 8 -format %c histogram:info:- |
        awk '{ n = $1 + 0; sub(/.*gray\(/, ""); v = $0 + 0; count[v] += n }
        END { best = -1; for (v in count) if (count[v] > best) { best = count[v]; panel = v }
              for (v in count) if ((v - panel) ^ 2 > 60 ^ 2) { s += v * count[v]; c += count[v] }
              printf "%d %d\n", panel, (c > 0 ? s / c : panel) }'
}
# ink_runs <png> <x> <y> <w> <h>: the runs of columns, at least 8 wide, in that rectangle whose
# mean grey differs from its commonest grey: what a panel draws there, as "? x y width height".
ink_runs() {
    convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -depth 8 txt:- |
        awk -v x0="$2" -v y0="$3" -v h="$5" 'NR > 1 { split($1, p, "[,:]"); v = $0; sub(/.*gray\(/, "", v); v += 0; c = p[1] + 0
            n[c]++; s[c] += v; if (c > last) last = c; count[v]++ }
        END { best = -1; for (v in count) if (count[v] > best) { best = count[v]; panel = v }
              inrun = 0
              for (c = 0; c <= last + 1; c++) {
                  ink = 0
                  if (c <= last) ink = ((s[c] / n[c] - panel) ^ 2 > 36)
                  if (ink && !inrun) { start = c; inrun = 1 }
                  if (!ink && inrun) { if (c - start >= 8) print "?", x0 + start, y0, c - start, h; inrun = 0 }
              } }'
}
# check_ink <png> <x> <y> <w> <h> <what>: the ink stands out from the panel it is drawn on: light
# on a dark panel, dark on a light one.
check_ink() {
    local panel ink
    read -r panel ink <<<"$(contrast "$1" "$2" "$3" "$4" "$5")"
    if [ "$panel" -lt 128 ]; then
        [ "$ink" -gt $((panel + 90)) ] || fail "$6: dark ink on a dark panel (panel $panel, ink $ink)"
    else
        [ "$ink" -lt $((panel - 90)) ] || fail "$6: light ink on a light panel (panel $panel, ink $ink)"
    fi
    note "$6: panel $panel, ink $ink"
}

shoot() {
    import -window root "$out/$1.png"
}
# png_pixel <png> <x> <y>: "r g b" (0 to 255) of one pixel.
png_pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR == 2 {gsub(/[()]/, "", $2); split($2, c, ","); print c[1], c[2], c[3]}'
}
# Whether two "r g b" colours are far apart: more than 90 in their summed differences.
colours_differ() {
    local r g b s t u
    read -r r g b <<<"$1"
    read -r s t u <<<"$2"
    [ $(((r > s ? r - s : s - r) + (g > t ? g - t : t - g) + (b > u ? b - u : u - b))) -gt 90 ]
}
# The status area enlarged: the strip's and the tray icons' band.
shoot_area() {
    local name=$1 y=${2:-0} h=${3:-60}
    shoot "$name"
    convert "$out/$name.png" -crop "560x$h+$((screen_width > 560 ? screen_width - 560 : 0))+$y" +repage \
        -filter point -resize 300% "$out/$name-area.png"
}

# The centre of the leftmost item: the strip's first item, else the first tray icon.
# A plain click opens the dashboard panel (an override-redirect window 372 points wide, times
# `pixel_scale` in pixels) and Escape closes it; run-e2e-popover.sh checks the panel in full.
panel_open() { windows | awk -v w="$((372 * ${pixel_scale:-1}))" '$6 == "yes" && $4 == w {found=1} END {exit !found}'; }
panel_closed() { ! panel_open; }
check_plain_click_opens_panel() {
    # shellcheck disable=SC2046
    xdotool mousemove $(first_item_centre) click 1
    wait_for 20 panel_open || fail "a plain click opened no dashboard panel: $(windows)"
    xdotool key Escape
    wait_for 10 panel_closed || fail "Escape left the dashboard panel open"
}

first_item_centre() {
    local id x y w h name
    read -r id x y w h <<<"$(strip)"
    if [ -n "$id" ]; then
        echo "$((x + 14)) $((y + h / 2))"
        return
    fi
    read -r name x y w h <<<"$(tray_icons | head -n1)"
    [ -n "$name" ] || fail "no status item is shown"
    echo "$((x + w / 2)) $((y + h / 2))"
}
menu_open() { windows | awk '$6 == "yes" && $5 > 40 {found=1} END {exit !found}'; }
tooltip_open() { windows | awk '$6 == "yes" && $5 <= 40 && $4 > 64 {found=1} END {exit !found}'; }
menu_closed() { ! menu_open; }
# menus_open <n>: the status menu and n - 1 submenus are open.
menus_open() { [ "$(windows | awk '$6 == "yes" && $5 > 40' | wc -l)" -eq "$1" ]; }

open_menu() {
    local attempt
    for attempt in 1 2; do
        # shellcheck disable=SC2046
        timeout 10 xdotool mousemove --sync $(first_item_centre) || note "the pointer did not reach the first item"
        if [ "${1:-right}" = control ]; then
            xdotool keydown ctrl click 1 keyup ctrl
        else
            xdotool click 3
        fi
        # On a loaded machine a click now and then goes unseen by the item; a person clicks
        # again, and so does the test, once, saying so.
        if wait_for 10 menu_open; then
            settle
            return 0
        fi
        note "the status menu did not open on click $attempt (${1:-right} click)"
    done
    fail "the status menu did not open (${1:-right} click)"
}
# In an open status menu, the layout at `index` (0-based) in the layout submenu, by keys.
press_layout_keys() {
    local keys=(Down Right) key
    for ((i = 0; i < $1; i++)); do keys+=(Down); done
    keys+=(Return)
    for key in "${keys[@]}"; do
        xdotool key "$key"
        settle
    done
}
# Chooses the layout at `index` (0-based) in the layout submenu with the keyboard.
choose_layout() {
    open_menu
    press_layout_keys "$1"
    wait_for 20 menu_closed || fail "the menu stayed open"
}
quit_from_menu() {
    open_menu right
    xdotool key Up
    settle
    xdotool key Return
    wait_for 30 sh -c "! kill -0 $app" || fail "choosing quit did not end the program"
    local status=0
    wait "$app" || status=$?
    [ $status -eq 0 ] || fail "the program ended with status $status"
}

# start_host <host> <panel colour 0xRRGGBB> [icon height]: a tray host on the top edge (tint2 at
# the bottom, with its default settings); sets host_pid.
start_host() {
    local colour=$2 height=${3:-26}
    case $1 in
    trayer)
        trayer --edge top --align right --widthtype request --height "$height" --tint "$colour" \
            --transparent true --alpha 0 --SetDockType true --SetPartialStrut true >>"$work/host.log" 2>&1 &
        ;;
    tint2)
        # Default settings; its panel is see-through, so the desktop behind it is the panel colour.
        xsetroot -solid "#${colour#0x}"
        tint2 >>"$work/host.log" 2>&1 &
        ;;
    stalonetray)
        stalonetray --geometry 1x1-0+0 --grow-gravity E --icon-size "$height" --background "#${colour#0x}" \
            --kludges force_icons_size >>"$work/host.log" 2>&1 &
        ;;
    esac
    host_pid=$!
    pids+=("$host_pid")
    wait_for 20 sh -c 'xprop -root -notype | grep -q . && xwininfo -root -tree | grep -q -i -E "\"(trayer|tint2|stalonetray)\""' ||
        fail "$1 did not start"
    settle
}
