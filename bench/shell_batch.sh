#!/usr/bin/env bash
# Lines per second of a batch file as a user meets it: a fresh kelpshell running a batch
# file of LINES `echo` lines (default 10,000, after @echo off) into a file, against dash
# running the same lines as a script, in the same run; the median of RUNS (default 9) of
# each, and the peak memory of one run of each (/usr/bin/time -v). Target: within 4x dash.
# Usage: bench/shell_batch.sh [path/to/kelpshell]   (default: build/kelpshell)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/bench_lib.sh"
bin="${1:-$here/../build/kelpshell}"
lines="${LINES_COUNT:-10000}"
runs="${RUNS:-9}"
[ -x "$bin" ] || { echo "shell_batch: $bin not found (build it first)" >&2; exit 1; }
command -v dash >/dev/null || { echo "shell_batch: dash is not installed" >&2; exit 1; }

dir="$(mktemp -d /tmp/kelp-shell-bench.XXXXXX)"
trap 'rm -rf "$dir"' EXIT
{
    printf '@echo off\r\n'
    for ((i = 1; i <= lines; i++)); do printf 'echo line %d of the batch file\r\n' "$i"; done
} >"$dir/T.BAT"
for ((i = 1; i <= lines; i++)); do printf 'echo line %d of the batch file\n' "$i"; done >"$dir/t.sh"

# Milliseconds of one run of a command line, from its start to its end.
millis() {
    local start end
    start="$(date +%s%N)"
    "$@" >"$dir/out.$(basename "$1")" </dev/null
    end="$(date +%s%N)"
    echo $(((end - start) / 1000000))
}
rss() { /usr/bin/time -v "$@" 2>&1 >/dev/null </dev/null | awk '/Maximum resident/ { print $6 }'; }

cd "$dir"
export KELP_DRIVES="C=$dir"
kelp=() dash_=()
for ((r = 0; r < runs; r++)); do
    kelp+=("$(millis "$bin" T.BAT)")
    dash_+=("$(millis dash t.sh)")
done
k="$(printf '%s\n' "${kelp[@]}" | median)"
d="$(printf '%s\n' "${dash_[@]}" | median)"
cmp -s "$dir/out.$(basename "$bin")" "$dir/out.dash" || { echo "shell_batch: outputs differ" >&2; exit 1; }
printf '%d echo lines: kelpshell %d ms (%s KB), dash %d ms (%s KB), %.1fx (target: within 4x)\n' \
    "$lines" "$k" "$(rss "$bin" T.BAT)" "$d" "$(rss dash t.sh)" \
    "$(awk -v k="$k" -v d="$d" 'BEGIN { print (d > 0 ? k / d : 0) }')"
