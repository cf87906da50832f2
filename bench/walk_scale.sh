#!/usr/bin/env bash
# kelpfind's walk at scale, against bfs (and fd) in the same run: wall time from Enter to
# the "No Files Found" screen (kelpfind in a fresh process in a detached 80x25 tmux pane,
# as bench/walk_race.sh drives it), CPU time (user + system) and peak resident memory of
# the whole process (/usr/bin/time). Each figure is the median of RUNS (5).
#
# Trees, made once under /tmp: a chain of 20,000 nested directories; 2,000 chains of 30
# levels; and the machine's own /usr. The open-file limit as the process gets it (high)
# and at `ulimit -n 1024` (soft and hard: no room to raise it). Warm caches.
#
# Usage: bench/walk_scale.sh [path/to/kelpfind]    (default: build/kelpfind)
#        ROWS="chain wide" bench/walk_scale.sh      (a subset: chain wide wide1024 usr usr1024)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(realpath "${1:-$here/../build/kelpfind}")"
runs="${RUNS:-5}"
rows="${ROWS:-chain wide wide1024 usr usr1024}"
name="NOMATCH.XYZ"  # matches nothing anywhere: every tool reads every directory

[ -x "$bin" ] || { echo "walk_scale: $bin not found (build it first)" >&2; exit 1; }
. "$here/walk_lib.sh"
require_tools

# make_chains ROOT CHAINS LEVELS: CHAINS chains of LEVELS nested directories each, made
# one name at a time (a deep chain is far beyond the longest host path). Made once.
make_chains() {
    local root="$1" chains="$2" levels="$3"
    [ -e "$root.complete" ] && return
    echo "walk_scale: making $root (once)" >&2
    [ -e "$root" ] && { echo "walk_scale: remove $root first" >&2; exit 1; }
    mkdir -p "$root"
    python3 - "$root" "$chains" "$levels" <<'PY'
import os, sys
root, chains, levels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
top = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
for c in range(chains):
    name = "C%d" % c if chains > 1 else "LEVEL"
    os.mkdir(name, dir_fd=top)
    fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=top)
    for _ in range(levels - 1):
        os.mkdir("LEVEL", dir_fd=fd)
        below = os.open("LEVEL", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    os.close(fd)
PY
    touch "$root.complete"
}

stats_k="$(mktemp /tmp/kelp-walk-stats.XXXXXX)"
stats_b="$(mktemp /tmp/kelp-walk-stats.XXXXXX)"
trap 'rm -f "$stats_k" "$stats_b"; tmux_cleanup' EXIT

# One row: medians of wall ms, CPU ms and peak MB for kelpfind and bfs on `root`, in turn,
# under the shell prefix `limit` (empty: the limit as it is).
row() {
    local label="$1" root="$2" limit="$3" r
    local kw=() kc=() km=() bw=() bc=() bm=()
    for ((r = 0; r < runs; r++)); do
        kw+=("$(kelpfind_once "$bin" "$root" warm "$stats_k" "$limit")")
        read -r cpu rss <"$stats_k"
        kc+=("$cpu")
        km+=("$rss")
        if [ -n "$limit" ]; then
            bw+=("$(tool_once warm "$stats_b" -- bash -c "$limit; exec bfs '$root' -iname '$name'")")
        else
            bw+=("$(tool_once warm "$stats_b" -- bfs "$root" -iname "$name")")
        fi
        read -r cpu rss <"$stats_b"
        bc+=("$cpu")
        bm+=("$rss")
    done
    mb() { awk '{ printf "%.1f", $1 / 1024 }'; }
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$label" \
        "$(printf '%s\n' "${kw[@]}" | median)" "$(printf '%s\n' "${kc[@]}" | median)" \
        "$(printf '%s\n' "${km[@]}" | median | mb)" \
        "$(printf '%s\n' "${bw[@]}" | median)" "$(printf '%s\n' "${bc[@]}" | median)" \
        "$(printf '%s\n' "${bm[@]}" | median | mb)"
}

chain=/tmp/kelp-walk-chain
wide=/tmp/kelp-walk-wide
case " $rows " in *" chain "*) make_chains "$chain" 1 20000 ;; esac
case " $rows " in *" wide"*) make_chains "$wide" 2000 30 ;; esac

echo "| Tree (median of $runs) | kelpfind ms | CPU ms | MB | bfs ms | CPU ms | MB |"
echo "|---|---|---|---|---|---|---|"
for r in $rows; do
    case "$r" in
        chain) row "20,000 nested directories" "$chain" "" ;;
        wide) row "2,000 chains of 30 levels" "$wide" "" ;;
        wide1024) row "2,000 chains of 30 levels, ulimit -n 1024" "$wide" "ulimit -n 1024" ;;
        usr) row "/usr" /usr "" ;;
        usr1024) row "/usr, ulimit -n 1024" /usr "ulimit -n 1024" ;;
    esac
done
