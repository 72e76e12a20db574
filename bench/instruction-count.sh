# Instructions processes run in user space over a stretch, from the processor's counters, for the
# cost scripts (sourced, not run). Unlike processor time they hardly change when other programs
# crowd the machine. Where the counters cannot be read (perf missing or not allowed, a virtual
# machine that does not pass them on), nothing is counted and the scripts show "-".

# counting_instructions: whether perf can count this machine's instructions.
counting_instructions() {
    command -v perf >/dev/null && perf stat -x, -e instructions:u -- true 2>&1 >/dev/null | grep -q '^[0-9]'
}

counters=()
# start_counting <dir> <pid...>: counts each process's instructions into <dir>/instructions.<pid>.
start_counting() {
    local dir=$1 p
    shift
    for p in "$@"; do
        perf stat -x, -e instructions:u -p "$p" -o "$dir/instructions.$p" >/dev/null 2>&1 &
        counters+=($!)
    done
}
# stop_counting: ends the counts started.
stop_counting() {
    local c
    for c in "${counters[@]}"; do
        kill -INT "$c" 2>/dev/null || true
        wait "$c" 2>/dev/null || true
    done
    counters=()
}
# instructions <dir> <pid>: the count, empty when there is none.
instructions() {
    awk -F, '$3 ~ /^instructions/ && $1 ~ /^[0-9]+$/ {print $1}' "$1/instructions.$2" 2>/dev/null
}
