#!/usr/bin/env bash
# Memory kept across appearances and departures of a status-notifier watcher: the real program
# runs in a virtual X server with a private session bus and the single-icon layout (a lone ring,
# which goes to a status-notifier host when one is there and to the strip otherwise); a watcher
# with a host comes and goes, each time waited for until the ring has moved, and the program's
# resident memory is read before the first cycle, after a warm-up and after the last one.
#
# usage: bench/watcher-soak.sh <mireval> <mireval_fake_watcher> [cycles=150]
#   (an optimised build; the watcher stand-in is built with the tests). The program's log lands
#   in $SOAK_OUT when that names a folder.
set -euo pipefail
mireval=${1:?program (an optimised build)}
watcher=${2:?status-notifier watcher stand-in (tests/e2e/FakeStatusNotifierWatcher.cpp)}
cycles=${3:-150}
warmup=10
[ "$cycles" -gt "$warmup" ] || warmup=0
tag=watcher-soak
out=${SOAK_OUT:-}
keep_out=1
[ -n "$out" ] || { out=$(mktemp -d); keep_out=0; }
mkdir -p "$out"
# shellcheck source=../tests/e2e/e2e-lib.sh
source "$(dirname "$0")/../tests/e2e/e2e-lib.sh"
need Xvfb openbox xdotool xprop xwininfo dbus-daemon dbus-send
trap 'cleanup; [ "$keep_out" = 1 ] || rm -rf "$out"' EXIT

start_desktop 1280 800
use_home soak
write_settings singleIcon ring '["cpu"]'
start_program soak
wait_for 60 has_strip || fail "the ring did not show in the strip"

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
watcher_there() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher | grep -q "boolean true"
}
sleep 5
before=$(rss)
warm=$before
for ((i = 1; i <= cycles; i++)); do
    "$watcher" host 2>>"$work/watcher.log" &
    watcher_pid=$!
    wait_for 20 watcher_there || fail "cycle $i: the watcher did not start"
    wait_for 20 no_strip || fail "cycle $i: the ring did not go to the watcher's host"
    kill "$watcher_pid"
    wait "$watcher_pid" 2>/dev/null || true
    wait_for 20 has_strip || fail "cycle $i: the ring did not come back to the strip"
    [ "$i" -eq "$warmup" ] && warm=$(rss)
done
sleep 5
after=$(rss)
kill -0 "$app" || fail "the program ended"
echo "watcher-soak: $cycles cycles; RSS ${before} kB before, ${warm} kB after $warmup cycles, ${after} kB after"
LC_ALL=C awk -v w="$warm" -v a="$after" -v n=$((cycles - warmup)) \
    'BEGIN { printf "watcher-soak: %.1f kB kept per cycle after the warm-up\n", (a - w) / n }'
