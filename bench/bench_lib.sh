# Sourced by the benchmark scripts: the tmux pane of scripts/tmux_pane.sh, and the clock,
# median and memory readings every script times its runs with.
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/tmux_pane.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The peak resident KB that /usr/bin/time -v wrote into the file $1.
peak_kb() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }
