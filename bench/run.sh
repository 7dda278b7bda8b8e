#!/usr/bin/env bash
# Runs every benchmark program built in the given build folder.
set -euo pipefail
build=${1:-build/bench}
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
# The report runs side by side with other engines; the table goes into bench/RESULTS.md.
"$(dirname "$0")/compare.sh" "$build"
