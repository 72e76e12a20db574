# Processor time of a process in nanoseconds, for the cost scripts (sourced, not run).
#
# /proc/<pid>/stat counts whole clock ticks, a sizeable part of what an idle program uses over a
# minute; schedstat counts nanoseconds, but per thread, and a thread that ends takes its whole
# past with it. So a stretch is measured per thread: each thread's time at the end less its time
# at the start (0 for a thread started meanwhile). Only what a thread that ended in the stretch
# used in it is lost.

# thread_times <pid>: "tid nanoseconds" for each of the process's threads now.
thread_times() {
    local file tid ns _
    for file in /proc/"$1"/task/*/schedstat; do
        tid=${file#/proc/"$1"/task/}
        tid=${tid%/schedstat}
        read -r ns _ <"$file" 2>/dev/null && echo "$tid $ns"
    done
}

# time_since <file of thread_times> <pid>: nanoseconds used since that snapshot, as a whole
# number (awk's %d stops at 2^31 - 1 in some awks; a double holds every count exactly up to
# 2^53 ns, about 104 days).
time_since() {
    thread_times "$2" | awk 'FILENAME == ARGV[1] {start[$1] = $2; next} {used += $2 - ($1 in start ? start[$1] : 0)}
        END {printf "%.0f\n", used}' "$1" -
}
