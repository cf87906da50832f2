#!/usr/bin/env bash
# Takes the README's pictures: starts the real programs in tmux at 80x25 on a small drive
# made here, waits for each screen and draws it with the code page 437 font and the 16 PC
# colours (ansilove, from the PC's text video memory) into screenshots/*.png.
# Usage: screenshots/make_screenshots.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
"$here/../scripts/deps.sh" ansilove tmux
cmake --build "$build" --target kelp_capture_to_screen >/dev/null

work=$(mktemp -d /tmp/kelp-screenshots-XXXXXX)
. "$here/../scripts/tmux_pane.sh"
cleanup() { tmux_cleanup; rm -rf "$work"; }
trap cleanup EXIT

# The drive: a few directories and files with fixed times, and a menu of some items.
drive="$work/drive"
mkdir -p "$drive"/{DOCS,GAMES,SRC/KELP,MENU}
for f in LETTER.TXT REPORT.DOC BUDGET.XLS NOTES.TXT README PLAN.TXT; do
  head -c $(( (${#f} * 977) % 9000 + 120 )) /dev/zero | tr '\0' 'x' >"$drive/DOCS/$f"
done
echo "todo" >"$drive/SRC/KELP/NOTES.TXT"
echo "hello" >"$drive/GAMES/CHESS.EXE"
find "$drive" -exec touch -d '2026-03-14 10:30' {} +
touch -d '2025-11-02 16:05' "$drive/DOCS/BUDGET.XLS" "$drive/DOCS/README"
printf '%s\r\n' ' 0  0  5  1  15  14 ' '*** KELP-MENU ***' \
  ' 0  0 DOS Functions' 'Kelpcopy.exe' ' 1  0 Find a File' 'Kelpfind.exe' \
  ' 2  0 Edit Notes' 'vi notes.txt' ' 3  0 Disk Usage' 'du -sh .' \
  ' 4  0 Host Shell' 'bash' >"$drive/MENU/menu.lst"

# Starts PROGRAM in a fresh pane (a fresh server) in the drive's MENU directory.
start() {
  tm kill-server 2>/dev/null || true
  start_pane shot "cd '$drive/MENU' && exec '$build/$1'" "KELP_DRIVES=C=$drive" KELP_MOUSE=0
}
keys() { tm send-keys -t shot "$@"; }
# Waits (at most 10 s) until the screen shows TEXT.
wait_for() {
  wait_pane shot "$1" 10 && return 0
  tm capture-pane -p -t shot >&2
  exit 1
}
screen() { tm capture-pane -p -e -t shot; }
# Waits (at most 10 s) until the screen, colours included, differs from BEFORE.
wait_change() {
  for _ in $(seq 200); do
    [ "$(screen)" != "$1" ] && return 0
    sleep 0.05
  done
  echo "make_screenshots: the screen did not change" >&2
  exit 1
}
# Draws the screen as it is now into screenshots/NAME.png.
shoot() {
  tm capture-pane -p -e -N -t shot | "$build/kelp_capture_to_screen" >"$work/$1.bin"
  ansilove -q -t bin -c 80 -b 9 -i -o "$here/$1.png" "$work/$1.bin"
  echo "screenshots/$1.png"
}

start kelpmenu
wait_for "Disk Usage"
shoot menu
keys F5
wait_for "Page(s) in Menu"
keys Down
wait_for "Background"
shoot setup

start kelpfind
wait_for "Filename to find.."
# Keys typed ahead are thrown away, so each one waits for its effect.
before=$(screen)
keys Down
wait_change "$before"
typed=""
for c in n o t e s . t x t; do
  typed+=$c
  keys -l "$c"
  wait_for "Filename to find.. $typed"
done
keys Enter
wait_for "Found file.. NOTES.TXT"
shoot kelpfind

if [ -x "$build/kelpcopy" ]; then
  start kelpcopy
  wait_for "Select Drive"
  before=$(screen)
  keys Down
  wait_change "$before"
  keys Enter
  wait_for "Select Directory"
  before=$(screen)
  keys Down
  wait_change "$before"
  keys Enter
  wait_for "Select File(s)"
  shoot kelpcopy
else
  echo "make_screenshots: no kelpcopy in $build yet: its picture is left out"
fi
