#!/usr/bin/env bash
# The program's answers that need no desktop: --help, --version and a wrong argument are answered
# before any display or bus is touched, and a session it cannot start in is said in one line,
# never with Qt's abort. Run with no display and no bus at all.
#
# usage: run-command-line.sh <mireval>
set -euo pipefail

mireval=${1:?program}
fail() {
    echo "e2e[command-line]: FAIL: $*" >&2
    exit 1
}
note() { echo "e2e[command-line]: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"

# run <env assignments...> -- <arguments...>: the program in an environment of nothing else;
# sets status, and out and err to what it printed.
run() {
    local vars=()
    while [ "$1" != "--" ]; do
        vars+=("$1")
        shift
    done
    shift
    status=0
    env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS=detect_leaks=0 \
        "${vars[@]}" "$mireval" "$@" >"$work/out" 2>"$work/err" || status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}
lines() { printf '%s\n' "$1" | grep -c .; }

# Each asked with no display and no bus, and with a display that does not exist: the answer is the
# same, so nothing was touched first.
for display in "" "DISPLAY=:97"; do
    for help in --help -h; do
        run $display -- "$help"
        [ "$status" -eq 0 ] || fail "$help $display: status $status ($err)"
        [ -z "$err" ] || fail "$help $display said on stderr: $err"
        [[ ${out%%$'\n'*} == 'usage: mireval'* ]] || fail "$help: no usage line: $out"
        grep -q -- '--version' <<<"$out" || fail "$help does not name --version: $out"
    done
    for version in --version -v; do
        run $display -- "$version"
        [ "$status" -eq 0 ] || fail "$version $display: status $status ($err)"
        [ "$out" = "mireval $(sed -n 's/^project(Mireval VERSION \([0-9.]*\).*/\1/p' \
            "$(dirname "$0")/../../CMakeLists.txt")" ] || fail "$version said: $out"
    done
    # Wrong arguments: one line on stderr with the usage, status 2.
    for wrong in --bogus -x stray "-platform" "--help=yes"; do
        run $display -- $wrong
        [ "$status" -eq 2 ] || fail "'$wrong' $display: status $status ($out$err)"
        [ -z "$out" ] || fail "'$wrong' printed on stdout: $out"
        [ "$(lines "$err")" -eq 1 ] || fail "'$wrong': not one line: $err"
        grep -q -- "'$wrong'.*usage: mireval" <<<"$err" || fail "'$wrong': $err"
    done
done
# Every option Qt documents for QGuiApplication and QApplication (its X11 ones among them) is left to
# Qt, with its value where it takes one: after each, --version is still read and answered.
for option in "-platform xcb" "--platform xcb" "-platformpluginpath /nowhere" "-platformtheme gtk3" \
    "-plugin evdevtouch" "-qmljsdebugger=port:1234,block" "-qwindowgeometry 100x100+5+5" \
    "-qwindowicon x.png" "-qwindowtitle Title" "-reverse" "-session abc" "-testability" \
    "-style fusion" "-style=fusion" "-stylesheet a.qss" "-stylesheet=a.qss" "-widgetcount" \
    "-display :0" "-geometry 100x100+5+5" "-title Title" "-icon x.png" "-name mireval2" \
    "-visual TrueColor" "-fn fixed" "-font fixed" "-bg red" "-background red" "-fg red" \
    "-foreground red" "-btn red" "-button red" "-ncols 16" "-cmap" "-im none" "-inputstyle root" \
    "-nograb" "-dograb" "-sync" "--sync" "-name mireval2 -geometry 10x10 -nograb"; do
    run DISPLAY=:97 -- $option --version
    [ "$status" -eq 0 ] || fail "'$option': status $status ($err)"
    [ "$out" = "mireval $(sed -n 's/^project(Mireval VERSION \([0-9.]*\).*/\1/p' \
        "$(dirname "$0")/../../CMakeLists.txt")" ] || fail "'$option' --version said: $out"
done
# ... and one that takes a value wants it; options Qt does not document stay refused.
for wrong in "-name" "-geometry" "-display" "-widgetcount=1" "-names" "-nograbs" "-stylefusion"; do
    run -- $wrong
    [ "$status" -eq 2 ] || fail "'$wrong': status $status ($out$err)"
    [ "$(lines "$err")" -eq 1 ] || fail "'$wrong': not one line: $err"
    grep -q -- "'$wrong'.*usage: mireval" <<<"$err" || fail "'$wrong': $err"
done
note "Qt's documented options passed on, others refused"

# A wrong argument after a good one is still wrong; help wins over what follows it.
run -- -reverse --bogus
[ "$status" -eq 2 ] || fail "-reverse --bogus: status $status"
run -- --help --bogus
[ "$status" -eq 0 ] || fail "--help --bogus: status $status"
note "help, version and wrong arguments answered without a display"

# A Wayland session without XWayland: one line saying an X display is needed, status 1.
run WAYLAND_DISPLAY=wayland-0 -- 
[ "$status" -eq 1 ] || fail "Wayland without X: status $status ($err)"
[ "$(lines "$err")" -eq 1 ] || fail "Wayland without X: not one line: $err"
grep -q 'X display' <<<"$err" || fail "Wayland without X: $err"
grep -q 'XWayland' <<<"$err" || fail "Wayland without X does not name XWayland: $err"
# No display at all: likewise.
run --
[ "$status" -eq 1 ] || fail "no display: status $status ($err)"
[ "$(lines "$err")" -eq 1 ] || fail "no display: not one line: $err"
# A display whose X server is gone (from the environment or -display): likewise, naming it, never
# Qt's abort.
for display in "DISPLAY=:97 --" "DISPLAY=:97 WAYLAND_DISPLAY=wayland-0 --" "-- -display :97" \
    "DISPLAY=:97 -- -platform xcb"; do
    run $display
    [ "$status" -eq 1 ] || fail "dead display ($display): status $status ($err)"
    [ "$(lines "$err")" -eq 1 ] || fail "dead display ($display): not one line: $err"
    grep -q 'X display :97 cannot be reached' <<<"$err" || fail "dead display ($display): $err"
done
note "sessions without an X display said in one line"

# QT_QPA_PLATFORM is the session's choice for every Qt program: with an X display the program runs
# on it whatever the variable names (here a Wayland plugin that is not even there).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
    for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.2; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=":$(head -n1 "$work/display")"
    # The server answers the test before the program is asked to use it.
    for _ in $(seq 300); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done
    DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 ||
        fail "Xvfb on $display does not answer: $(tail -n 3 "$work/xvfb.log")"
    env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS=detect_leaks=0 \
        DISPLAY="$display" WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland \
        "$mireval" >"$work/out" 2>"$work/err" &
    app=$!
    shown=""
    for _ in $(seq 600); do
        kill -0 "$app" 2>/dev/null || break
        if DISPLAY=$display xdotool search --pid "$app" >/dev/null 2>&1; then
            shown=yes
            break
        fi
        sleep 0.2
    done
    status=0
    kill -0 "$app" 2>/dev/null || {
        wait "$app" || status=$?
        server="Xvfb is running"
        kill -0 "$xvfb" 2>/dev/null || server="Xvfb has ended: $(tail -n 3 "$work/xvfb.log")"
        fail "QT_QPA_PLATFORM=wayland: ended with status ${status:-0}: $(cat "$work/err") ($server)"
    }
    [ -n "$shown" ] || fail "QT_QPA_PLATFORM=wayland: no window on the X display"
    kill -TERM "$app"
    status=0
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "QT_QPA_PLATFORM=wayland: status $status after SIGTERM: $(cat "$work/err")"
    note "QT_QPA_PLATFORM=wayland with an X display: runs on X"
fi
note "passed"
