#!/bin/sh
# Every manual page in the folder given names each setting that the programs read.
set -u
dir=$1
status=0
for page in "$dir"/*.1; do
  for setting in KELP_DRIVES KELP_FLOPPIES KELP_MOUSE KELP_LINES KELP_PRINTER; do
    grep -q "$setting" "$page" || { echo "$page does not name $setting"; status=1; }
  done
done
exit $status
