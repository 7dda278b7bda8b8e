#!/usr/bin/env python3
"""Makes the benchmark data, the same for every engine: a SQLite database for klreport and a JSON
file for the other engines, from one fixed sequence.

  make_data.py OUTDIR
  make_data.py OUTDIR --table N    only table_N.sqlite (for klreport's growth runs, bench/growth.sh)

Shapes:
  table_N    one table "rows" of N records, 5 columns (Id, Name, City, Amount, Day)
  md_N       N masters (Id, Name, City) with 10 details each (MasterId, Line, Product, Qty, Price)
  xtab_N     one table "sales" of N records (Customer, Quarter, Month, Amount): 12 months in a row per
             customer, for a cross-tab of a row per customer (N / 12 of them) and a column per month,
             each record in a cell of its own
"""
import json
import os
import sqlite3
import sys

TABLE_SIZES = (10000, 100000)
MASTER_SIZES = (1000, 10000)
XTAB_SIZES = (10000, 100000)
DETAILS_PER_MASTER = 10

NAMES = ["Ada", "Bruno", "Chiara", "Dmitri", "Elif", "Farid", "Greta", "Hugo", "Ines", "Jonas"]
CITIES = ["Lisbon", "Oslo", "Krakow", "Ghent", "Turin", "Aarhus", "Porto", "Brno", "Lyon", "Graz"]
PRODUCTS = ["Tea", "Coffee", "Cocoa", "Mug", "Kettle", "Filter", "Spoon", "Jar", "Grinder", "Tray"]


class Sequence:
    """A small linear congruential generator: the same numbers on every machine."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return (self.state >> 8) % bound


def table_rows(count):
    seq = Sequence(17)
    rows = []
    for i in range(1, count + 1):
        name = "%s %s" % (NAMES[seq.next(10)], NAMES[seq.next(10)])
        amount = seq.next(10000000) / 100.0
        day = "2026-%02d-%02d" % (1 + seq.next(12), 1 + seq.next(28))
        rows.append({"Id": i, "Name": name, "City": CITIES[seq.next(10)], "Amount": amount, "Day": day})
    return rows


def master_rows(count):
    seq = Sequence(29)
    masters = []
    for i in range(1, count + 1):
        details = []
        for line in range(1, DETAILS_PER_MASTER + 1):
            details.append({"MasterId": i, "Line": line, "Product": PRODUCTS[seq.next(10)],
                            "Qty": 1 + seq.next(20), "Price": seq.next(10000) / 100.0})
        masters.append({"Id": i, "Name": "%s %s" % (NAMES[seq.next(10)], NAMES[seq.next(10)]),
                        "City": CITIES[seq.next(10)], "details": details})
    return masters


def sales_rows(count):
    rows = []
    for i in range(count):
        month = i % 12 + 1
        rows.append({"Customer": "Customer %d" % (i // 12), "Quarter": (month - 1) // 3 + 1, "Month": month,
                     "Amount": (i * 37 % 10000) / 100.0})
    return rows


def write_sqlite(path, statements):
    if os.path.exists(path):
        os.remove(path)
    con = sqlite3.connect(path)
    for sql, values in statements:
        if values is None:
            con.execute(sql)
        else:
            con.executemany(sql, values)
    con.commit()
    con.close()


def write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False)


def write_table_sqlite(out, rows):
    write_sqlite(os.path.join(out, "table_%d.sqlite" % len(rows)), [
        ("CREATE TABLE rows (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Amount REAL, Day TEXT)", None),
        ("INSERT INTO rows VALUES (:Id, :Name, :City, :Amount, :Day)", rows),
    ])


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[1] == "--table" and args[2].isdigit():
        os.makedirs(args[0], exist_ok=True)
        write_table_sqlite(args[0], table_rows(int(args[2])))
        return
    if len(args) != 1:
        sys.exit("usage: make_data.py OUTDIR [--table N]")
    out = args[0]
    os.makedirs(out, exist_ok=True)
    for n in TABLE_SIZES:
        rows = table_rows(n)
        write_table_sqlite(out, rows)
        write_json(os.path.join(out, "table_%d.json" % n), {"rows": rows})
    for n in MASTER_SIZES:
        masters = master_rows(n)
        details = [d for m in masters for d in m["details"]]
        write_sqlite(os.path.join(out, "md_%d.sqlite" % n), [
            ("CREATE TABLE masters (Id INTEGER PRIMARY KEY, Name TEXT, City TEXT)", None),
            ("CREATE TABLE details (MasterId INTEGER REFERENCES masters(Id), Line INTEGER, Product TEXT,"
             " Qty INTEGER, Price REAL)", None),
            ("CREATE INDEX details_master ON details (MasterId, Line)", None),
            ("INSERT INTO masters VALUES (:Id, :Name, :City)",
             [{k: m[k] for k in ("Id", "Name", "City")} for m in masters]),
            ("INSERT INTO details VALUES (:MasterId, :Line, :Product, :Qty, :Price)", details),
        ])
        write_json(os.path.join(out, "md_%d.json" % n), {"masters": masters})
    for n in XTAB_SIZES:
        sales = sales_rows(n)
        write_sqlite(os.path.join(out, "xtab_%d.sqlite" % n), [
            ("CREATE TABLE sales (Customer TEXT, Quarter INTEGER, Month INTEGER, Amount REAL)", None),
            ("INSERT INTO sales VALUES (:Customer, :Quarter, :Month, :Amount)", sales),
        ])
        write_json(os.path.join(out, "xtab_%d.json" % n), {"sales": sales})


if __name__ == "__main__":
    main()
