#!/bin/sh
# Every test of every test program in the build folder given has a readable, stable name:
# no parameter printed as the bytes of its object (heap addresses that change per build).
set -u
build=$1
status=0
count=0
for program in "$build"/kelp_*_tests; do
  [ -x "$program" ] || continue
  count=$((count + 1))
  bytes=$("$program" --gtest_list_tests | grep -- '-byte object' | head -3)
  [ -z "$bytes" ] || { echo "$(basename "$program"): a parameter printed as its bytes:"; echo "$bytes"; status=1; }
done
[ "$count" -gt 0 ] || { echo "no test programs in $build"; exit 1; }
echo "$count test programs checked"
exit $status
