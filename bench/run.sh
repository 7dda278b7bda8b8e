#!/usr/bin/env bash
# Runs every benchmark program built in the given build folder, then the report runs side by side with
# other engines (the table goes into bench/RESULTS.md) and klreport alone up to 1,000,000 records
# (growth.sh, printed). A program that fails is named at the end; the others still run.
set -euo pipefail
build=${1:-build/bench}
failed=()
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 || failed+=("$(basename "$b")")
done
"$(dirname "$0")/compare.sh" "$build" || failed+=(compare.sh)
"$(dirname "$0")/growth.sh" "$build" || failed+=(growth.sh)
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
