#!/usr/bin/env bash
# Copying many marked files into a large directory with kelpcopy as a user meets it,
# against `cp --preserve=timestamps` of the same files followed by one `sync -f`, in the
# same run. kelpcopy runs in a fresh process in a detached 80x25 tmux session: Copy
# File(s) chosen, SRC entered, every file marked with "+", drive C: chosen; the time runs
# from Enter on DST (a directory without subdirectories: Enter chooses it) until the
# source's file list is back on the screen (key_ms: one tmux control client sends the key
# and reads the pane, so no process start of the script is timed; build it with `make
# bench`). The cp side is timed by the shell (`date` before and after). Each figure is
# the median of RUNS (5); DST is
# brought back to its own entries before each run, and another program makes and removes
# a file in it just before the Enter, so that it has always just changed.
#
# Tree, made once under /tmp: SRC of FILES (1,000) files of 4 KB, DST of ENTRIES
# (20,000) files of long names.
#
# Usage: bench/copy_into_large.sh [path/to/kelpcopy]   (default: build/kelpcopy)
#        FILES=100 ENTRIES=200000 bench/copy_into_large.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(realpath "${1:-$here/../build/kelpcopy}")"
runs="${RUNS:-5}"
files="${FILES:-1000}"
entries="${ENTRIES:-20000}"
root="/tmp/kelp-copy-into-$files-$entries"

[ -x "$bin" ] || { echo "copy_into_large: $bin not found (build it first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "copy_into_large: needs tmux" >&2; exit 1; }

if [ ! -e "$root.complete" ]; then
    echo "copy_into_large: making $root (once)" >&2
    rm -rf "$root"
    mkdir -p "$root/SRC" "$root/DST"
    head -c 4096 /dev/urandom >"$root/block"
    for ((f = 0; f < files; f++)); do printf '%s/SRC/F%04d.TXT\n' "$root" "$f"; done |
        xargs -d '\n' -n 200 sh -c 'for f; do cp "$0" "$f"; done' "$root/block"
    awk -v n="$entries" -v d="$root/DST" 'BEGIN {
        for (f = 0; f < n; f++) printf "%s/a file with a long name %d.txt\n", d, f
    }' | xargs -d '\n' -P 8 -n 2000 touch
    touch "$root.complete"
fi

. "$here/bench_lib.sh"

# DST back to its own entries.
reset_destination() { (cd "$root/SRC" && ls) | (cd "$root/DST" && xargs -r rm -f); }

# DST changed by another program just before the copy starts, as a user meets it after
# making or deleting a file there.
# Both peers start with the same warm caches: the sources' data and DST's entries read just
# before, since this machine reclaims pages left unused for a few seconds (and marking the
# files takes that long).
changed_now() {
    cat "$root"/SRC/* >/dev/null
    ls -f "$root/DST" >/dev/null
    : >"$root/DST/just changed" && rm "$root/DST/just changed"
}

# Keys that wait for their effect: the selection loop drops keys typed ahead.
press() {
    local before i
    before="$(tm capture-pane -p -e -t copy)"
    tm send-keys -t copy "$@"
    for ((i = 0; i < 500; i++)); do
        [ "$(tm capture-pane -p -e -t copy)" != "$before" ] && return 0
        sleep 0.005
    done
    echo "copy_into_large: no effect of $*" >&2
    return 1
}

kelpcopy_once() {
    local ms i
    start_pane copy "exec '$bin'" "KELP_DRIVES=C=$root" KELP_MOUSE=0
    wait_pane copy "Select Drive" 30 || return 1
    press Tab; press Down; press Down; press Down; press Tab   # Copy File(s)
    press Down; press Enter                                    # C:
    wait_pane copy "Select Directory" 30 || return 1
    press Down; press Down; press Enter                        # SRC (after DST)
    wait_pane copy "$files File(s)" 30 || return 1
    for ((i = 0; i < files; i++)); do press -l "+"; done
    press Enter
    wait_pane copy "Select Destination Drive" 30 || return 1
    press Enter                                                # C: (still highlighted)
    wait_pane copy "Select Destination Directory" 30 || return 1
    press Down                                                 # DST
    sleep 0.2
    ms="$(key_ms copy "$files File(s)" changed_now)" || return 1
    tm kill-server 2>/dev/null || true
    [ "$(ls "$root/DST" | wc -l)" -eq $((entries + files)) ] ||
        { echo "copy_into_large: not every file was copied" >&2; return 1; }
    echo "$ms"
}

cp_once() {
    local start end
    changed_now
    start="$(now_ms)"
    cp --preserve=timestamps "$root"/SRC/* "$root/DST/"
    sync -f "$root/DST"
    end="$(now_ms)"
    echo $((end - start))
}

k=() c=()
for ((r = 0; r < runs; r++)); do
    reset_destination
    k+=("$(kelpcopy_once)")
    reset_destination
    c+=("$(cp_once)")
done
reset_destination
km="$(printf '%s\n' "${k[@]}" | median)" cm="$(printf '%s\n' "${c[@]}" | median)"
echo "| Files into entries (median of $runs) | kelpcopy ms | cp + sync -f ms | ratio |"
echo "|---|---|---|---|"
printf '| %s into %s | %s | %s | %s |\n' "$files" "$entries" "$km" "$cm" \
    "$(awk -v a="$km" -v b="$cm" 'BEGIN { printf "%.2f", a / b }')"
