#!/usr/bin/env python3
"""Per-file line and branch coverage of the product code, in one table form
for both builds (scripts/coverage.sh runs it).

  coverage_table.py gcov --top TOP --build BUILD [--gcov PROGRAM]
      The Win32 build: every gcov notes file below BUILD, with the counts
      its programs wrote under Wine. A source compiled into more than one
      object (the library's platform-free files, inline functions of
      headers) is counted once: a line or branch is taken when any object
      took it. After the table, the lines of each file that hold an untaken
      branch, with how many of their branches no test took.
  coverage_table.py llvm --top TOP --export FILE
      The native build: the JSON that `llvm-cov export -summary-only` wrote.

Only files below the product folders of TOP are listed; tests, fuzz targets,
GoogleTest and the system headers are not.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

PRODUCT_FOLDERS = ("startup/", "suitelib/", "translator/", "restarter/", "framework/")


def product_path(top, path):
    """The path relative to TOP when it names a product file, else None."""
    path = os.path.normpath(path)
    if not os.path.isabs(path):
        return None
    rel = os.path.relpath(path, top)
    return rel if rel.startswith(PRODUCT_FOLDERS) else None


def gcov_rows(top, build, gcov):
    lines = {}     # file -> {line: count}
    branches = {}  # file -> {(line, index): count}
    notes = []
    for folder, _, names in os.walk(build):
        notes += [os.path.join(folder, n) for n in names if n.endswith(".gcno")]
    if not notes:
        sys.exit(f"coverage_table: no gcov notes below {build}: not an instrumented build")
    with tempfile.TemporaryDirectory() as scratch:
        for note in sorted(notes):
            # A notes file without counts is an object that never ran: gcov
            # reports its lines as not executed.
            result = subprocess.run([gcov, "--json-format", "--stdout", "--branch-probabilities", note], cwd=scratch,
                                    capture_output=True, text=True)
            if result.returncode != 0:
                sys.exit(f"coverage_table: {gcov} failed on {note}:\n{result.stderr}")
            for document in result.stdout.splitlines():
                if not document.strip():
                    continue
                entries = json.loads(document)["files"]
                # An object whose source is gone (renamed or removed since an
                # earlier build in this folder) is no part of this build.
                source = os.path.basename(note)[:-len(".gcno")]
                if not any(os.path.basename(e["file"]) == source and os.path.exists(e["file"]) for e in entries):
                    continue
                for entry in entries:
                    rel = product_path(top, entry["file"])
                    if rel is None:
                        continue
                    file_lines = lines.setdefault(rel, {})
                    file_branches = branches.setdefault(rel, {})
                    for line in entry["lines"]:
                        number = line["line_number"]
                        file_lines[number] = file_lines.get(number, 0) + line["count"]
                        for index, branch in enumerate(line["branches"]):
                            key = (number, index)
                            file_branches[key] = file_branches.get(key, 0) + branch["count"]
    rows = []
    untaken = {}  # file -> {line: branches not taken}
    for rel in sorted(lines):
        counts = lines[rel].values()
        arcs = branches[rel].values()
        rows.append((rel, sum(1 for c in counts if c > 0), len(counts), sum(1 for c in arcs if c > 0), len(arcs)))
        for (number, _), count in branches[rel].items():
            if count == 0:
                untaken.setdefault(rel, {})
                untaken[rel][number] = untaken[rel].get(number, 0) + 1
    return rows, untaken


def print_untaken(untaken):
    print("\nuntaken branches, by file and line (how many of the line's branches):")
    for rel in sorted(untaken):
        lines = ", ".join(f"{n}" + (f" ({c})" if c > 1 else "") for n, c in sorted(untaken[rel].items()))
        print(f"  {rel}: {lines}")


def llvm_rows(top, export):
    with open(export) as stream:
        data = json.load(stream)
    rows = []
    for entry in data["data"][0]["files"]:
        rel = product_path(top, entry["filename"])
        if rel is None:
            continue
        summary = entry["summary"]
        rows.append((rel, summary["lines"]["covered"], summary["lines"]["count"],
                     summary["branches"]["covered"], summary["branches"]["count"]))
    return sorted(rows)


def percent(hit, total):
    return f"{100.0 * hit / total:6.1f}%" if total else "     -"


def print_table(title, rows):
    width = max([len(r[0]) for r in rows] + [len("total")])
    print(title)
    print(f"  {'file':<{width}}  {'lines':<19}  branches")
    for rel, line_hit, line_total, branch_hit, branch_total in rows:
        print(f"  {rel:<{width}}  {line_hit:>5}/{line_total:<5} {percent(line_hit, line_total)}"
              f"  {branch_hit:>5}/{branch_total:<5} {percent(branch_hit, branch_total)}")
    totals = [sum(r[i] for r in rows) for i in range(1, 5)]
    print(f"  {'total':<{width}}  {totals[0]:>5}/{totals[1]:<5} {percent(totals[0], totals[1])}"
          f"  {totals[2]:>5}/{totals[3]:<5} {percent(totals[2], totals[3])}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["gcov", "llvm"])
    parser.add_argument("--top", required=True)
    parser.add_argument("--build")
    parser.add_argument("--gcov", default="i686-w64-mingw32-gcov")
    parser.add_argument("--export")
    parser.add_argument("--title", default="")
    args = parser.parse_args()
    top = os.path.realpath(args.top)
    untaken = {}
    if args.kind == "gcov":
        rows, untaken = gcov_rows(top, os.path.realpath(args.build), args.gcov)
    else:
        rows = llvm_rows(top, args.export)
    if not rows:
        sys.exit("coverage_table: no product file in the coverage data")
    print_table(args.title, rows)
    if untaken:
        print_untaken(untaken)


if __name__ == "__main__":
    main()
