#!/usr/bin/env bash
# Runs each fuzz target of a libFuzzer build for a while: scripts/fuzz.sh BUILD SECONDS
# TARGET... Each target grows a corpus of its own under BUILD/corpus (the seeds in
# fuzz/corpus stay as they are) and stops at its first finding, whose input is saved under
# BUILD/findings; then this script stops too and fails.
set -euo pipefail
build=$1 seconds=$2
shift 2
mkdir -p "$build/findings"
for target in "$@"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/kelp_fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
         -artifact_prefix="$build/findings/$target-" "$corpus" "fuzz/corpus/$target" \
         >"$build/findings/$target.log" 2>&1; then
    tail -n 30 "$build/findings/$target.log" >&2
    echo "kelp_fuzz_$target found a fault; the input that shows it:" >&2
    ls -t "$build/findings/$target-"* 2>/dev/null | head -n 1 >&2
    echo "replay it with: $build/kelp_fuzz_$target <that file>" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$build/findings/$target.log" || true
done
