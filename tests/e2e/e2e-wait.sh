# Waits for a settled screen, for the end-to-end scripts (sourced): instead of a fixed pause, the
# state a script is about to read or photograph has stopped changing, however loaded the machine.
# Needs xwininfo and ImageMagick's import, and DISPLAY set.

# screen_still: the screen shows the same picture twice, a moment apart.
screen_still() {
    local before
    before=$(import -window root rgb:- 2>/dev/null | md5sum)
    sleep 0.3
    [ "$before" = "$(import -window root rgb:- 2>/dev/null | md5sum)" ]
}
# settle [seconds=10]: waits until nothing on the screen is being drawn or moved (the program,
# the window manager and any host have placed and painted what changed), before the next step
# looks at the screen or acts on it. Something that animates for good (a chart that follows
# every sample) is let be after <seconds>.
settle() {
    local end=$((SECONDS + ${1:-10}))
    until screen_still; do
        [ $SECONDS -lt $end ] || { echo "settle: the screen was still changing after ${1:-10} s" >&2; return 0; }
    done
}
