#!/usr/bin/env bash
# The dashboard as a person uses it: the real program in a virtual X server under openbox, its
# items in its own strip, the panel opened with a click.
#
#   looks    screenshots of the open dashboard in a dark and a light desktop, in both card styles,
#            as the settings leave it and with every card expanded, while a busy process keeps the
#            figures moving; then on the recorded workstation, whose thermal, GPU and battery
#            cards are filled.
#   icons    application icons that are named pipes (an absolute path and a theme icon) beside one
#            that can be read: the dashboard opens, shows the readable one, closes on Escape, and
#            the program ends on SIGTERM.
#   actions  ending processes from the process list (a gentle quit that the process sees as
#            SIGTERM, a forced one behind its confirmation that it never sees, scrolled into view
#            below the fold, of a process whose name holds bidirectional controls, a protected
#            process that offers no action), a confirmation left waiting while its process ends
#            and a helper takes its pid (in a pid namespace of the test's own), the header's
#            badge, and its HUD and preferences buttons.
#
# Positions in the panel come from the dashboard's layout: the content starts 4 right of the
# panel's left edge and 7 below its top (the caret), the header is 48 high with its three 26-pt
# buttons 14 from the right of the 364-wide column, cards are 338 wide with 13 at each side, a
# collapsed card is 42 high and 7 apart from the next.
#
# usage: run-e2e-dashboard.sh <looks|actions|icons> <mireval> <fake-portal> <artefact-dir>
set -euo pipefail

part=${1:?looks or actions}
mireval=${2:?program}
portal=${3:?portal stand-in}
out=${4:?artefact folder}
tag=dashboard-$part
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source=tests/e2e/e2e-lib.sh
source "$(dirname "$0")/e2e-lib.sh"
# Each process scan the program publishes is logged, so a step can wait until one has passed.
export QT_LOGGING_RULES="mireval.processes.debug=true"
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
    settle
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
    settle
    xdotool click 1
}
shoot_panel() {
    import -window root -crop "$((pw + 24))x$((ph + 24))+$((px - 12))+$((py - 12))" +repage "$out/$1.png"
}

start() {
    start_program "$1"
    wait_for 60 has_strip || fail "no status strip appeared"
    settle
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
            settle
            shoot_panel "dashboard-$appearance-$style"
            click_header_button 0
            wait_for 10 grep -q '"expandedCards":\[[^]]*"cpu"[^]]*"thermal"' "$(settings_file)" ||
                fail "expand all stored $(grep -o '"expandedCards":[^]]*]' "$(settings_file)")"
            xdotool mousemove $((px + 186)) $((py + ph + 40))
            settle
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
        settle
        shoot_panel "workstation-$appearance-$style"
        xdotool mousemove $((px + 186)) $((py + 300))
        for _ in $(seq 8); do xdotool click 5; done
        settle
        shoot_panel "workstation-$appearance-$style-middle"
        for _ in $(seq 30); do xdotool click 5; done
        settle
        shoot_panel "workstation-$appearance-$style-end"
        close_panel
        stop_program
    done
}

# ---- actions
hud_shown() { [ -n "$(find_windows --onlyvisible --name '^Mireval HUD$')" ]; }

# The colour of one screen pixel as "r g b".
pixel() {
    import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR == 2 {gsub(/[()]/, "", $2); split($2, c, ","); print c[1], c[2], c[3]}'
}
# column_runs <x> <y0> <y1> <r> <g> <b> [distance]: the runs of pixels near that colour (within
# 30, or the distance given) down one column, as "top bottom" lines.
column_runs() {
    import -window root -crop "1x$(($3 - $2))+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
        awk -v y0="$2" -v r="$4" -v g="$5" -v b="$6" -v d="${7:-30}" 'NR > 1 {
            split($1, at, "[,:]"); gsub(/[()]/, "", $2); split($2, c, ",")
            near = (c[1] - r) ^ 2 + (c[2] - g) ^ 2 + (c[3] - b) ^ 2 < d ^ 2
            y = y0 + at[2]
            if (near && !open) { top = y; open = 1 }
            if (!near && open) { print top, y - 1; open = 0 }
        } END { if (open) print top, y }'
}

# A process of ours holding 4.2 GiB, so the memory tab shows it first and in red (4 GiB and up),
# which no other process on the machine is expected to be. It writes "TERM" to its record when
# it gets SIGTERM, and makes <record>.ready once it holds its memory.
cat >"$work/victim.py" <<'PY'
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
PY
# Memory the machine could hand out now, in MiB.
available_mib() { awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo; }
# Waits (a while) until the machine has room for a helper, so that it is not the one the kernel
# ends for want of memory while other work on the machine runs.
wait_for_room() {
    wait_for 60 sh -c "[ \$(awk '/^MemAvailable:/ {print int(\$2 / 1024)}' /proc/meminfo) -ge 4700 ]" ||
        note "only $(available_mib) MiB available; starting the helper anyway"
}
# await_ready <pid> <ready file>: until the helper has its memory. Faulting in 4.2 GiB takes a
# minute or more on a loaded machine, so it waits while the helper lives and its memory grows,
# and gives up (status 1) once it has gone or stopped growing for 30 s.
await_ready() {
    local pid=$1 ready=$2 held last=-1 still=0
    until [ -e "$ready" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        held=$(awk '/^RssAnon:/ {print int($2 / 1024)}' "/proc/$pid/status" 2>/dev/null)
        if [ "${held:-0}" -gt "$last" ]; then
            last=${held:-0}
            still=0
        else
            still=$((still + 1))
            [ "$still" -lt 150 ] || return 1
        fi
        sleep 0.2
    done
}
# The program logs each process scan it publishes (mireval.processes); a scan published twice
# after a moment was begun after it.
scans_published() { grep -c 'process scan published' "$program_log" 2>/dev/null || true; }
scans_at_least() { [ "$(scans_published)" -ge "$1" ]; }
past_next_scan() { wait_for 30 scans_at_least $(($(scans_published) + 2)); }
# start_victim <name>: the helper under that name; sets victim (pid) and record. One that does
# not get its memory (the kernel ended it for want of memory, or it stalled) is started again
# once there is room, a few times.
start_victim() {
    local name=$1 attempt
    cp "$(readlink -f /usr/bin/python3)" "$work/$name"
    for attempt in 1 2 3; do
        record="$work/victim-$RANDOM"
        wait_for_room
        "$work/$name" "$work/victim.py" "$record" 2>"$record.log" &
        victim=$!
        pids+=("$victim")
        if await_ready "$victim" "$record.ready"; then
            # Past the next process scan, so no row of an earlier helper is left.
            past_next_scan || fail "no process scan was published after the helper got its memory"
            return 0
        fi
        local status=0
        kill "$victim" 2>/dev/null || true
        wait "$victim" 2>/dev/null || status=$?
        note "the $name helper did not get its memory (attempt $attempt, status $status, $(available_mib) MiB available): $(tail -n1 "$record.log" 2>/dev/null)"
    done
    fail "the $name helper did not get its memory"
}
victim_gone() { ! kill -0 "$victim" 2>/dev/null; }
# Before a click that sends a signal: the helper is the only process of the machine at 4 GiB or
# more (the list's footprint, anonymous resident memory plus swap), so the one red row is its.
others_holding() {
    awk -v self="$victim" 'FNR == 1 {anon = 0; swap = 0}
        /^RssAnon:/ {anon = $2} /^VmSwap:/ {swap = $2}
        /^Pid:/ {pid = $2} /^Threads:/ {if (anon + swap >= 4 * 1024 * 1024 && pid != self) print pid}' \
        /proc/[0-9]*/status 2>/dev/null || true
}
victim_alone() {
    [ -z "$(others_holding)" ] &&
        [ "$(column_runs $((px + 4 + 13 + 10 + 8 + 8)) $((list_top + 40)) $((py + ph - 60)) "${red_fg[@]}" | wc -l)" -eq 1 ]
}
check_victim_alone() {
    victim_alone || fail "other processes hold 4 GiB or more ($(others_holding)), or the list shows more than one red row; no signal is sent"
}
# Points at the helper's row once it is the only one of 4 GiB or more (other work on the machine,
# such as this test run elsewhere, may hold that much for a while); sets y and left.
hover_victim() {
    local attempt
    for attempt in 1 2 3; do
        wait_for 120 victim_alone || fail "other processes hold 4 GiB or more ($(others_holding)); no signal is sent"
        wait_for 15 victim_row_middle || fail "the 4.2 GiB process shows in no red row of the memory tab"
        y=$(victim_row_middle)
        xdotool mousemove $((px + 4 + 13 + 100)) "$y"
        settle
        left=$(pill_left "$y")
        victim_alone && [ -n "$left" ] && return 0
        note "the list changed while pointing at the helper's row (attempt $attempt)"
    done
    fail "no value pill in the helper's hovered row"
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

# Six collapsed cards and no battery card: the process list's card starts 48 + 2 + 6 × (42 + 7)
# below the column's top (list_top, once the panel is open), and with all five rows shown its end
# lies below the fold.
action_settings() {
    settings dark cleanPills '[]' 1
    sed -i 's/"showBatteryCard":true/"showBatteryCard":false/' "$(settings_file)"
}
open_actions_panel() {
    open_panel
    list_top=$((py + 7 + 48 + 2 + 6 * 49))
    # The memory tab: the right one of the two at the list header's right, 9 + 12.5 down.
    xdotool mousemove $((px + 4 + 13 + 338 - 10 - 2 - 20)) $((list_top + 9 + 13)) click 1
    # Off the list again: while the pointer is over it, its rows hold still and a newcomer waits.
    xdotool mousemove $((px + 186)) $((py + 20))
    settle
}
# The column back at its top, where the list starts at list_top.
scroll_to_top() {
    # Over the cards well above the list: a list scrolled away under a pointer that stands still
    # is not left, and would hold its rows.
    xdotool mousemove $((px + 186)) $((py + 150))
    for _ in $(seq 15); do xdotool click 4; done
    settle
}
# The list's rows with the pointer away from them: row_colour, their own colour (a shade off the
# card's), and rows_end, the y of the last row's bottom. The rows are runs of that colour down the
# column 2 right of their left edge, 4 apart from the helper's row on; a strip of that colour lies
# further below.
read_rows() {
    local x=$((px + 4 + 13 + 10 + 2)) middle
    xdotool mousemove $((px + 186)) $((py + 20))
    settle
    middle=$(victim_row_middle)
    [ -n "$middle" ] || fail "the 4.2 GiB process shows in no red row of the memory tab"
    read -r -a row_colour <<<"$(pixel "$x" "$middle")"
    rows_end=$(column_runs "$x" $((list_top + 30)) $((py + ph - 40)) "${row_colour[@]}" 4 | awk -v middle="$middle" '
        $1 <= middle && middle <= $2 { bottom = $2; next }
        bottom && $1 - bottom <= 12 { bottom = $2 }
        bottom && $1 - bottom > 12 { exit }
        END { print bottom }')
    [ -n "$rows_end" ] || fail "no rows found in the list"
}
# strip_below <y>: true if a strip in the rows' colour, 18 or more high, lies whole in view below y.
strip_below() {
    column_runs $((px + 4 + 13 + 10 + 2)) "$1" $((py + ph - 20)) "${row_colour[@]}" 4 |
        awk '$2 - $1 >= 18 {found = 1} END {exit !found}'
}
# confirm_button <top>: the runs of the red confirm button's colour in the list below <top>, one
# "top bottom" a line; nothing while no confirmation is shown.
confirm_button() { column_runs $((px + 4 + 13 + 338 - 10 - 7 - 6)) "$1" $((py + ph - 60)) "${red_fg[@]}"; }
# confirm_shown <top>: a confirm button at least 10 pixels high.
confirm_shown() { confirm_button "$1" | awk '$2 - $1 >= 10 {found = 1} END {exit !found}'; }
# outcome_after_confirm <confirmation top>: the confirmation gone, an outcome strip in its place.
outcome_after_confirm() { [ -z "$(confirm_button "$list_top")" ] && strip_below $(($1 - 12)); }

# ---- a pid reused under a waiting confirmation
#
# The program runs in a pid namespace of the test's own, where the test can hand a pid that has
# just been freed to a process of its choice. The first process of the namespace starts the
# program and does what the test asks by files in $ctl: "victim" starts the 4.2 GiB helper,
# "reuse" ends it and starts a small helper under the same pid, "stop" ends the program.
cat >"$work/namespace.sh" <<'SH'
mireval=$1 ctl=$2 victim_name=$3 reuser_name=$4 victim_py=$5
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$mireval" >>"$ctl/mireval.log" 2>&1 &
program=$!
while :; do
    if [ -e "$ctl/victim" ]; then
        rm "$ctl/victim"
        "$ctl/$victim_name" "$victim_py" "$ctl/victim-record" 2>>"$ctl/victim.log" &
        victim=$!
        echo "$victim" >"$ctl/victim.pid"
    fi
    if [ -e "$ctl/reuse" ]; then
        rm "$ctl/reuse"
        kill "$victim"
        wait "$victim"
        # The program's threads take pids too: try again until the helper has the victim's.
        for _ in $(seq 100); do
            if ! echo $((victim - 1)) >/proc/sys/kernel/ns_last_pid; then
                helper=unsteerable
                break
            fi
            "$ctl/$reuser_name" -c 'import time; time.sleep(100000)' &
            helper=$!
            [ "$helper" -eq "$victim" ] && break
            kill -KILL "$helper"
            wait "$helper"
            sleep 0.01
        done
        echo "$helper" >"$ctl/helper.pid"
    fi
    if [ -e "$ctl/stop" ]; then
        kill "$program"
        wait "$program"
        echo $? >"$ctl/program.status"
        kill -KILL "$helper" "$victim" 2>/dev/null
        exit 0
    fi
    sleep 0.1
done
SH

# The pid (as this side of the namespace sees it) of the process of that name; processes that end
# meanwhile are passed over.
pid_named() {
    { grep -lx "Name:[[:space:]]*$1" /proc/[0-9]*/status 2>/dev/null || true; } | head -n1 | cut -d/ -f3
}
pid_named_running() { [ -n "$(pid_named "$1")" ]; }
# The pid (on this side) of the program in the namespace of the process <pid>: other runs of the
# program on the machine share its name.
program_beside() {
    local namespace program
    namespace=$(readlink "/proc/$1/ns/pid") || return 0
    for program in $({ grep -lx "Name:[[:space:]]*mireval" /proc/[0-9]*/status 2>/dev/null || true; } | cut -d/ -f3); do
        if [ "$(readlink "/proc/$program/ns/pid" 2>/dev/null)" = "$namespace" ]; then
            echo "$program"
            return 0
        fi
    done
}

reused_pid() {
    # Names of their own (at most 15 bytes, as the kernel keeps them), to be told from those of
    # any other run of this test on the machine.
    local ctl="$work/namespace" namespace helper_host program_host status=0 victim_name="nsvictim-$RANDOM" reuser_name="reuser-$RANDOM"
    if ! unshare --user --map-current-user --keep-caps --pid --fork --mount-proc true 2>/dev/null; then
        note "pid reuse: skipped, no pid namespace of our own can be made here"
        return 0
    fi
    mkdir -p "$ctl"
    cp "$(readlink -f /usr/bin/python3)" "$ctl/$victim_name"
    cp "$(readlink -f /usr/bin/python3)" "$ctl/$reuser_name"
    use_home reused-pid
    action_settings
    # The helper belongs to an application whose desktop entry names its executable.
    mkdir -p "$XDG_DATA_HOME/applications"
    printf '[Desktop Entry]\nType=Application\nName=Reuser\nTryExec=%s\nExec=%s\nIcon=btop\n' \
        "$ctl/$reuser_name" "$ctl/$reuser_name" >"$XDG_DATA_HOME/applications/$reuser_name.desktop"
    # unshare holds SIGTERM back: its stand-in here ends it for good on SIGTERM (so does the end of
    # the test), and with it the namespace's first process, which takes every process of the
    # namespace along.
    # shellcheck disable=SC2016
    bash -c 'unshare --user --map-current-user --keep-caps --pid --fork --mount-proc --kill-child "$@" &
        child=$!
        trap "kill -KILL $child" TERM
        wait $child' namespace \
        bash "$work/namespace.sh" "$mireval" "$ctl" "$victim_name" "$reuser_name" "$work/victim.py" &
    namespace=$!
    pids+=("$namespace")
    program_log="$ctl/mireval.log"
    wait_for 60 has_strip || fail "no status strip appeared in the pid namespace: $(tail -n 5 "$ctl/mireval.log")"
    settle
    open_actions_panel

    wait_for_room
    touch "$ctl/victim"
    wait_for 30 test -s "$ctl/victim.pid" || fail "the namespace did not start the helper"
    # Its pid on this side of the namespace.
    wait_for 30 pid_named_running "$victim_name" ||
        fail "the helper in the namespace is not running: $(tail -n1 "$ctl/victim.log")"
    victim=$(pid_named "$victim_name")
    await_ready "$victim" "$ctl/victim-record.ready" ||
        fail "the helper in the namespace did not get its memory: $(tail -n1 "$ctl/victim.log")"
    past_next_scan || fail "no process scan was published after the helper got its memory"
    read_rows
    hover_victim
    check_victim_alone
    xdotool mousemove $((left - 8 - 7)) "$y" click 1
    wait_for 20 confirm_shown "$list_top" || fail "no confirmation strip with its red button"
    settle
    read -r top bottom < <(confirm_button "$list_top" | tail -n1)
    shoot_panel process-reuse-confirm

    # The victim ends and the helper takes its pid while the program stands still, and the user's
    # click on the confirm button waits for it: the program meets the click before any scan that
    # could drop the confirmation, so it confirms a process whose pid now names another.
    program_host=$(program_beside "$victim")
    [ -n "$program_host" ] || fail "the program in the namespace is not running"
    kill -STOP "$program_host"
    touch "$ctl/reuse"
    wait_for 30 test -s "$ctl/helper.pid" || fail "the namespace did not start the helper"
    if [ "$(cat "$ctl/helper.pid")" = unsteerable ]; then
        kill -CONT "$program_host"
        note "pid reuse: skipped, the next pid cannot be chosen in the namespace"
        close_panel
        touch "$ctl/stop"
        wait "$namespace" || true
        return 0
    fi
    [ "$(cat "$ctl/helper.pid")" = "$(cat "$ctl/victim.pid")" ] ||
        fail "the helper did not get the victim's pid ($(cat "$ctl/helper.pid") for $(cat "$ctl/victim.pid"))"
    helper_host=$(pid_named "$reuser_name")
    [ -n "$helper_host" ] || fail "the helper is not running"
    xdotool mousemove $((px + 4 + 13 + 338 - 10 - 7 - 20)) $(((top + bottom) / 2)) click 1
    kill -CONT "$program_host"
    # The outcome strip stands where the confirmation stood, without its red button: a failure,
    # as the helper lives (a sent signal would have ended it). The program meets the click once it
    # runs again, which on a loaded machine takes a moment. Its sampling runs on a thread of its
    # own, which may scan first as the program resumes: the scan no longer lists the confirmed
    # process and withdraws the confirmation before the click is read. Nothing is sent then
    # either.
    local outcome="the failure is shown"
    if ! wait_for 20 outcome_after_confirm "$top"; then
        [ -z "$(confirm_button "$list_top")" ] || fail "the confirmation is still shown after the click"
        outcome="a scan as the program resumed withdrew the confirmation before the click"
    fi
    settle
    shoot_panel process-reuse-after
    kill -0 "$helper_host" 2>/dev/null || fail "the helper under the reused pid $(cat "$ctl/helper.pid") was ended"
    note "pid reuse: pid $(cat "$ctl/victim.pid") went from the confirmed process to the helper, which lives on; $outcome"

    close_panel
    touch "$ctl/stop"
    wait "$namespace" || status=$?
    [ "$status" -eq 0 ] && [ "$(cat "$ctl/program.status" 2>/dev/null)" = 0 ] ||
        fail "the program in the namespace ended with status $(cat "$ctl/program.status" 2>/dev/null)"
}


# ---- rows that hold still under the pointer
#
# Two helpers of ours keep processor threads busy, each in a row of its own told apart by its
# application's icon (a plain green or magenta square, from a desktop entry naming its
# executable). The pointer rests on the busier one's row while the two swap places: the rows keep
# their places until the pointer leaves, so the quit button clicked is that of the process aimed
# at. The helpers burn 6 and 3 threads (hashing, which lets go of Python's lock), so that both
# stand above any single-threaded process of the machine whatever its load.
cat >"$work/busy.py" <<'PY'
import hashlib, os, signal, sys, threading, time
record, level = sys.argv[1], sys.argv[2]
def ended(*_):
    open(record, "a").write("TERM\n")
    os._exit(0)
signal.signal(signal.SIGTERM, ended)
data = b"x" * (1 << 20)
def spin(index):
    while True:
        try:
            busy = index < int(open(level).read())
        except (OSError, ValueError):
            busy = False
        if busy:
            for _ in range(20):
                hashlib.sha256(data).digest()
        else:
            time.sleep(0.05)
for index in range(6):
    threading.Thread(target=spin, args=(index,), daemon=True).start()
while True:
    time.sleep(1000)
PY
icon_x() { echo $((px + 4 + 13 + 10 + 8 + 8)); }
# icon_row <r> <g> <b>: the middle of the row whose icon is that colour, if one shows.
icon_row() {
    column_runs "$(icon_x)" $((list_top + 30)) $((py + ph - 40)) "$1" "$2" "$3" 40 |
        awk '$2 - $1 >= 10 {print int(($1 + $2) / 2); exit}'
}
green=(0 255 0)
magenta=(255 0 255)
hex_colours=('#00ff00' '#ff00ff')
a_above_b() {
    local a b
    a=$(icon_row "${green[@]}") b=$(icon_row "${magenta[@]}")
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}
b_above() { local b; b=$(icon_row "${magenta[@]}"); [ -n "$b" ] && [ "$b" -lt "$1" ]; }
# A fingerprint of the value pills, which change with every scan the list shows.
values_print() {
    import -window root -crop "70x$((py + ph - 40 - list_top - 30))+$((px + 4 + 13 + 338 - 10 - 8 - 70))+$((list_top + 30))" \
        +repage -depth 8 rgb:- 2>/dev/null | md5sum
}
# scans_shown <count>: until the values changed that many times (a scan a second).
scans_shown() {
    local seen=0 last now end=$((SECONDS + 60))
    last=$(values_print)
    while [ "$seen" -lt "$1" ]; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.3
        now=$(values_print)
        [ "$now" = "$last" ] || seen=$((seen + 1))
        last=$now
    done
}

held_order() {
    local appearance=$1 a b y yb status
    use_home "held-$appearance"
    action_settings
    sed -i "s/\"appearance\":\"dark\"/\"appearance\":\"$appearance\"/" "$(settings_file)"
    mkdir -p "$XDG_DATA_HOME/applications"
    local names=() colours=(green magenta) records=() levels=() helpers=()
    for i in 0 1; do
        names+=("held$i-$RANDOM")
        # The second name is long: the confirmation cuts it in its middle.
        [ "$i" -eq 0 ] || names[1]="held-${names[1]}-an-extremely-long-process-name-end"
        cp "$(readlink -f /usr/bin/python3)" "$work/${names[i]}"
        convert -size 16x16 "xc:${hex_colours[i]}" "$work/${colours[i]}.png"
        printf '[Desktop Entry]\nType=Application\nName=Held %s\nExec=%s\nIcon=%s\n' "$i" \
            "$work/${names[i]}" "$work/${colours[i]}.png" >"$XDG_DATA_HOME/applications/${names[i]}.desktop"
        records+=("$work/held-record-$i-$RANDOM")
        levels+=("$work/held-level-$i")
    done
    echo 6 >"${levels[0]}"
    echo 3 >"${levels[1]}"
    for i in 0 1; do
        "$work/${names[i]}" "$work/busy.py" "${records[i]}" "${levels[i]}" &
        helpers+=($!)
        pids+=($!)
    done
    start "held-$appearance"
    open_actions_panel
    # The processor tab, left of the memory tab; all five rows, by the toggle below the third
    # (both tabs list five processes, so it stands where it stood).
    xdotool mousemove $((px + 4 + 13 + 263)) $((list_top + 9 + 13)) click 1
    xdotool mousemove $((px + 4 + 13 + 169)) $((list_top + 162)) click 1
    xdotool mousemove $((px + 186)) $((py + 20))
    wait_for 120 a_above_b || fail "the two busy helpers do not show in their order (green $(icon_row "${green[@]}"), magenta $(icon_row "${magenta[@]}"))"

    # The pointer onto the busier one's row; then they swap.
    a=$(icon_row "${green[@]}")
    xdotool mousemove $((px + 4 + 13 + 100)) "$a"
    settle
    shoot_panel "held-$appearance-hovered"
    echo 3 >"${levels[0]}"
    echo 6 >"${levels[1]}"
    # Three scans later the processor shares have turned round; the rows stay.
    scans_shown 3 || fail "the list showed no new values for a minute"
    y=$(icon_row "${green[@]}")
    [ "$y" = "$a" ] || fail "the aimed row moved from $a to ${y:-nowhere} under the pointer"
    a_above_b || fail "the rows turned round under the pointer"
    left=$(pill_left "$a")
    [ -n "$left" ] || fail "no value pill in the hovered row"
    yb=$(icon_row "${magenta[@]}")
    shoot_panel "held-$appearance-swapped"
    xdotool mousemove $((left - 8 - 15 - 4 - 7)) "$a" click 1
    wait_for 10 sh -c "! kill -0 ${helpers[0]} 2>/dev/null" || fail "the quit button did not end the process aimed at"
    grep -qx TERM "${records[0]}" || fail "the process aimed at ended without SIGTERM"
    kill -0 "${helpers[1]}" || fail "the quit reached the other helper"
    [ ! -s "${records[1]}" ] || fail "the other helper got SIGTERM"
    note "held order ($appearance): the rows stood still while the helpers swapped; the quit reached the process aimed at"

    # The pointer leaves (and the column, scrolled to show the outcome, goes back to its top): the
    # rows sort again, the busy helper moves up into the place left.
    scroll_to_top
    wait_for 30 b_above "$yb" || fail "the rows did not sort again once the pointer left"

    # Its forced quit: the confirmation names it, cut in the middle.
    yb=$(icon_row "${magenta[@]}")
    xdotool mousemove $((px + 4 + 13 + 100)) "$yb"
    settle
    left=$(pill_left "$yb")
    [ -n "$left" ] || fail "no value pill in the second helper's row"
    xdotool mousemove $((left - 8 - 7)) "$yb" click 1
    # The confirm button's red is the dark appearance's (the light one's is looked at in the shot).
    if [ "$appearance" = dark ]; then
        wait_for 20 confirm_shown $((py + 7 + 48)) || fail "no confirmation strip with its red button in view"
    fi
    settle
    shoot_panel "held-$appearance-confirm"
    kill -0 "${helpers[1]}" || fail "the force button ended the process without confirmation"

    # The keyboard: Tab from the top reaches the header's buttons first, then the list's, with a ring.
    xdotool mousemove $((px + 186)) $((py + 20))
    xdotool key Tab Tab
    settle
    shoot_panel "held-$appearance-focus-hud"
    xdotool key Tab Tab
    settle
    shoot_panel "held-$appearance-focus-tab"
    # Shift+Tab back to the HUD button, and Space presses it: the panel closes, the HUD shows.
    xdotool key shift+Tab shift+Tab
    xdotool key space
    wait_for 10 panel_closed || fail "Space on the HUD button left the panel open"
    wait_for 10 hud_shown || fail "Space on the HUD button showed no HUD"
    note "keyboard ($appearance): Tab, Shift+Tab and Space reached the header's HUD button"
    kill -0 "${helpers[1]}" || fail "closing the panel ended the confirmed process"
    stop "${helpers[1]}"
    stop_program
}

actions() {
    held_order dark
    held_order light
    use_home actions
    action_settings
    start actions
    open_actions_panel

    # A gentle quit: SIGTERM, which the process sees.
    start_victim mireval-victim
    hover_victim
    shoot_panel process-hovered
    check_victim_alone
    # The force button stands 7.5 left of the pill, the gentle one 4 further left; both 15 wide.
    xdotool mousemove $((left - 8 - 15 - 4 - 7)) "$y" click 1
    wait_for 10 victim_gone || fail "the quit button did not end the process"
    grep -qx TERM "$record" || fail "the process ended without SIGTERM"
    settle
    shoot_panel process-quit
    note "quit: the process got SIGTERM"

    # A forced quit: the confirmation strip first, then SIGKILL, which the process never sees. The
    # process's name holds bidirectional controls, which show as replacement characters; with all
    # five rows shown, the strip comes below the fold and is scrolled into view.
    start_victim $'\u202Ertl-gnp.exe\u202C-x'
    scroll_to_top
    wait_for 120 victim_alone || fail "other processes hold 4 GiB or more ($(others_holding)); no signal is sent"
    read_rows
    xdotool mousemove $((px + 4 + 13 + 169)) $((rows_end + 8 + 7)) click 1
    settle
    hover_victim
    shoot_panel process-bidi-name
    check_victim_alone
    xdotool mousemove $((left - 8 - 7)) "$y" click 1
    # The strip's confirm button is filled with the red foreground colour, right in the strip, and
    # in view.
    wait_for 20 confirm_shown $((py + 7 + 48)) || fail "no confirmation strip with its red button in view"
    settle
    shoot_panel process-confirm
    kill -0 "$victim" || fail "the force button ended the process without confirmation"
    read -r top bottom < <(confirm_button $((py + 7 + 48)) | tail -n1)
    # The list's end below it is in view too: the outcome strip of the quit before, whole, in the
    # rows' colour.
    strip_below "$bottom" || fail "the list's end lies below the fold after the click"
    xdotool mousemove $((px + 4 + 13 + 338 - 10 - 7 - 20)) $(((top + bottom) / 2)) click 1
    wait_for 10 victim_gone || fail "confirming did not end the process"
    local status=0
    wait "$victim" || status=$?
    [ $status -eq 137 ] || fail "the process ended with status $status, not by SIGKILL"
    [ ! -s "$record" ] || fail "the forced end ran the process's SIGTERM handler"
    settle
    shoot_panel process-killed
    note "force quit: confirmation shown in view, the process got SIGKILL"
    scroll_to_top

    # A protected name: the hovered row shows the purple lock pill and no buttons; a click
    # where the quit button would be sends nothing.
    start_victim Xorg
    hover_victim
    # Left of the value pill now stands the lock pill, in the purple pill colour.
    read -r r g b <<<"$(pixel $((left - 8 - 4)) "$y")"
    [ "$b" -gt $((g + 15)) ] && [ "$r" -gt $((g + 5)) ] ||
        fail "no purple lock pill beside a protected process ($r $g $b)"
    shoot_panel process-protected
    check_victim_alone
    xdotool mousemove $((left - 8 - 15 - 4 - 7)) "$y" click 1
    settle
    kill -0 "$victim" || fail "a click on the protected row ended the process"
    [ ! -s "$record" ] || fail "a click on the protected row sent SIGTERM"
    stop "$victim"
    note "protected: lock pill, nothing sent"
    close_panel
    stop_program

    reused_pid
    use_home actions
    start actions

    # Resting on a header button: the badge under the header names it, and no tool tip window
    # of the program's stands beside it.
    open_panel
    # shellcheck disable=SC2046
    xdotool mousemove $(header_button 2)
    settle
    ! tooltip_open || fail "a tool tip window stands beside the header's badge: $(windows | tr '\n' ';')"
    shoot_panel header-hover
    note "header button: its badge alone"
    close_panel

    # The HUD button: the panel closes and the HUD shows; from the panel again, it hides.
    open_panel
    click_header_button 1
    wait_for 10 panel_closed || fail "the HUD button left the panel open"
    wait_for 10 hud_shown || fail "the HUD button showed no HUD"
    settle
    shoot hud-from-dashboard
    open_panel
    click_header_button 1
    wait_for 10 panel_closed || fail "the HUD button left the panel open"
    wait_for 10 no_windows --onlyvisible --name '^Mireval HUD$' ||
        fail "the HUD button did not hide the HUD"
    note "HUD button: shown, then hidden, the panel closed each time"

    # The gear: the panel closes and the preferences window opens.
    open_panel
    click_header_button 2
    wait_for 10 panel_closed || fail "the preferences button left the panel open"
    wait_for 20 find_windows --onlyvisible --name '^Mireval 偏好设置$' ||
        fail "the preferences button opened no preferences window"
    settle
    shoot preferences-from-dashboard
    note "preferences button: the panel closed, the preferences window opened"
    stop_program
}

# ---- icons
#
# Icon files are whatever another program of the session put there. Three busy helpers belong to
# applications whose desktop entries run them: one with an absolute Icon= that is a named pipe,
# one with a theme icon that is a named pipe in the user's own hicolor folder, one with a magenta
# PNG. Opening a named pipe waits for a writer that never comes; the dashboard must open, show
# the magenta icon, close on Escape and the program end on SIGTERM all the same. The program runs
# in a pid namespace of the test's own, so that the helpers are the busiest processes it sees.
cat >"$work/icons-namespace.sh" <<'SH'
mireval=$1 ctl=$2
for helper in fifo-abs fifo-theme magenta; do
    "$ctl/busy-$helper" -c 'while True: pass' &
done
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} "$mireval" >>"$ctl/mireval.log" 2>&1 &
program=$!
echo started >"$ctl/program.started"
while [ ! -e "$ctl/stop" ]; do sleep 0.1; done
kill -TERM "$program"
wait "$program"
echo $? >"$ctl/program.status"
SH

# The magenta pixels in the open panel.
magenta_in_panel() {
    import -window root -crop "${pw}x${ph}+${px}+${py}" +repage -depth 8 txt:- 2>/dev/null | grep -c '#FF00FF' || true
}
magenta_shown() { [ "$(magenta_in_panel)" -ge 100 ]; }

icons() {
    local ctl="$work/icons" namespace status=0 helper
    if ! unshare --user --map-current-user --keep-caps --pid --fork --mount-proc true 2>/dev/null; then
        note "icons: skipped, no pid namespace of our own can be made here"
        return 0
    fi
    mkdir -p "$ctl"
    use_home icons
    action_settings
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/icons/hicolor/48x48/apps"
    mkfifo "$ctl/icon.fifo" "$XDG_DATA_HOME/icons/hicolor/48x48/apps/mireval-e2e-fifo.png"
    convert -size 48x48 xc:'#FF00FF' "PNG32:$ctl/magenta.png"
    for helper in fifo-abs fifo-theme magenta; do
        cp "$(readlink -f /usr/bin/python3)" "$ctl/busy-$helper"
    done
    entry() {
        printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nIcon=%s\n' "$1" "$ctl/busy-$1" "$2" \
            >"$XDG_DATA_HOME/applications/mireval-e2e-$1.desktop"
    }
    entry fifo-abs "$ctl/icon.fifo"
    entry fifo-theme mireval-e2e-fifo
    entry magenta "$ctl/magenta.png"

    # shellcheck disable=SC2016
    bash -c 'unshare --user --map-current-user --keep-caps --pid --fork --mount-proc --kill-child "$@" &
        child=$!
        trap "kill -KILL $child" TERM
        wait $child' namespace bash "$work/icons-namespace.sh" "$mireval" "$ctl" &
    namespace=$!
    pids+=("$namespace")
    wait_for 60 has_strip || fail "no status strip appeared in the pid namespace: $(tail -n 5 "$ctl/mireval.log")"
    local round
    for round in 1 2; do
        local opened=$SECONDS
        open_panel
        note "icons: the dashboard opened ($((SECONDS - opened)) s with the pointer moves)"
        # The rows of the busy helpers are drawn, and the icon that can be read arrives.
        wait_for 30 magenta_shown || fail "the readable icon never showed ($(magenta_in_panel) magenta pixels)"
        shoot_panel "icons-$round"
        # Nothing ever opened the pipes for reading: a writer that does not wait finds no reader.
        for fifo in "$ctl/icon.fifo" "$XDG_DATA_HOME/icons/hicolor/48x48/apps/mireval-e2e-fifo.png"; do
            ! python3 -c 'import os, sys; os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)' "$fifo" 2>/dev/null ||
                fail "the program holds $fifo open"
        done
        close_panel
    done
    touch "$ctl/stop"
    wait_for 30 test -s "$ctl/program.status" || fail "the program did not end on SIGTERM"
    [ "$(cat "$ctl/program.status")" = 0 ] || fail "the program ended with status $(cat "$ctl/program.status")"
    wait "$namespace" || status=$?
    note "icons: named pipes as icon files left the dashboard working; the readable icon showed; SIGTERM ended the program"
}

"$part"
note "screenshots in $out"
