#!/usr/bin/env bash
# kelpcopy's Copy File(s) as a user meets it, against cp in the same run: a fresh kelpcopy
# in a detached 80x25 tmux session, the files marked and the destination drive chosen;
# the time runs from the Enter on that drive until the file list, shown again when the
# copy has ended, is on the terminal's screen (read with capture-pane every 5 ms). The peer is cp --preserve=timestamps of the same
# files followed by the flush that makes them as safe as kelpcopy's (sync -f of the
# destination for many files, sync -d of the copy for one). Each figure is the median of
# RUNS (5).
#
# Cases: 1,000 files of 4 KB into an empty directory, and one file of 1 GB, each from
# /tmp onto a loop-mounted ext4 image and onto a tmpfs (a second file system for both:
# the kernel's copy cannot cross it). Needs root (mount); the sources are made once.
#
# Usage: bench/copy_race.sh [path/to/kelpcopy]   (default: build/kelpcopy)
#        CASES="many" bench/copy_race.sh          (a subset: many one)
#        TARGETS="ext4" bench/copy_race.sh        (a subset: ext4 tmpfs)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(realpath "${1:-$here/../build/kelpcopy}")"
runs="${RUNS:-5}"
cases="${CASES:-many one}"
targets="${TARGETS:-ext4 tmpfs}"
work=/tmp/kelp-copy-race

[ -x "$bin" ] || { echo "copy_race: $bin not found (build it first)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "copy_race: skipped, it needs root to mount its file systems" >&2; exit 0; }
command -v tmux >/dev/null || apt-get install -y tmux >/dev/null

. "$here/bench_lib.sh"

mounted=()
finish() {
    tmux_cleanup
    local m
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
    rm -f "$work/ext4.img"
}
trap finish EXIT

# The sources, made once: many/SRC of 1,000 files of 4 KB, one/SRC/BIG.DAT of 1 GB.
make_sources() {
    [ -e "$work/sources.complete" ] && return
    echo "copy_race: making the sources (once)" >&2
    rm -rf "$work/many" "$work/one"
    mkdir -p "$work/many/SRC" "$work/one/SRC"
    local i
    for ((i = 0; i < 1000; i++)); do
        head -c 4096 /dev/urandom >"$(printf '%s/many/SRC/F%04d.DAT' "$work" "$i")"
    done
    head -c $((1024 * 1024 * 1024)) /dev/urandom >"$work/one/SRC/BIG.DAT"
    touch "$work/sources.complete"
}

# Mounts the destination file system of a target at $work/TARGET.
mount_target() {
    local target="$1" point="$work/$1"
    mkdir -p "$point"
    case "$target" in
        ext4)
            truncate -s 3G "$work/ext4.img"
            mkfs.ext4 -q -F "$work/ext4.img"
            mount -o loop "$work/ext4.img" "$point"
            ;;
        tmpfs) mount -t tmpfs -o size=3g kelp-copy-race "$point" ;;
    esac
    mounted+=("$point")
}


# Keys typed ahead are dropped by the selection loop: each one waits for its effect.
press() {
    local before
    before="$(tm capture-pane -p -e -t race)"
    tm send-keys -t race "$@"
    local i
    for ((i = 0; i < 500; i++)); do
        [ "$(tm capture-pane -p -e -t race)" != "$before" ] && return 0
        sleep 0.002
    done
    echo "copy_race: no effect of $*" >&2
    return 1
}

# Milliseconds of one Copy File(s) of the files of `source`/SRC to the root of `target`
# (all of them marked), Enter on the destination drive to the file list shown again.
kelpcopy_once() {
    local source="$1" target="$2" files="$3" start end i
    start_pane race "exec '$bin'" "KELP_DRIVES=C=$source,D=$target" KELP_MOUSE=0 KELP_PRINTER=
    wait_pane race "Select Drive" 30
    press Tab
    for i in 1 2 3; do press Down; done  # Copy File(s)
    press Tab
    press Down  # C:
    tm send-keys -t race Enter
    wait_pane race "Select Directory" 30
    press Down  # SRC
    tm send-keys -t race Enter
    wait_pane race "Select File(s)" 30
    for ((i = 0; i < files; i++)); do press +; done
    tm send-keys -t race Enter
    wait_pane race "Select Destination Drive" 30
    press Down  # D:
    start="$(now_ms)"
    tm send-keys -t race Enter
    # The status row: "Copying to D:\" while it runs, "Select File(s)" with the list again.
    # Looked at every 5 ms: a tighter loop keeps tmux from taking the program's output.
    until tm capture-pane -p -t race | grep -qF "Select File(s)"; do
        [ $(($(now_ms) - start)) -lt 300000 ] || { echo "copy_race: the copy never ended" >&2; return 1; }
        sleep 0.005
    done
    end="$(now_ms)"
    tm kill-server 2>/dev/null || true
    echo $((end - start))
}

# Milliseconds of cp of the same files and the flush.
cp_once() {
    local source="$1" target="$2" files="$3" start end
    start="$(now_ms)"
    if [ "$files" -gt 1 ]; then
        cp --preserve=timestamps "$source"/SRC/* "$target"/ && sync -f "$target"
    else
        cp --preserve=timestamps "$source"/SRC/BIG.DAT "$target"/ && sync -d "$target"/BIG.DAT
    fi
    end="$(now_ms)"
    echo $((end - start))
}

# An empty destination, its freed blocks flushed, before each run.
empty() {
    find "$1" -mindepth 1 -delete
    sync
}


make_sources
for target in $targets; do mount_target "$target"; done

echo "| Copy (median ms of $runs) | kelpcopy | cp + flush | ratio |"
echo "|---|---|---|---|"
for c in $cases; do
    case "$c" in
        many) source="$work/many" files=1000 label="1,000 files of 4 KB" flush="sync -f" ;;
        one) source="$work/one" files=1 label="one file of 1 GB" flush="sync -d" ;;
    esac
    for target in $targets; do
        k=() p=()
        for ((r = 0; r < runs; r++)); do
            empty "$work/$target"
            k+=("$(kelpcopy_once "$source" "$work/$target" "$files")")
            [ "$(find "$work/$target" -type f | wc -l)" -eq "$files" ] ||
                { echo "copy_race: kelpcopy did not copy every file" >&2; exit 1; }
            empty "$work/$target"
            p+=("$(cp_once "$source" "$work/$target" "$files")")
        done
        echo "copy_race: $label to $target, each run: kelpcopy ${k[*]}; cp ${p[*]}" >&2
        km="$(printf '%s\n' "${k[@]}" | median)"
        pm="$(printf '%s\n' "${p[@]}" | median)"
        printf '| %s, /tmp to %s | %s | %s (cp + %s) | %s |\n' "$label" "$target" "$km" "$pm" \
            "$flush" "$(awk -v a="$km" -v b="$pm" 'BEGIN { printf "%.2f", a / b }')"
    done
done
