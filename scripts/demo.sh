#!/usr/bin/env bash
# Runs the examples: builds the sample shop database with the sqlite3 tool, makes every example's
# report with klreport and prints where the reports are. Called by `make demo` with the build folder.
#   scripts/demo.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "$1" && pwd)"
KLREPORT="$BUILD/tools/klreport/klreport"
EXAMPLES="$ROOT/examples"
OUT="$ROOT/build/demo"

if [ ! -x "$KLREPORT" ]; then
    echo "demo: $KLREPORT is not built" >&2
    exit 2
fi
if ! command -v sqlite3 >/dev/null; then
    echo "demo: the sqlite3 command-line tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

mkdir -p "$OUT"
DB="$OUT/shop.sqlite"
rm -f "$DB"
sqlite3 "$DB" < "$EXAMPLES/shop.sql"
echo "sample database: $DB"

# Every examples/NAME.args is one example: its first line is the template (in examples/), the other
# lines are klreport's options, one argument per line.
shopt -s nullglob
status=0
made=()
for args in "$EXAMPLES"/*.args; do
    name="$(basename "$args" .args)"
    mapfile -t lines < "$args"
    template="$EXAMPLES/${lines[0]}"
    options=("${lines[@]:1}")
    for ext in html txt docx pdf; do
        report="$OUT/$name.$ext"
        if "$KLREPORT" run "$template" --db "$DB" "${options[@]}" --quiet -o "$report"; then
            made+=("$report")
        else
            echo "demo: the example $name failed (exit status $?)" >&2
            status=1
        fi
    done
done

echo "reports made:"
for report in "${made[@]}"; do
    echo "  $report"
done
exit $status
