# Sourced by the benchmark scripts: the tmux pane of scripts/tmux_pane.sh, and the clock,
# median and memory readings every script times its runs with.
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/tmux_pane.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The peak resident KB that /usr/bin/time -v wrote into the file $1.
peak_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# enter_ms SESSION TEXT [HOOK]: milliseconds from an Enter sent to SESSION until TEXT reaches
# its terminal, read from the pane's output as it comes (one line per escape sequence, so
# that a text ends a line as soon as it is drawn; no polling of the screen adds to it). HOOK
# (a command) runs just before the Enter. Fails when TEXT never comes.
enter_ms() {
    local session="$1" text="$2" hook="${3:-}" output watcher start end
    output="$(mktemp -u /tmp/kelp-bench-pane.XXXXXX)"
    mkfifo "$output"
    timeout 120 grep -q -m 1 -F "$text" < <(stdbuf -o0 tr '\033' '\n' <"$output") &
    watcher=$!
    tm pipe-pane -t "$session" -o "cat > '$output'"
    sleep 0.1
    if [ -n "$hook" ]; then "$hook"; fi
    start="$(now_ms)"
    tm send-keys -t "$session" Enter
    if ! wait "$watcher"; then
        rm -f "$output"
        return 1
    fi
    end="$(now_ms)"
    rm -f "$output"
    echo $((end - start))
}

# key_ms SESSION TEXT [HOOK]: as enter_ms, timed by kelp_pane_timer, which sends the Enter
# and watches the pane from one tmux control client, so that the time holds no process start
# or pipe hop of this script (milliseconds with two decimals). The tool is KELP_PANE_TIMER,
# by default the one built beside the benchmarked program $bin.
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
