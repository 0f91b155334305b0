#!/usr/bin/env python3
"""One line of coverage per folder of the program, from `llvm-cov export
-summary-only` on stdin: lines and branches taken, in per cent.

    python3 tools/coverage-summary.py SOURCE_DIR < coverage.json
"""
import json
import os
import sys

FOLDERS = ["model", "numeric", "platform", "ui", "dpart", "region", "modelling", "app"]


def main():
    root = os.path.realpath(sys.argv[1]) + os.sep
    export = json.load(sys.stdin)
    totals = {f: [0, 0, 0, 0] for f in FOLDERS + ["total"]}
    for entry in export["data"][0]["files"]:
        name = os.path.realpath(entry["filename"])
        if not name.startswith(root):
            continue
        folder = name[len(root):].split(os.sep)[0]
        if folder not in totals:
            continue
        s = entry["summary"]
        for key in (folder, "total"):
            t = totals[key]
            t[0] += s["lines"]["covered"]
            t[1] += s["lines"]["count"]
            t[2] += s["branches"]["covered"]
            t[3] += s["branches"]["count"]

    def pct(part, whole):
        return f"{100.0 * part / whole:.1f}" if whole else "-"

    cells = [f"{k} {pct(t[0], t[1])}/{pct(t[2], t[3])}" for k, t in totals.items() if t[1]]
    print("coverage, lines/branches %: " + ", ".join(cells))


if __name__ == "__main__":
    main()
