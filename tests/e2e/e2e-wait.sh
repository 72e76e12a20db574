# Waits for a settled screen, for the end-to-end scripts (sourced): instead of a fixed pause, the
# state a script is about to read or photograph has stopped changing, however loaded the machine.
# Needs xwininfo and ImageMagick's import, and DISPLAY set.

# wait_steady <seconds> <command...>: polls until the command's output has stayed the same over
# four polls in a row (about a second), so that what follows reads a settled state: windows that
# have stopped moving, icons a host has finished placing. Gives up after <seconds>.
wait_steady() {
    local limit=$1
    shift
    local end=$((SECONDS + limit)) last="" now same=0
    while [ $SECONDS -lt $end ]; do
        now=$("$@" 2>/dev/null) || now="(failed)"
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ $same -ge 3 ] && return 0
        else
            same=0
            last=$now
        fi
        sleep 0.25
    done
    return 1
}
# window_tree: every window's place and size, for wait_steady.
window_tree() { xwininfo -root -tree 2>/dev/null; }
# screen_still: the screen shows the same picture twice, a moment apart.
screen_still() {
    local before
    before=$(import -window root rgb:- 2>/dev/null | md5sum)
    sleep 0.3
    [ "$before" = "$(import -window root rgb:- 2>/dev/null | md5sum)" ]
}
# settle [seconds=30]: waits until the windows have stopped moving and nothing on the screen is
# being drawn (the program and the host have placed and painted what changed), before a reading
# of places, a screenshot or a reading of its pixels.
settle() {
    wait_steady "${1:-30}" window_tree || echo "settle: the windows were still moving after ${1:-30} s" >&2
    # Something that animates for good (a chart that follows every sample) is let be after 10 s.
    local end=$((SECONDS + 10))
    until screen_still; do
        [ $SECONDS -lt $end ] || { echo "settle: the screen was still changing after 10 s" >&2; return 0; }
    done
}
