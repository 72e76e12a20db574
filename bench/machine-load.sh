# Every core busy, for the cost scripts (sourced, not run): one spinner per core at the lowest
# priority, so that the program measured competes for the processor as on a loaded machine. The
# script that starts them ends them (stop_load, and in its exit trap).

spinners=()
start_load() {
    local i
    for i in $(seq "$(nproc)"); do
        nice -n 19 bash -c 'while :; do :; done' &
        spinners+=($!)
    done
}
stop_load() {
    local p
    for p in "${spinners[@]}"; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    spinners=()
}
