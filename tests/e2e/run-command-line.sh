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
        printf '%s\n' "$out" | head -n1 | grep -q '^usage: mireval' || fail "$help: no usage line: $out"
        printf '%s\n' "$out" | grep -q -- '--version' || fail "$help does not name --version: $out"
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
        printf '%s\n' "$err" | grep -q -- "'$wrong'.*usage: mireval" || fail "'$wrong': $err"
    done
done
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
printf '%s\n' "$err" | grep -q 'X display' || fail "Wayland without X: $err"
printf '%s\n' "$err" | grep -q 'XWayland' || fail "Wayland without X does not name XWayland: $err"
# No display at all: likewise.
run --
[ "$status" -eq 1 ] || fail "no display: status $status ($err)"
[ "$(lines "$err")" -eq 1 ] || fail "no display: not one line: $err"
note "sessions without an X display said in one line"
note "passed"
