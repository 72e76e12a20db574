# Waits for a settled screen and finds windows, for the end-to-end scripts (sourced): instead of a
# fixed pause, the state a script is about to read or photograph has stopped changing, however
# loaded the machine. Needs ImageMagick's import, xdotool and DISPLAY set.

# wait_for <seconds> <command...>: polls until the command succeeds; false when it did not in time.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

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

# holds <grep arguments...>: the text on standard input, read to its end, matches. `cmd | grep -q`
# ends grep at the first match, and a command still writing then dies of SIGPIPE, which pipefail
# reports as the pipeline failing.
holds() {
    local text
    text=$(cat)
    grep -q "$@" <<<"$text"
}

# find_windows <xdotool search arguments...>: the ids of the windows found, one a line; false when
# none. xdotool ends its search with an X error (and a partial list) when a window it looks at
# goes away meanwhile (a tooltip, a menu closing), which a busy desktop does all the time: such a
# search is made again.
find_windows() {
    local out attempt
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        if out=$(xdotool search "$@" 2>&1); then
            grep -E '^[0-9]+$' <<<"$out"
            return
        fi
        case $out in *"X Error"*) continue ;; esac
        return 1
    done
    return 1
}
# no_windows <xdotool search arguments...>: true when the search finds none.
no_windows() { [ -z "$(find_windows "$@")" ]; }
