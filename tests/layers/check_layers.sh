#!/usr/bin/env bash
# Fails, naming the lines, where a folder includes a header of a layer above it:
# platform < console < helpers < the programs and the shell, which include no other program;
# inside the platform, disk/ and terminal/ include nothing of each other.
set -u
cd "$1" || exit 2
programs="menu filemanager finder shell launcher"
above_platform="console helpers $programs"
above_console="helpers $programs"
status=0
check() {  # check FOLDER FORBIDDEN...
  local folder=$1; shift
  local pattern
  pattern=$(printf '%s|' "$@"); pattern=${pattern%|}
  if grep -rnE "^#include \"($pattern)/" "$folder" --include='*.h' --include='*.cpp'; then
    echo "$folder includes a layer above it" >&2
    status=1
  fi
}
check platform $above_platform
# The platform's rooms: the disk and the terminal know nothing of each other.
check platform/disk platform/terminal
check platform/terminal platform/disk
check console $above_console
check helpers $programs
for p in $programs; do
  others=()
  for q in $programs; do [ "$q" = "$p" ] || others+=("$q"); done
  check "$p" "${others[@]}"
done
exit $status
