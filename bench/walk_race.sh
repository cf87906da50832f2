#!/usr/bin/env bash
# kelpfind's whole-drive search started as a user starts it, against bfs, fd and find in
# the same run. kelpfind runs in a fresh process in a detached 80x25 tmux session: the
# name is typed, and the time runs from Enter until the screen that says no file was
# found reaches the terminal.
# The others run with their output thrown away. Each figure is the median of RUNS (5).
#
# Trees, made once under /tmp: 30,000 directories of 1,000,000 files; 10,000 directories
# of 100,000 files; one directory of 200,000 files; and the machine's own /usr. Warm
# caches always; caches dropped (root only) for all but the one directory.
#
# Usage: bench/walk_race.sh [path/to/kelpfind]   (default: build/kelpfind)
#        TREES="flat usr" bench/walk_race.sh      (a subset: big small flat usr)
#        COLD=0 bench/walk_race.sh                (warm caches only)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(realpath "${1:-$here/../build/kelpfind}")"
runs="${RUNS:-5}"
trees="${TREES:-big usr small flat}"
cold="${COLD:-1}"
name="NOMATCH.XYZ"  # matches nothing anywhere: every tool reads every directory

[ -x "$bin" ] || { echo "walk_race: $bin not found (build it first)" >&2; exit 1; }
. "$here/walk_lib.sh"
require_tools
can_drop=0
if [ "$cold" = 1 ] && [ "$(id -u)" -eq 0 ] && { sync; echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    can_drop=1
fi

# A tree of `top` directories of `sub` subdirectories each, `files` files in every one of
# them; names of several forms, a third of them too long for 8.3. Made once.
make_tree() {
    local root="$1" top="$2" sub="$3" files="$4"
    [ -e "$root.complete" ] && return
    echo "walk_race: making $root (once)" >&2
    rm -rf "$root"
    mkdir -p "$root"
    local t s
    for ((t = 0; t < top; t++)); do
        echo "$root/D$t"
        for ((s = 0; s < sub; s++)); do echo "$root/D$t/sub directory $s"; done
    done | xargs -d '\n' mkdir -p
    { echo "$root"; find "$root" -mindepth 1 -type d; } | awk -v n="$files" '{
        for (f = 0; f < n; f++) {
            if (f % 3 == 0) printf "%s/a long file name %d.data\n", $0, f
            else if (f % 3 == 1) printf "%s/F%d.TXT\n", $0, f
            else printf "%s/readme%d.c\n", $0, f
        }
    }' | xargs -d '\n' -P 8 -n 2000 touch
    touch "$root.complete"
}

make_flat() {
    local root="$1" files="$2"
    [ -e "$root.complete" ] && return
    echo "walk_race: making $root (once)" >&2
    rm -rf "$root"
    mkdir -p "$root"
    awk -v n="$files" -v r="$root" 'BEGIN {
        for (f = 0; f < n; f++) {
            if (f % 2 == 0) printf "%s/file number %d.dat\n", r, f
            else printf "%s/F%d.TXT\n", r, f
        }
    }' | xargs -d '\n' -P 8 -n 2000 touch
    touch "$root.complete"
}

# One row: the medians of kelpfind, find, fd and bfs on `root`, each run `runs` times in
# turn so that the machine's drift touches every tool alike.
race() {
    local label="$1" root="$2" mode="$3" r
    local k=() f=() d=() b=()
    for ((r = 0; r < runs; r++)); do
        k+=("$(kelpfind_once "$bin" "$root" "$mode")")
        f+=("$(tool_once "$mode" -- find "$root" -iname "$name")")
        d+=("$(tool_once "$mode" -- fdfind -u -i -g "$name" "$root")")
        b+=("$(tool_once "$mode" -- bfs "$root" -iname "$name")")
    done
    printf '| %s, %s | %s | %s | %s | %s |\n' "$label" "$mode" \
        "$(printf '%s\n' "${k[@]}" | median)" "$(printf '%s\n' "${f[@]}" | median)" \
        "$(printf '%s\n' "${d[@]}" | median)" "$(printf '%s\n' "${b[@]}" | median)"
}

big=/tmp/kelp-walk-1m
small=/tmp/kelp-walk-100k
flat=/tmp/kelp-walk-flat
for tree in $trees; do
    case "$tree" in
        big) make_tree "$big" 100 299 33 ;;
        small) make_tree "$small" 100 99 10 ;;
        flat) make_flat "$flat" 200000 ;;
    esac
done

echo "| Tree (median ms of $runs) | kelpfind | find -iname | fd -u -i -g | bfs -iname |"
echo "|---|---|---|---|---|"
for tree in $trees; do
    case "$tree" in
        big) race "30,000 dirs, 1,000,000 files" "$big" warm ;;
        usr) race "/usr" /usr warm ;;
        small) race "10,000 dirs, 100,000 files" "$small" warm ;;
        flat) race "one directory of 200,000 files" "$flat" warm ;;
    esac
done
if [ "$can_drop" = 1 ]; then
    for tree in $trees; do
        case "$tree" in
            big) race "30,000 dirs, 1,000,000 files" "$big" cold ;;
            usr) race "/usr" /usr cold ;;
            small) race "10,000 dirs, 100,000 files" "$small" cold ;;
        esac
    done
fi
