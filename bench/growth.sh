#!/usr/bin/env bash
# klreport alone on the 5-column table at 10,000, 100,000 and 1,000,000 records, to DOCX and HTML: one
# run each, wall time and peak memory (GNU time), and the memory per generated row between sizes. Prints
# a Markdown table for bench/RESULTS.md.
#   bench/growth.sh BUILD_DIR
# BUILD_DIR is a Release build with the benchmarks (klreport and reportrun_bench). The 1,000,000-record
# run needs about 1 GB of memory per KB a row takes.
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "$1" && pwd)"
KLREPORT="$BUILD/tools/klreport/klreport"
WORK="$BUILD/growth"
SIZES=(10000 100000 1000000)
mkdir -p "$WORK/out"
for n in "${SIZES[@]}"; do
    [ -f "$WORK/table_$n.sqlite" ] || python3 "$ROOT/bench/data/make_data.py" "$WORK" --table "$n"
done
"$BUILD/bench/reportrun_bench" --write-templates "$WORK" >/dev/null

echo "| Output | Records | Time (s) | Peak memory (MB) | Memory per row since the smaller size (bytes) |"
echo "|---|---:|---:|---:|---:|"
for fmt in docx html; do
    prev_n=0 prev_kb=0
    for n in "${SIZES[@]}"; do
        out="$WORK/out/table_$n.$fmt"
        /usr/bin/time -f "%e %M" -o "$WORK/time.txt" \
            "$KLREPORT" run "$WORK/table.klf" --db "$WORK/table_$n.sqlite" --quiet -o "$out"
        read -r secs kb < "$WORK/time.txt"
        per_row="–"
        if [ "$prev_n" -gt 0 ]; then
            per_row=$(( (kb - prev_kb) * 1024 / (n - prev_n) ))
        fi
        printf '| %s | %d | %s | %.1f | %s |\n' "${fmt^^}" "$n" "$secs" "$(awk "BEGIN{print $kb/1024}")" "$per_row"
        prev_n=$n prev_kb=$kb
        rm -f "$out"
    done
done
