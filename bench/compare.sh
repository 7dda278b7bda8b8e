#!/usr/bin/env bash
# Report runs side by side: the same data and table shapes through klreport (DOCX, HTML and PDF),
# docxtemplater with pizzip and carbone (DOCX), Jinja2 (HTML) and LibreOffice printing klreport's DOCX
# to PDF; the figures go into bench/RESULTS.md.
#   bench/compare.sh BUILD_DIR [RUNS]
# BUILD_DIR is a Release build with the benchmarks (it holds klreport and reportrun_bench). Installs
# what is missing: GNU time, Jinja2 (Debian's python3-jinja2), Node.js and the pinned peers (npm ci),
# LibreOffice's Writer without a GUI and poppler's PDF tools.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD_DIR [RUNS]" >&2
    exit 2
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "$1" && pwd)"
RUNS="${2:-5}"
KLREPORT="$BUILD/tools/klreport/klreport"
WRITER="$BUILD/bench/reportrun_bench"
WORK="$BUILD/compare"
PEERS="$ROOT/bench/peers"

for tool in "$KLREPORT" "$WRITER"; do
    if [ ! -x "$tool" ]; then
        echo "compare: $tool is not built" >&2
        exit 2
    fi
done

# The tools of the measurement and of the peers.
missing=()
[ -x /usr/bin/time ] || missing+=(time)
/usr/bin/python3 -c "import jinja2" 2>/dev/null || missing+=(python3-jinja2)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v soffice >/dev/null || missing+=(libreoffice-writer-nogui)
command -v pdftotext >/dev/null || missing+=(poppler-utils)
if [ ${#missing[@]} -gt 0 ]; then
    echo "compare: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The peers at the versions of package-lock.json, once per change of the lock file.
stamp="$PEERS/node_modules/.quillon-lock"
if ! cmp -s "$PEERS/package-lock.json" "$stamp" 2>/dev/null; then
    (cd "$PEERS" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$PEERS/package-lock.json" "$stamp"
fi

# The data and the templates, the same for every engine.
mkdir -p "$WORK"
if [ ! -f "$WORK/data/.made" ] || [ "$ROOT/bench/data/make_data.py" -nt "$WORK/data/.made" ]; then
    echo "compare: making the data"
    python3 "$ROOT/bench/data/make_data.py" "$WORK/data"
    touch "$WORK/data/.made"
fi
python3 "$PEERS/make_templates.py" "$WORK/templates"
"$WRITER" --write-templates "$WORK/templates"

python3 "$ROOT/bench/compare.py" --klreport "$KLREPORT" --work "$WORK" --results "$ROOT/bench/RESULTS.md" \
    --runs "$RUNS"
