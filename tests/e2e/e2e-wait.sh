# Waits for a settled screen, for the end-to-end scripts (sourced): instead of a fixed pause, the
# state a script is about to read or photograph has stopped changing, however loaded the machine.
# Needs ImageMagick's import and DISPLAY set.

# screen_still: the screen shows the same picture twice, a moment apart.
screen_still() {
    local before
    before=$(import -window root rgb:- 2>/dev/null | md5sum)
    sleep 0.3
    [ "$before" = "$(import -window root rgb:- 2>/dev/null | md5sum)" ]
}
# settle [seconds=3]: waits until nothing on the screen is being drawn or moved (the program,
# the window manager and any host have placed and painted what changed), before the next step
# looks at the screen or acts on it. What changes for good (the dashboard's charts, which follow
# every sample, faster than a loaded machine grabs the screen twice) is let be after <seconds>.
settle() {
    local end=$((SECONDS + ${1:-3}))
    until screen_still; do
        [ $SECONDS -lt $end ] || return 0
    done
}
