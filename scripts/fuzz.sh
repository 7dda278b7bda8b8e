#!/usr/bin/env bash
# Runs every fuzz target of a QUILLON_FUZZ build (make fuzz builds one and calls this).
#
#   scripts/fuzz.sh BUILD            each target explores for FUZZ_TIME seconds (default 60)
#   FUZZ_RUNS=N FUZZ_SEED=S scripts/fuzz.sh BUILD
#                                    each target runs its seeds, then N inputs from seed S: the same
#                                    inputs on every run, as CI does
#   FUZZ_RUNS_TARGET=N               another number of runs for one target (FUZZ_RUNS_template_fuzz=...)
#   FUZZ_JOBS=J                      targets run J at a time (default 1)
#
# fuzz/TARGET.dict is the target's dictionary, fuzz/TARGET.flags holds further libFuzzer flags.
#   FUZZ_TARGETS="a_fuzz b_fuzz"     only these targets
#
# The seed corpora in fuzz/corpus are read, never written: new inputs go to BUILD/fuzz-corpus/TARGET.
# A crash, a leak, an undefined behaviour or a timeout is kept in BUILD/fuzz-findings/TARGET/ and makes
# the script fail; add the input to the target's seed corpus once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:?usage: scripts/fuzz.sh BUILD}
TIME=${FUZZ_TIME:-60}
JOBS=${FUZZ_JOBS:-1}
TARGETS=${FUZZ_TARGETS:-$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')}

run_target() {
  local t=$1 work="$BUILD/fuzz-corpus/$1" findings="$BUILD/fuzz-findings/$1" log="$BUILD/fuzz-logs/$1.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local limits=(-max_total_time="$TIME")
  if [ -n "${FUZZ_RUNS:-}" ]; then
    local own="FUZZ_RUNS_$t"
    limits=(-runs="${!own:-$FUZZ_RUNS}" -seed="${FUZZ_SEED:-1}")
    rm -rf "$work" && mkdir -p "$work"  # the same start every time: the seeds alone
  fi
  local dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  local flags=()
  [ -f "fuzz/$t.flags" ] && read -r -a flags <"fuzz/$t.flags"
  local status=0
  "$BUILD/fuzz/$t" "${limits[@]}" "${dict[@]}" "${flags[@]}" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  local runs cov found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  found=$(find "$findings" -type f | wc -l)
  printf '%-22s runs %-9s %-20s findings %s\n' "$t" "${runs:-?}" "${cov:-cov: ?}" "$found"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    echo "  $t failed (status $status); see $log and $findings" >&2
    return 1
  fi
}

failed=0
running=0
for t in $TARGETS; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
