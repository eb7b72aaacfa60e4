#!/usr/bin/env python3
"""Renders the README as GitHub does (cmark-gfm, tables on) and checks that every table cell comes
from a table row of the source: a paragraph written straight under a table, without a blank line
between, would be taken into the table as one more row."""
import html
import re
import subprocess
import sys

readme = sys.argv[1]
source = open(readme, encoding="utf-8").read()
rendered = subprocess.run(["cmark-gfm", "-e", "table", readme], check=True,
                          capture_output=True, text=True).stdout
row_lines = [line for line in source.splitlines() if line.lstrip().startswith("|")]
tables = rendered.count("<table>")
stray = []
for cell in re.findall(r"<td[^>]*>(.*?)</td>", rendered, re.S):
    text = html.unescape(re.sub(r"<[^>]+>", "", cell)).strip()
    words = text.split()[:4]
    if words and not any(" ".join(words) in " ".join(line.split()) for line in row_lines):
        stray.append(text[:80])
if tables == 0:
    sys.exit("no table rendered: is the renderer working?")
if stray:
    sys.exit("cells that are no table row of the source:\n  " + "\n  ".join(stray))
print(f"{tables} tables, every cell from a table row")
