#!/usr/bin/env bash
# Entering a large directory in kelpcopy as a user meets it, against `ls -l` of the same
# directory in the same run. kelpcopy runs in a fresh process in a detached 80x25 tmux
# session: drive C: chosen, then Enter on the directory in the directory list, timed from
# that Enter until the file list's count row ("N File(s)") reaches the terminal, the
# frame that draws the list (key_ms: one tmux control client sends the key and reads the
# pane, so no process start of the script is timed; build it with `make bench`). Memory:
# the peak RSS of that kelpcopy process and of `ls -l`, from /usr/bin/time -v. Each
# figure is the median of RUNS (5); the sizes are run in turn, and the growth of kelpcopy's
# time from one size to the next is printed after the table.
#
# Both peers meet the same warm caches: the directory's entries and their stats are read
# (`ls -l`, output dropped) just before each timed run of each, since the machine may drop
# page-cache and inode pages unused for a few seconds and the later peer would otherwise
# find them warmer.
#
# Directories, made once under /tmp: 20,000 and 200,000 files of long names (each gets an
# alias, and all share the stem and extension that the aliases are made of).
#
# Usage: bench/enter_directory.sh [path/to/kelpcopy]   (default: build/kelpcopy)
#        SIZES="20000" bench/enter_directory.sh        (a subset)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(realpath "${1:-$here/../build/kelpcopy}")"
runs="${RUNS:-5}"
sizes="${SIZES:-20000 200000}"

[ -x "$bin" ] || { echo "enter_directory: $bin not found (build it first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "enter_directory: needs tmux" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "enter_directory: needs /usr/bin/time (package time)" >&2; exit 1; }

# A drive root holding one directory BIG of `files` files. Made once.
make_directory() {
    local root="$1" files="$2"
    [ -e "$root.complete" ] && return
    echo "enter_directory: making $root (once)" >&2
    rm -rf "$root"
    mkdir -p "$root/BIG"
    awk -v n="$files" -v d="$root/BIG" 'BEGIN {
        for (f = 0; f < n; f++) printf "%s/a file with a long name %d.txt\n", d, f
    }' | xargs -d '\n' -P 8 -n 2000 touch
    touch "$root.complete"
}

. "$here/bench_lib.sh"

# Reads the directory's entries and stats, so that each timed run starts from the same warm state.
warm_root=""
warm() { ls -l "$warm_root/BIG" >/dev/null; }

# "MS KB" of one kelpcopy entering BIG of drive C: over `root`.
kelpcopy_once() {
    local root="$1" files="$2" ms usage pid
    usage="$(mktemp /tmp/kelp-enter-usage.XXXXXX)"
    pid="$usage.pid"
    # Ended by SIGTERM after the list, so that /usr/bin/time outlives it and reports.
    start_pane enter "exec /usr/bin/time -v -o '$usage' sh -c 'echo \$\$ > $pid; exec $bin'" \
        "KELP_DRIVES=C=$root" KELP_MOUSE=0
    wait_pane enter "Select Drive" 30 || return 1
    tm send-keys -t enter Down
    sleep 0.1
    tm send-keys -t enter Enter
    wait_pane enter "Select Directory" 30 || return 1
    tm send-keys -t enter Down
    sleep 0.2
    warm_root="$root"
    ms="$(key_ms enter "$files File(s)" warm)" ||
        { echo "enter_directory: the list never came" >&2; return 1; }
    kill -TERM "$(cat "$pid")"
    local i
    for ((i = 0; i < 500; i++)); do [ -s "$usage" ] && break; sleep 0.01; done
    tmux_cleanup  # the server and its socket, so that the next run's server starts clean
    echo "$ms $(peak_kb "$usage")"
    rm -f "$usage" "$pid"
}

# "MS KB" of one `ls -l` of the directory.
ls_once() {
    local usage start end
    usage="$(mktemp /tmp/kelp-enter-usage.XXXXXX)"
    ls -l "$1" >/dev/null
    start="$(now_ms)"
    /usr/bin/time -v -o "$usage" ls -l "$1" >/dev/null
    end="$(now_ms)"
    echo "$((end - start)) $(peak_kb "$usage")"
    rm -f "$usage"
}

echo "| Files (median of $runs) | kelpcopy ms | ls -l ms | ratio | kelpcopy MB | ls -l MB |"
echo "|---|---|---|---|---|---|"
for files in $sizes; do make_directory "/tmp/kelp-enter-$files" "$files"; done
# The sizes taken in turn, one run of each at a time: the machine's speed drifts, and so the
# figures of every size, and the ratio of two, come from the same spell.
declare -A k_ms k_kb l_ms l_kb  # by size, the figures of its runs
for ((r = 0; r < runs; r++)); do
    for files in $sizes; do
        root="/tmp/kelp-enter-$files"
        read -r ms kb < <(kelpcopy_once "$root" "$files")
        k_ms[$files]+=" $ms" k_kb[$files]+=" $kb"
        read -r ms kb < <(ls_once "$root/BIG")
        l_ms[$files]+=" $ms" l_kb[$files]+=" $kb"
    done
done
declare -A medians
for files in $sizes; do
    # shellcheck disable=SC2086  # the lists are split into their figures
    km="$(printf '%s\n' ${k_ms[$files]} | median)" lm="$(printf '%s\n' ${l_ms[$files]} | median)"
    # shellcheck disable=SC2086
    kk="$(printf '%s\n' ${k_kb[$files]} | median)" lk="$(printf '%s\n' ${l_kb[$files]} | median)"
    medians[$files]="$km"
    printf '| %s | %s | %s | %s | %s | %s |\n' "$files" "$km" "$lm" \
        "$(awk -v a="$km" -v b="$lm" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v k="$kk" 'BEGIN { printf "%.1f", k / 1024 }')" \
        "$(awk -v k="$lk" 'BEGIN { printf "%.1f", k / 1024 }')"
done
# How kelpcopy's time grows: each size's median against the one before it.
before=""
for files in $sizes; do
    [ -n "$before" ] && awk -v a="${medians[$files]}" -v b="${medians[$before]}" -v f="$files" \
        -v e="$before" 'BEGIN { printf "kelpcopy, %s files against %s: %.2fx\n", f, e, a / b }'
    before="$files"
done
