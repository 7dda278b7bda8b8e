#!/usr/bin/env python3
"""Checks the language data files and writes them as constant C++ tables.

Each file data/<module>.lang holds one language's texts, keyed by message id name:

    # comment lines start with '#'; blank lines are ignored
    @module   Qnalutf8_de
    @name     German
    @base     Qnalutf8_engus
    qnm_menu_Report = "&Bericht"

Entries a file does not list take the text of its base: the English table (Qnalutf8_engus, which
lists every id and has no base) or one of the pseudo-tables in bases/ (Qnalutf8_engus_copy). Values
are double-quoted; the only escapes are \\" \\\\ \\r \\n \\t.

Every problem is reported as FILE:LINE: message, and any problem fails the run:
  - a malformed line, an unknown directive or escape, a control character inside a value;
  - an unknown id, an id listed twice;
  - @module not matching the file name or not in LanguageOrder.txt, @name not the name given there,
    a name used twice, a base that does not exist;
  - entry 0 not empty, entry 2 (the file-dialog filter) not naming "(*.qn)|*.qn";
  - placeholders ("%s", "%d", ...) not those of the English text in the English order (a "%" before
    ":" or at the end, or before anything but a format letter, is text, not a placeholder);
  - a vertical bar (between a short and a long hint) where the English text has none, or the other
    way round.

  make_language_tables.py --out DIR FILE.lang...   checks the files and writes the C++ into DIR
  make_language_tables.py --check FILE.lang...     checks only (against English, bases and the order)
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
IDS_FILE = os.path.join(HERE, "MessageIds.txt")
ORDER_FILE = os.path.join(HERE, "LanguageOrder.txt")
BASES_DIR = os.path.join(HERE, "bases")
DATA_DIR = os.path.join(HERE, "data")
ENGLISH = "Qnalutf8_engus"

ESCAPES = {'"': '"', "\\": "\\", "r": "\r", "n": "\n", "t": "\t"}
PLACEHOLDER = re.compile(r"%(?:\d+:)?-?\d*(?:\.\d+)?[duefgnmpsxDUEFGNMPSX]")
ENTRY = re.compile(r"^(\w+)\s*=\s*\"")
FILTER_ID = 2
FILTER_TEXT = "(*.qn)|*.qn"


class Problems:
    def __init__(self):
        self.items = []

    def add(self, where, line, message):
        self.items.append(f"{where}:{line}: {message}" if line else f"{where}: {message}")


def read_ids():
    with open(IDS_FILE, encoding="utf-8") as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def read_order():
    order = []
    with open(ORDER_FILE, encoding="utf-8") as f:
        for l in f:
            if l.strip() and not l.startswith("#"):
                module, name = l.strip().split(None, 1)
                order.append((module, name.strip()))
    return order


def parse_value(text, where, line, problems):
    """The text of a quoted value starting just after its opening quote; None when malformed."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            if text[i + 1:].strip():
                problems.add(where, line, "text after the closing quote")
                return None
            return "".join(out)
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in ESCAPES:
                problems.add(where, line, "unknown escape " + text[i:i + 2] + " (only \\\" \\\\ \\r \\n \\t)")
                return None
            out.append(ESCAPES[text[i + 1]])
            i += 2
            continue
        if ord(c) < 0x20 or 0x7F <= ord(c) < 0xA0:
            problems.add(where, line, f"control character U+{ord(c):04X} in a value (write \\t, \\r, \\n)")
            return None
        out.append(c)
        i += 1
    problems.add(where, line, "no closing quote")
    return None


class LangFile:
    def __init__(self, path, known_ids, problems):
        self.path = path
        self.directives = {}
        self.entries = {}  # id name -> text
        self.lines = {}  # id name or directive -> line number
        where = os.path.relpath(path)
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                l = raw.rstrip("\r\n").strip()
                if not l or l.startswith("#"):
                    continue
                if l.startswith("@"):
                    parts = l[1:].split(None, 1)
                    key = parts[0]
                    if key not in ("module", "name", "base"):
                        problems.add(where, number, f"unknown directive @{key}")
                    elif key in self.directives:
                        problems.add(where, number, f"@{key} given twice")
                    else:
                        self.directives[key] = parts[1].strip() if len(parts) > 1 else ""
                        self.lines[key] = number
                    continue
                m = ENTRY.match(l)
                if not m:
                    problems.add(where, number, "expected: id = \"text\"")
                    continue
                name = m.group(1)
                value = parse_value(l[m.end():], where, number, problems)
                if value is None:
                    continue
                if name not in known_ids:
                    problems.add(where, number, f"unknown id {name}")
                elif name in self.entries:
                    problems.add(where, number, f"{name} listed twice (first at line {self.lines[name]})")
                else:
                    self.entries[name] = value
                    self.lines[name] = number
        self.where = where
        self.module = self.directives.get("module", "")
        self.name = self.directives.get("name", "")
        self.base = self.directives.get("base")


def load_bases(ids, problems):
    """English and the pseudo-tables of bases/, resolved to full lists of texts, by module name."""
    known = set(ids)
    english = LangFile(os.path.join(DATA_DIR, ENGLISH + ".lang"), known, problems)
    missing = [i for i in ids if i not in english.entries]
    if missing:
        problems.add(english.where, 0, "the English table lacks " + ", ".join(missing[:5]) +
                     (" ..." if len(missing) > 5 else ""))
    if english.base:
        problems.add(english.where, english.lines["base"], "the English table has no base")
    resolved = {ENGLISH: [english.entries.get(i, "") for i in ids]}
    if os.path.isdir(BASES_DIR):
        for f in sorted(os.listdir(BASES_DIR)):
            if f.endswith(".lang"):
                base = LangFile(os.path.join(BASES_DIR, f), known, problems)
                check_module_name(base, problems)
                if base.base != ENGLISH:
                    problems.add(base.where, base.lines.get("base", 0), f"a base table is based on {ENGLISH}")
                resolved[base.module] = [base.entries.get(i, t) for i, t in zip(ids, resolved[ENGLISH])]
    return english, resolved


def check_module_name(lang, problems):
    stem = os.path.splitext(os.path.basename(lang.path))[0]
    if lang.module != stem:
        problems.add(lang.where, lang.lines.get("module", 0),
                     f"@module is {lang.module or 'missing'}, the file name says {stem}")


def placeholders(text):
    return PLACEHOLDER.findall(text.replace("%%", ""))


def check_table(lang, texts, english, ids, problems):
    def report(i, message):
        problems.add(lang.where, lang.lines.get(ids[i], 0), f"{ids[i]}: {message}")

    if texts[0] != "":
        report(0, "entry 0 must be empty")
    if FILTER_TEXT not in texts[FILTER_ID]:
        report(FILTER_ID, f"the file filter must name {FILTER_TEXT}")
    for i, (text, reference) in enumerate(zip(texts, english)):
        if placeholders(text) != placeholders(reference):
            report(i, f"placeholders {placeholders(text)} where English has {placeholders(reference)}")
        if text.count("|") != reference.count("|"):
            report(i, f"{text.count('|')} vertical bars where English has {reference.count('|')}")


def check_files(paths, problems):
    """The languages of the files, in start-up order: (module, name, texts) each."""
    ids = read_ids()
    order = read_order()
    order_names = dict(order)
    english_file, bases = load_bases(ids, problems)
    english = bases[ENGLISH]
    by_module = {}
    names = {}
    for path in paths:
        if os.path.abspath(path) == os.path.abspath(english_file.path):
            lang, texts = english_file, english
        else:
            lang = LangFile(path, set(ids), problems)
            if lang.base not in bases or lang.base is None:
                problems.add(lang.where, lang.lines.get("base", 0),
                             f"@base must be one of {', '.join(sorted(bases))}")
                continue
            texts = [lang.entries.get(i, t) for i, t in zip(ids, bases[lang.base])]
        check_module_name(lang, problems)
        if lang.module not in order_names:
            problems.add(lang.where, lang.lines.get("module", 0),
                         f"module {lang.module} is not in {os.path.basename(ORDER_FILE)}")
        elif lang.name != order_names[lang.module]:
            problems.add(lang.where, lang.lines.get("name", 0),
                         f"@name must be \"{order_names[lang.module]}\" for {lang.module}")
        if lang.name in names:
            problems.add(lang.where, lang.lines.get("name", 0), f"the name {lang.name} is used by {names[lang.name]}")
        names[lang.name] = lang.where
        if lang.module in by_module:
            problems.add(lang.where, 0, f"module {lang.module} given twice")
        check_table(lang, texts, english, ids, problems)
        by_module[lang.module] = (lang.module, lang.name, texts)
    started = [by_module[m] for m, _ in order if m in by_module]
    return ids, started


def cpp_literal(text):
    out = ['u"']
    for c in text:
        o = ord(c)
        if c in '"\\':
            out.append("\\" + c)
        elif c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif o < 0x7F:
            out.append(c)
        elif o <= 0xFFFF:
            out.append(f"\\u{o:04X}")
        else:
            out.append(f"\\U{o:08X}")
    out.append('"')
    return "".join(out)


GENERATED = "// Generated by make_language_tables.py from the files in languages/; do not edit.\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def write_outputs(out_dir, ids, languages):
    os.makedirs(out_dir, exist_ok=True)
    enum = ",\n".join(f"    {name}" for name in ids)
    names = ",\n".join(f'    "{name}"' for name in ids)
    write(os.path.join(out_dir, "KLReportMessageIds.h"), f"""{GENERATED}// The message ids: one per text of the user interface, in the order of every language table.
#pragma once
#include <cstdint>

enum TQNMessageID : std::uint16_t {{
{enum}
}};
inline constexpr int QNMessageCount = {len(ids)};

// The names of the ids, for diagnostics and tests.
inline constexpr const char* QNMessageIdNames[QNMessageCount] = {{
{names}
}};
""")
    externs = "".join(f"extern const TQNAMessages {m}_Messages;\n" for m, _, _ in languages)
    write(os.path.join(out_dir, "QNALanguageTables.h"), f"""{GENERATED}// The message table of every language that has a data file.
#pragma once
#include "KLReportLocalize.h"

{externs}""")
    rows = "".join(f'    {{"{m}", {cpp_literal(n)}, &{m}_Messages}},\n' for m, n, _ in languages)
    write(os.path.join(out_dir, "QNALanguageList.cpp"), f"""{GENERATED}#include "QNALanguageModules.h"
#include "QNALanguageTables.h"

namespace {{
const TQNALanguageModule Modules[] = {{
{rows}}};
}}  // namespace

std::span<const TQNALanguageModule> QNALanguageModules() {{
    return Modules;
}}
""")
    for module, _, texts in languages:
        entries = "".join(f"    {cpp_literal(t)},  // {i}\n" for i, t in zip(ids, texts))
        write(os.path.join(out_dir, f"{module}_Messages.cpp"), f"""{GENERATED}#include "QNALanguageTables.h"

const TQNAMessages {module}_Messages = {{
{entries}}};
""")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--out", help="folder for the generated C++")
    group.add_argument("--check", action="store_true", help="check the files only")
    parser.add_argument("files", nargs="+", help="language data files (.lang)")
    args = parser.parse_args()
    problems = Problems()
    ids, languages = check_files(args.files, problems)
    if problems.items:
        print("\n".join(problems.items), file=sys.stderr)
        print(f"{len(problems.items)} problem(s) in the language data", file=sys.stderr)
        return 1
    if args.out:
        write_outputs(args.out, ids, languages)
    else:
        print(f"{len(languages)} language file(s) checked, no problems")
    return 0


if __name__ == "__main__":
    sys.exit(main())
