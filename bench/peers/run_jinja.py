#!/usr/bin/env python3
"""Fills an HTML template with Jinja2: run_jinja.py TEMPLATE DATA.json OUT.html"""
import json
import sys

import jinja2

if len(sys.argv) != 4:
    sys.exit("usage: run_jinja.py TEMPLATE DATA.json OUT.html")
with open(sys.argv[1], encoding="utf-8") as f:
    template = jinja2.Environment(autoescape=True).from_string(f.read())
with open(sys.argv[2], encoding="utf-8") as f:
    data = json.load(f)
with open(sys.argv[3], "w", encoding="utf-8") as f:
    for chunk in template.generate(**data):
        f.write(chunk)
