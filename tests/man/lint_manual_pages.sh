#!/bin/sh
# Checks every manual page in the folder given with groff -ww and mandoc -T lint; any
# message fails. Exits 77 (skipped) when neither linter is installed.
set -u
dir=$1
have_groff=$(command -v groff || true)
have_mandoc=$(command -v mandoc || true)
[ -n "$have_groff$have_mandoc" ] || { echo "neither groff nor mandoc installed"; exit 77; }
status=0
count=0
for page in "$dir"/*.1; do
  count=$((count + 1))
  if [ -n "$have_groff" ]; then
    out=$(groff -ww -z -man "$page" 2>&1)
    [ -z "$out" ] || { echo "groff: $page:"; echo "$out"; status=1; }
  fi
  if [ -n "$have_mandoc" ]; then
    out=$(mandoc -T lint "$page" 2>&1) || status=1
    [ -z "$out" ] || { echo "$out"; status=1; }
  fi
done
[ "$count" -gt 0 ] || { echo "no manual pages in $dir"; exit 1; }
echo "$count manual pages checked"
exit $status
