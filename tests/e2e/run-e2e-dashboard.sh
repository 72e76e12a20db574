#!/usr/bin/env bash
# The dashboard as a person uses it: the real program in a virtual X server under openbox, its
# items in its own strip, the panel opened with a click.
#
#   looks    screenshots of the open dashboard in a dark and a light desktop, in both card styles,
#            as the settings leave it and with every card expanded, while a busy process keeps the
#            figures moving; then on the recorded workstation, whose thermal, GPU and battery
#            cards are filled.
#   actions  ending processes from the process list (a gentle quit that the process sees as
#            SIGTERM, a forced one behind its confirmation that it never sees, a protected
#            process that offers no action), the header's badge, and its HUD and preferences
#            buttons.
#
# Positions in the panel come from the dashboard's layout: the content starts 4 right of the
# panel's left edge and 7 below its top (the caret), the header is 48 high with its three 26-pt
# buttons 14 from the right of the 364-wide column, cards are 338 wide with 13 at each side.
#
# usage: run-e2e-dashboard.sh <looks|actions> <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

part=${1:?looks or actions}
mireval=${2:?program}
portal=${3:?portal stand-in}
out=${4:?artefact folder}
tag=dashboard-$part
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source=tests/e2e/e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"
need Xvfb openbox xdotool xprop xwininfo import convert dbus-daemon dbus-send
[ -x /usr/bin/python3 ] || fail "python3 is not installed (scripts/setup installs it)"

rm -rf "$out"
mkdir -p "$out"
start_desktop 1280 800
start_portal 1

# settings <appearance> <visual style> <expanded cards as JSON list> [refresh interval]
settings() {
    write_settings compactStack ring '["cpu","memory"]'
    sed -i "s/\"appearance\":\"system\"/\"appearance\":\"$1\"/; s/\"visualStyle\":\"cleanPills\"/\"visualStyle\":\"$2\"/
        s/\"expandedCards\":\[\"memory\"\]/\"expandedCards\":$3/; s/\"refreshInterval\":2/\"refreshInterval\":${4:-2}/" \
        "$(settings_file)"
}

# The open panel: "x y width height".
panel_geometry() { windows | awk '$6 == "yes" && $4 == 372 {print $2, $3, $4, $5; exit}'; }
open_panel() {
    local attempt
    for attempt in 1 2 3; do
        [ "$attempt" -lt 3 ] || fail "a click on the status item opened no dashboard"
        # shellcheck disable=SC2046
        xdotool mousemove $(first_item_centre) click 1
        wait_for 10 panel_open && break
        # On a loaded machine a click now and then goes unseen; a person clicks again.
        note "a click on the status item opened no dashboard (click $attempt)"
    done
    read -r px py pw ph <<<"$(panel_geometry)"
    # Past the fade, and away from the header's buttons.
    xdotool mousemove $((px + 186)) $((py + ph + 40))
    sleep 0.6
}
close_panel() {
    xdotool key Escape
    wait_for 10 panel_closed || fail "Escape left the dashboard open"
}
# Header buttons, 0 expand all, 1 HUD, 2 preferences: centres 14 + 13 from the column's right,
# 31.5 apart, 13 + 13 below its top.
header_button() { echo "$((px + 4 + 364 - 14 - 13 - (2 - $1) * 63 / 2)) $((py + 7 + 13 + 13))"; }
click_header_button() {
    # shellcheck disable=SC2046
    xdotool mousemove $(header_button "$1")
    sleep 0.3
    xdotool click 1
}
shoot_panel() {
    import -window root -crop "$((pw + 24))x$((ph + 24))+$((px - 12))+$((py - 12))" +repage "$out/$1.png"
}

start() {
    start_program "$1"
    wait_for 60 has_strip || fail "no status strip appeared"
    sleep 2
}
stop_program() {
    kill "$app"
    local status=0
    wait "$app" || status=$?
    [ $status -eq 0 ] || fail "the program ended with status $status"
}

# ---- looks
looks() {
    # A busy process, so the processor figures and charts move.
    sh -c 'while :; do :; done' &
    pids+=($!)
    local appearance style
    for appearance in dark light; do
        for style in cleanPills pastelCards; do
            use_home "$appearance-$style"
            settings "$appearance" "$style" '["memory"]' 1
            start "$appearance-$style"
            open_panel
            sleep 3
            shoot_panel "dashboard-$appearance-$style"
            click_header_button 0
            wait_for 10 grep -q '"expandedCards":\[[^]]*"cpu"[^]]*"thermal"' "$(settings_file)" ||
                fail "expand all stored $(grep -o '"expandedCards":[^]]*]' "$(settings_file)")"
            xdotool mousemove $((px + 186)) $((py + ph + 40))
            sleep 1.5
            shoot_panel "dashboard-$appearance-$style-expanded"
            close_panel
            stop_program
        done
    done
    note "expanded on this machine: $(grep -o '"expandedCards":[^]]*]' "$(settings_file)")"

    # The recorded workstation: every card has readings. The column is taller than the panel,
    # so it is shot again scrolled halfway and to its end.
    local all='["cpu","memory","thermal","gpu","network","disk","battery"]'
    for appearance in dark light; do
        style=$([ $appearance = dark ] && echo pastelCards || echo cleanPills)
        use_home "workstation-$appearance"
        settings "$appearance" "$style" "$all" 1
        MIREVAL_ROOTS=$source_dir/tests/fixtures/workstation start "workstation-$appearance"
        open_panel
        sleep 3
        shoot_panel "workstation-$appearance-$style"
        xdotool mousemove $((px + 186)) $((py + 300))
        for _ in $(seq 8); do xdotool click 5; done
        sleep 1
        shoot_panel "workstation-$appearance-$style-middle"
        for _ in $(seq 30); do xdotool click 5; done
        sleep 1
        shoot_panel "workstation-$appearance-$style-end"
        close_panel
        stop_program
    done
}

# ---- actions

# The colour of one screen pixel as "r g b".
pixel() {
    import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR == 2 {gsub(/[()]/, "", $2); split($2, c, ","); print c[1], c[2], c[3]}'
}
# column_runs <x> <y0> <y1> <r> <g> <b>: the runs of pixels near that colour down one column,
# as "top bottom" lines.
column_runs() {
    import -window root -crop "1x$(($3 - $2))+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk -v y0="$2" -v r="$4" -v g="$5" -v b="$6" 'NR > 1 {
            split($1, at, "[,:]"); gsub(/[()]/, "", $2); split($2, c, ",")
            near = (c[1] - r) ^ 2 + (c[2] - g) ^ 2 + (c[3] - b) ^ 2 < 30 ^ 2
            y = y0 + at[2]
            if (near && !open) { top = y; open = 1 }
            if (!near && open) { print top, y - 1; open = 0 }
        } END { if (open) print top, y }'
}

# A process of ours holding 4.2 GiB, so the memory tab shows it first and in red (4 GiB and up),
# which no other process on the machine is expected to be. It writes "TERM" to its record when
# it gets SIGTERM. Sets victim (pid) and record.
start_victim() {
    local name=$1
    record="$work/$name-$RANDOM"
    cp "$(readlink -f /usr/bin/python3)" "$work/$name"
    "$work/$name" -c '
import signal, sys, time
record = sys.argv[1]
def ended(*_):
    open(record, "a").write("TERM\n")
    sys.exit(0)
signal.signal(signal.SIGTERM, ended)
held = b"x" * (4300 << 20)
open(record + ".ready", "w").close()
while True:
    time.sleep(1000)
' "$record" &
    victim=$!
    pids+=("$victim")
    wait_for 30 test -e "$record.ready" || fail "the $name helper did not get its memory"
    # Past the next process scan, so no row of an earlier helper is left.
    sleep 1.5
}
victim_gone() { ! kill -0 "$victim" 2>/dev/null; }
# Before a click that sends a signal: the helper is the only process of the machine at 4 GiB or
# more (the list's footprint, anonymous resident memory plus swap), so the one red row is its.
check_victim_alone() {
    local others
    others=$(awk -v self="$victim" 'FNR == 1 {anon = 0; swap = 0}
        /^RssAnon:/ {anon = $2} /^VmSwap:/ {swap = $2}
        /^Pid:/ {pid = $2} /^Threads:/ {if (anon + swap >= 4 * 1024 * 1024 && pid != self) print pid}' \
        /proc/[0-9]*/status 2>/dev/null || true)
    [ -z "$others" ] || fail "other processes hold 4 GiB or more ($others); no signal is sent"
    [ "$(column_runs $((px + 4 + 13 + 10 + 8 + 8)) $((list_top + 40)) $((py + ph - 60)) "${red_fg[@]}" | wc -l)" -eq 1 ] ||
        fail "more than one red row in the memory tab"
}

# The red value dots of the process list's rows run down one column, 8 + 8 right of the row's
# left edge (the card's 13, the list's 10); the victim's row is the one whose dot is red.
red_fg=(255 120 104)
victim_row_middle() {
    local top bottom
    # The list's own badge is red too: the rows lie below the list's header.
    read -r top bottom < <(column_runs $((px + 4 + 13 + 10 + 8 + 8)) $((list_top + 40)) $((py + ph - 60)) "${red_fg[@]}" | tail -n1)
    [ -n "${top:-}" ] || return 1
    echo $(((top + bottom) / 2))
}
# The row's right end: its value pill ends 8 inside the row, the row 10 inside the card. Going
# left from the pill, the first stretch of the row's own colour lies between pill and buttons.
pill_left() {
    local y=$1 right=$((px + 4 + 13 + 338 - 10 - 8 - 1)) bg
    bg=$(pixel $((px + 4 + 13 + 10 + 2)) "$y")
    import -window root -crop "200x1+$((right - 199))+$y" +repage -depth 8 txt:- 2>/dev/null |
        awk -v x0=$((right - 199)) -v bg="$bg" 'BEGIN { split(bg, k, " ") } NR > 1 {
            split($1, at, "[,:]"); gsub(/[()]/, "", $2); split($2, c, ",")
            same[at[1]] = (c[1] - k[1]) ^ 2 + (c[2] - k[2]) ^ 2 + (c[3] - k[3]) ^ 2 < 4 ^ 2 }
            END { for (x = 199; x >= 3; x--) if (same[x] && same[x - 1] && same[x - 2]) { print x0 + x + 1; exit } }'
}

actions() {
    use_home actions
    # Only the three cards that always show, collapsed: the process list's card then starts
    # 48 + 2 + 3 × (42 + 7) below the column's top.
    settings dark cleanPills '[]' 1
    sed -i 's/"show\(Battery\|Disk\|GPU\|Network\)Card":true/"show\1Card":false/g' "$(settings_file)"
    start actions
    open_panel
    list_top=$((py + 7 + 48 + 2 + 3 * 49))
    # The memory tab: the right one of the two at the list header's right, 9 + 12.5 down.
    xdotool mousemove $((px + 4 + 13 + 338 - 10 - 2 - 20)) $((list_top + 9 + 13)) click 1
    sleep 0.3

    # A gentle quit: SIGTERM, which the process sees.
    start_victim mireval-victim
    wait_for 15 victim_row_middle || fail "the 4.2 GiB process shows in no red row of the memory tab"
    y=$(victim_row_middle)
    xdotool mousemove $((px + 4 + 13 + 100)) "$y"
    sleep 0.5
    left=$(pill_left "$y")
    [ -n "$left" ] || fail "no value pill in the hovered row"
    shoot_panel process-hovered
    check_victim_alone
    # The force button stands 7.5 left of the pill, the gentle one 4 further left; both 15 wide.
    xdotool mousemove $((left - 8 - 15 - 4 - 7)) "$y" click 1
    wait_for 10 victim_gone || fail "the quit button did not end the process"
    grep -qx TERM "$record" || fail "the process ended without SIGTERM"
    sleep 0.8
    shoot_panel process-quit
    note "quit: the process got SIGTERM"

    # A forced quit: the confirmation strip first, then SIGKILL, which the process never sees.
    start_victim mireval-victim
    wait_for 15 victim_row_middle || fail "the second 4.2 GiB process shows in no red row"
    y=$(victim_row_middle)
    xdotool mousemove $((px + 4 + 13 + 100)) "$y"
    sleep 0.5
    left=$(pill_left "$y")
    [ -n "$left" ] || fail "no value pill in the hovered row"
    check_victim_alone
    xdotool mousemove $((left - 8 - 7)) "$y" click 1
    sleep 0.5
    kill -0 "$victim" || fail "the force button ended the process without confirmation"
    # The strip's confirm button is filled with the red foreground colour, right in the strip.
    read -r top bottom < <(column_runs $((px + 4 + 13 + 338 - 10 - 7 - 6)) "$list_top" $((py + ph - 60)) "${red_fg[@]}" | tail -n1)
    [ -n "${top:-}" ] && [ $((bottom - top)) -ge 10 ] || fail "no confirmation strip with its red button"
    shoot_panel process-confirm
    xdotool mousemove $((px + 4 + 13 + 338 - 10 - 7 - 20)) $(((top + bottom) / 2)) click 1
    wait_for 10 victim_gone || fail "confirming did not end the process"
    local status=0
    wait "$victim" || status=$?
    [ $status -eq 137 ] || fail "the process ended with status $status, not by SIGKILL"
    [ ! -s "$record" ] || fail "the forced end ran the process's SIGTERM handler"
    sleep 0.8
    shoot_panel process-killed
    note "force quit: confirmation shown, the process got SIGKILL"

    # A protected name: the hovered row shows the purple lock pill and no buttons; a click
    # where the quit button would be sends nothing.
    start_victim Xorg
    wait_for 15 victim_row_middle || fail "the protected 4.2 GiB process shows in no red row"
    y=$(victim_row_middle)
    xdotool mousemove $((px + 4 + 13 + 100)) "$y"
    sleep 0.5
    left=$(pill_left "$y")
    # Left of the value pill now stands the lock pill, in the purple pill colour.
    read -r r g b <<<"$(pixel $((left - 8 - 4)) "$y")"
    [ "$b" -gt $((g + 15)) ] && [ "$r" -gt $((g + 5)) ] ||
        fail "no purple lock pill beside a protected process ($r $g $b)"
    shoot_panel process-protected
    check_victim_alone
    xdotool mousemove $((left - 8 - 15 - 4 - 7)) "$y" click 1
    sleep 1.5
    kill -0 "$victim" || fail "a click on the protected row ended the process"
    [ ! -s "$record" ] || fail "a click on the protected row sent SIGTERM"
    stop "$victim"
    note "protected: lock pill, nothing sent"
    close_panel

    # Resting on a header button: the badge under the header names it, and no tool tip window
    # of the program's stands beside it.
    open_panel
    # shellcheck disable=SC2046
    xdotool mousemove $(header_button 2)
    sleep 2
    ! tooltip_open || fail "a tool tip window stands beside the header's badge: $(windows | tr '\n' ';')"
    shoot_panel header-hover
    note "header button: its badge alone"
    close_panel

    # The HUD button: the panel closes and the HUD shows; from the panel again, it hides.
    hud_shown() { [ -n "$(xdotool search --onlyvisible --name '^Mireval HUD$' 2>/dev/null)" ]; }
    open_panel
    click_header_button 1
    wait_for 10 panel_closed || fail "the HUD button left the panel open"
    wait_for 10 hud_shown || fail "the HUD button showed no HUD"
    sleep 1
    shoot hud-from-dashboard
    open_panel
    click_header_button 1
    wait_for 10 panel_closed || fail "the HUD button left the panel open"
    wait_for 10 sh -c '[ -z "$(xdotool search --onlyvisible --name "^Mireval HUD\$" 2>/dev/null)" ]' ||
        fail "the HUD button did not hide the HUD"
    note "HUD button: shown, then hidden, the panel closed each time"

    # The gear: the panel closes and the preferences window opens.
    open_panel
    click_header_button 2
    wait_for 10 panel_closed || fail "the preferences button left the panel open"
    wait_for 20 sh -c '[ -n "$(xdotool search --onlyvisible --name "^Mireval 偏好设置\$" 2>/dev/null)" ]' ||
        fail "the preferences button opened no preferences window"
    sleep 1
    shoot preferences-from-dashboard
    note "preferences button: the panel closed, the preferences window opened"
    stop_program
}

"$part"
note "screenshots in $out"
