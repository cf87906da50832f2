# Sourced by the benchmark scripts: the tmux pane of scripts/tmux_pane.sh, and the clock,
# median and memory readings every script times its runs with.
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/tmux_pane.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The peak resident KB that /usr/bin/time -v wrote into the file $1.
peak_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# key_ms SESSION TEXT [HOOK]: milliseconds (two decimals) from an Enter sent to SESSION
# until TEXT reaches its terminal, timed by kelp_pane_timer: one tmux control client sends
# the Enter and reads the pane's output as it comes, so that the time holds no process
# start or pipe hop of this script and no polling of the screen. HOOK (a command) runs just
# before. Fails when TEXT never comes. The tool is KELP_PANE_TIMER, by default the one
# built beside the benchmarked program $bin (`make bench`).
key_ms() {
    local session="$1" text="$2" hook="${3:-}"
    local timer="${KELP_PANE_TIMER:-$(dirname "${bin:-.}")/kelp_pane_timer}"
    if [ ! -x "$timer" ]; then
        echo "key_ms: $timer not found (build it with make bench, or set KELP_PANE_TIMER)" >&2
        return 1
    fi
    if [ -n "$hook" ]; then "$hook"; fi
    "$timer" "$sock" "$session" "$text"
}
