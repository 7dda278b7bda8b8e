#!/usr/bin/env python3
"""Runs every engine on every shape, checks the row counts of the outputs and writes the table of
bench/RESULTS.md (between its table markers; the text around them stays). Called by compare.sh, which
installs the peers and makes the data and the templates first.

  compare.py --klreport PATH --work DIR --results FILE [--runs N] [--sizes small|all]
"""
import argparse
import datetime
import os
import platform
import re
import statistics
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = os.path.join(HERE, "peers")
BEGIN = "<!-- table begin: written by bench/compare.sh -->"
END = "<!-- table end -->"

# (shape, size, expected rows in the output table: the header row included)
SHAPES = [
    ("table", 10000, 10001),
    ("table", 100000, 100001),
    ("md", 1000, 1000 * 11 + 1),
    ("md", 10000, 10000 * 11 + 1),
    # two header rows, a row per 12 records, the total row
    ("xtab", 10000, 834 + 3),
    ("xtab", 100000, 8334 + 3),
]
SHAPE_TEXT = {"table": "table of 5 columns", "md": "master-detail, 10 details each",
              "xtab": "cross-tab, a row per 12 records by 12 months"}
# The engines that can express a shape: the DOCX peers have no pivot of their own.
DOCX_PEER_SHAPES = ("table", "md")


# LibreOffice converts a 100,000-row table slowly (it had not finished after 30 minutes): one run
# each, stopped after this many seconds.
OFFICE_RUNS = 1
OFFICE_TIMEOUT = 600


def engines(args, work):
    """(engine, format, command maker, shapes it runs or None for all); the maker gets shape, size and
    the output file."""
    data = os.path.join(work, "data")
    tpl = os.path.join(work, "templates")
    out = os.path.join(work, "out")

    def klreport(shape, size, out):
        db = os.path.join(data, "%s_%d.sqlite" % (shape, size))
        return [args.klreport, "run", os.path.join(tpl, shape + ".klf"), "--db", db, "--quiet", "-o", out]

    def node(driver, prefix):
        def make(shape, size, out):
            return ["node", os.path.join(PEERS, driver), os.path.join(tpl, "%s_%s.docx" % (prefix, shape)),
                    os.path.join(data, "%s_%d.json" % (shape, size)), out]
        return make

    def jinja(shape, size, out):
        return ["/usr/bin/python3", os.path.join(PEERS, "run_jinja.py"), os.path.join(PEERS, "jinja_%s.html" % shape),
                os.path.join(data, "%s_%d.json" % (shape, size)), out]

    def office(shape, size, pdf):
        """LibreOffice printing klreport's DOCX of the same report to PDF, headless, as template engines
        make PDF; the DOCX is the one the DOCX row of the same shape and size wrote."""
        docx = os.path.join(out, "quillon_klreport_%s_%d.docx" % (shape, size))
        tmp = os.path.join(work, "office")
        os.makedirs(tmp, exist_ok=True)
        profile = "file://" + os.path.join(work, "office-profile")
        made = os.path.join(tmp, os.path.basename(docx)[:-len(".docx")] + ".pdf")
        return ["sh", "-c", 'soffice --headless --norestore "-env:UserInstallation=$1" --convert-to pdf '
                '--outdir "$2" "$3" >/dev/null && mv "$4" "$5"', "office", profile, tmp, docx, made, pdf]

    return [
        ("Quillon (klreport)", "docx", klreport, None),
        ("docxtemplater + pizzip", "docx", node("run_docxtemplater.js", "docxtemplater"), DOCX_PEER_SHAPES),
        ("carbone", "docx", node("run_carbone.js", "carbone"), DOCX_PEER_SHAPES),
        ("Quillon (klreport)", "html", klreport, None),
        ("Jinja2", "html", jinja, None),
        # A PDF's rows are told by the lines that start with a record's number: the plain table only.
        ("Quillon (klreport)", "pdf", klreport, ("table",)),
        ("LibreOffice (klreport's DOCX)", "pdf", office, ("table",)),
    ]


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True,
                          check=True).stdout


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.MULTILINE).group(1))


def count_rows(path, fmt):
    """Table rows of the output: <w:tr> elements of the DOCX body, <tr> elements of the HTML; in a PDF
    the printed lines that start with a record's number (Id or Line), plus the header row."""
    if fmt == "pdf":
        return 1 + sum(1 for line in pdf_text(path).splitlines() if re.match(r"\s*\d+\s", line))
    if fmt == "docx":
        with zipfile.ZipFile(path) as z:
            text = z.read("word/document.xml").decode("utf-8", "replace")
        return len(re.findall(r"<w:tr[ >/]", text))
    with open(path, encoding="utf-8", errors="replace") as f:
        return len(re.findall(r"<tr[ >/]", f.read(), re.IGNORECASE))


def run_once(cmd, timing_file, timeout=None):
    """(ok, seconds, peak KB, first error line) of one run under GNU time."""
    try:
        proc = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", timing_file] + cmd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return False, None, None, "stopped after %d s" % timeout
    with open(timing_file) as f:
        fields = f.read().strip().splitlines()[-1].split()
    seconds, peak = float(fields[0]), int(fields[1])
    error = ""
    if proc.returncode != 0:
        lines = [l for l in proc.stderr.splitlines() if l.strip()]
        error = lines[0] if lines else "exit status %d" % proc.returncode
    return proc.returncode == 0, seconds, peak, error


def measure(cmd, out, fmt, expected, runs, timing_file, timeout=None):
    result = {"ok": False, "seconds": None, "peak": None, "rows": None, "note": "", "pages": None}
    times, peaks = [], []
    for _ in range(runs):
        if os.path.exists(out):
            os.remove(out)
        ok, seconds, peak, error = run_once(cmd, timing_file, timeout)
        if not ok:
            result["note"] = error[:160]
            return result
        times.append(seconds)
        peaks.append(peak)
    result["seconds"] = statistics.median(times)
    result["peak"] = max(peaks)
    try:
        result["rows"] = count_rows(out, fmt)
        if fmt == "pdf":
            result["pages"] = pdf_pages(out)
    except (OSError, zipfile.BadZipFile, KeyError, subprocess.CalledProcessError, AttributeError) as e:
        result["note"] = "output unreadable: %s" % e
        return result
    result["ok"] = result["rows"] == expected
    if not result["ok"]:
        result["note"] = "%d table rows, %d expected" % (result["rows"], expected)
    return result


def version_of(cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "?"


def machine_text(runs, load):
    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    mem_kb = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                mem_kb = int(line.split()[1])
    peers = version_of(["node", "-e", "const p=require('%s/package.json').dependencies;"
                        "console.log(Object.entries(p).map(([k,v])=>k+' '+v).join(', '))" % PEERS])
    jinja = version_of(["/usr/bin/python3", "-c", "import jinja2; print(jinja2.__version__)"])
    return ("Machine: %s, %d cores, %.0f GiB memory, %s %s, load average %.1f when the runs began. "
            "Date: %s UTC. Node.js %s (%s), Jinja2 %s on Python %s. Each figure is the median wall time of %d runs of the whole program (start-up, reading "
            "the data, writing the file) and the largest peak resident memory (GNU time) of those runs."
            % (cpu, os.cpu_count(), mem_kb / 1048576.0, platform.system(), platform.release(), load,
               datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M"),
               version_of(["node", "--version"]), peers, jinja,
               version_of(["/usr/bin/python3", "-c", "import platform; print(platform.python_version())"]), runs))


def ratio(value, base):
    if value is None or base is None or base <= 0:
        return "–"
    return "%.1f×" % (value / base)


def goal_text(rows):
    """The targets of the side-by-side run, each with its figures and whether it is met: 100,000 rows to
    DOCX in at most a third of carbone's time and half of its peak memory, at most 1 KB of memory per
    generated row, master-detail 10,000 x 10 to DOCX in at most half of carbone's time, and 100,000 rows
    to HTML no slower than Jinja2."""
    by_key = {(s, n, e, f): r for s, n, e, f, r, _ in rows if r["ok"]}
    ours = lambda shape, size, fmt: by_key.get((shape, size, "Quillon (klreport)", fmt))
    lines = ["Targets:", ""]

    def target(text, q, peer, limit, what):
        if not q or not peer or q[what] is None or peer[what] is None:
            lines.append("- %s: not measured." % text)
            return
        share = q[what] / peer[what]
        unit = (lambda v: "%.3f s" % v) if what == "seconds" else (lambda v: "%.1f MB" % (v / 1024.0))
        lines.append("- %s: %s against %s (%.0f%%): %s." % (text, unit(q[what]), unit(peer[what]), 100 * share,
                                                           "met" if share <= limit else "not met"))

    carbone = lambda shape, size: by_key.get((shape, size, "carbone", "docx"))
    target("100,000 rows to DOCX in at most a third of carbone's time", ours("table", 100000, "docx"),
           carbone("table", 100000), 1 / 3, "seconds")
    target("100,000 rows to DOCX in at most half of carbone's peak memory", ours("table", 100000, "docx"),
           carbone("table", 100000), 1 / 2, "peak")
    small, large = ours("table", 10000, "docx"), ours("table", 100000, "docx")
    if small and large:
        per_row = (large["peak"] - small["peak"]) * 1024.0 / 90000
        lines.append("- At most 1 KB of memory per generated row (peak at 100,000 rows less peak at 10,000, "
                     "over 90,000): %.0f bytes: %s." % (per_row, "met" if per_row <= 1024 else "not met"))
    else:
        lines.append("- At most 1 KB of memory per generated row: not measured.")
    target("Master-detail 10,000 x 10 to DOCX in at most half of carbone's time", ours("md", 10000, "docx"),
           carbone("md", 10000), 1 / 2, "seconds")
    target("100,000 rows to HTML no slower than Jinja2", ours("table", 100000, "html"),
           by_key.get(("table", 100000, "Jinja2", "html")), 1, "seconds")
    return "\n".join(lines)


def table_text(rows, runs, load):
    lines = [machine_text(runs, load), "",
             "The ratio columns are the peer's figure divided by Quillon's for the same output format "
             "(above 1×: Quillon is faster or smaller).", "",
             "| Shape | Records | Engine | Output | Rows checked | Median time (s) | Peak memory (MB) "
             "| Time vs Quillon | Memory vs Quillon |",
             "|---|---:|---|---|---|---:|---:|---:|---:|"]
    for shape, size, engine, fmt, r, base in rows:
        checked = "yes" if r["ok"] else ("no: " + r["note"] if r["note"] else "no")
        if r["ok"] and r["pages"]:
            checked += ", %d pages" % r["pages"]
        secs = "%.3f" % r["seconds"] if r["seconds"] is not None else "–"
        peak = "%.1f" % (r["peak"] / 1024.0) if r["peak"] is not None else "–"
        is_base = engine.startswith("Quillon")
        t = "1.0×" if is_base and r["ok"] else ratio(r["seconds"], base["seconds"] if base and base["ok"] else None)
        m = "1.0×" if is_base and r["ok"] else ratio(r["peak"], base["peak"] if base and base["ok"] else None)
        if not r["ok"]:
            t = m = "–"
        lines.append("| %s | %d | %s | %s | %s | %s | %s | %s | %s |"
                     % (SHAPE_TEXT[shape], size, engine, fmt.upper(), checked, secs, peak, t, m))
    lines += ["", goal_text(rows)]
    lines += ["", "Growth (time of the larger size divided by the smaller, 10× the records: 10 is linear):", "",
              "| Shape | Engine | Output | Growth |", "|---|---|---|---:|"]
    by_key = {(s, n, e, f): r for s, n, e, f, r, _ in rows}
    for shape, small, large in (("table", 10000, 100000), ("md", 1000, 10000), ("xtab", 10000, 100000)):
        for engine, fmt in sorted({(e, f) for s, _, e, f, _, _ in rows if s == shape}, key=lambda k: (k[1], k[0])):
            a, b = by_key.get((shape, small, engine, fmt)), by_key.get((shape, large, engine, fmt))
            if a and b and a["ok"] and b["ok"]:
                growth = "%.1f" % (b["seconds"] / a["seconds"]) if a["seconds"] > 0 else "–"
            else:
                growth = "–"
            lines.append("| %s | %s | %s | %s |" % (SHAPE_TEXT[shape], engine, fmt.upper(), growth))
    return "\n".join(lines)


def write_results(path, text):
    block = BEGIN + "\n" + text + "\n" + END
    old = ""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if BEGIN in old and END in old:
        new = old[:old.index(BEGIN)] + block + old[old.index(END) + len(END):]
    else:
        new = "# Report runs side by side\n\n" + block + "\n" + old
    with open(path, "w", encoding="utf-8") as f:
        f.write(new)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--klreport", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--results", required=True)
    p.add_argument("--runs", type=int, default=5)
    args = p.parse_args()
    outdir = os.path.join(args.work, "out")
    os.makedirs(outdir, exist_ok=True)
    timing = os.path.join(args.work, "time.txt")
    load = os.getloadavg()[0]
    rows = []
    for shape, size, expected in SHAPES:
        base = {}
        for engine, fmt, make, shapes in engines(args, args.work):
            if shapes is not None and shape not in shapes:
                continue
            name = re.sub(r"[^a-z0-9]+", "_", engine.lower()).strip("_")
            out = os.path.join(outdir, "%s_%s_%d.%s" % (name, shape, size, fmt))
            office = engine.startswith("LibreOffice")
            r = measure(make(shape, size, out), out, fmt, expected, OFFICE_RUNS if office else args.runs, timing,
                        OFFICE_TIMEOUT if office else None)
            if engine.startswith("Quillon"):
                base[fmt] = r
            print("%-24s %-5s %-6s %7d  %s" % (engine, fmt, shape, size,
                  "%.3f s %.1f MB" % (r["seconds"], r["peak"] / 1024.0) if r["ok"] else "NOT OK: " + r["note"]),
                  flush=True)
            rows.append((shape, size, engine, fmt, r, base.get(fmt)))
    write_results(args.results, table_text(rows, args.runs, load))
    print("written: %s" % args.results)


if __name__ == "__main__":
    sys.exit(main())
