#!/usr/bin/env bash
# Runs each fuzz target of a libFuzzer build for a while: scripts/fuzz.sh BUILD SECONDS
# TARGET... Each target grows a corpus of its own under BUILD/corpus (the seeds in
# fuzz/corpus stay as they are) and stops at its first finding, whose input is saved under
# BUILD/findings; every target runs whatever the others found, and the script fails at the
# end when any of them found a fault, naming each one with the input that shows it.
set -uo pipefail
build=$1 seconds=$2
shift 2
mkdir -p "$build/findings"
found=()
for target in "$@"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  rm -f "$build/findings/$target-"*
  echo "fuzzing $target for ${seconds}s"
  if "$build/kelp_fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$target-" "$corpus" "fuzz/corpus/$target" \
       >"$build/findings/$target.log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$build/findings/$target.log" || true
    continue
  fi
  tail -n 30 "$build/findings/$target.log" >&2
  input=$(ls -t "$build/findings/$target-"* 2>/dev/null | head -n 1)
  echo "kelp_fuzz_$target found a fault; the input that shows it: ${input:-none saved}" >&2
  found+=("$target: ${input:-see $build/findings/$target.log}")
done
if ((${#found[@]} > 0)); then
  echo "fuzz targets with a finding (replay one with: $build/kelp_fuzz_<target> <input>):" >&2
  printf '  %s\n' "${found[@]}" >&2
  exit 1
fi
echo "no fuzz target found a fault"
