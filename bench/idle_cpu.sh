#!/usr/bin/env bash
# CPU time of an idle Kelp program: kelp_keyview in a detached 80x25 tmux session, left
# alone for a few seconds (IDLE_SECONDS, default 5). Target: under 0.05 s.
# Usage: bench/idle_cpu.sh [path/to/kelp_keyview]   (default: build/kelp_keyview)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../build/kelp_keyview}"
seconds="${IDLE_SECONDS:-5}"
command -v tmux >/dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 1; }
[ -x "$bin" ] || { echo "idle_cpu: $bin not found (build it first)" >&2; exit 1; }

. "$here/../scripts/tmux_pane.sh"
start_pane bench "exec '$bin'"
wait_pane bench 'Key 0:' 10 || exit 1
pid="$(tm display-message -p -t bench '#{pane_pid}')"

# utime + stime, in clock ticks (fields 14 and 15; the name in parentheses may hold blanks)
ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
before="$(ticks)"
sleep "$seconds"
after="$(ticks)"
awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "idle CPU over %d s: %.3f s (target: under 0.05 s)\n", s, t / hz }'
