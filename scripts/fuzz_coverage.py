#!/usr/bin/env python3
"""Prints the coverage of the fuzz corpora as Markdown, from the exports that
`scripts/fuzz.sh --coverage` makes: per target the library sources its
replay reaches, then all corpora together per source, then the functions
that some corpus leaves partly or wholly unrun.

    fuzz_coverage.py TOP PROFILE_FOLDER TARGET...
"""
import datetime
import json
import os
import subprocess
import sys


def load(path):
    with open(path) as f:
        return json.load(f)["data"][0]


def relative(top, filename):
    return os.path.relpath(filename, top)


def lines(summary):
    s = summary["lines"]
    return f"{s['percent']:.1f}% ({s['covered']}/{s['count']})"


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
        return out.stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return names


def main():
    top, profiles, targets = sys.argv[1], sys.argv[2], sys.argv[3:]
    print(f"Replay of each target's seeds and kept regressions, measured on "
          f"{datetime.date.today().isoformat()} by `bash scripts/fuzz.sh --coverage` "
          f"(clang source-based coverage, lines of the library sources):")
    print()
    print("| target | source | lines |")
    print("|---|---|---|")
    for name in targets:
        data = load(os.path.join(profiles, name + ".json"))
        for f in sorted(data["files"], key=lambda f: f["filename"]):
            # A source the target links but never enters is not one it drives.
            if f["summary"]["lines"]["covered"] == 0:
                continue
            print(f"| `{name}` | `{relative(top, f['filename'])}` | {lines(f['summary'])} |")
    print()

    data = load(os.path.join(profiles, "all.json"))
    print("All corpora together, per source that some target links:")
    print()
    print("| source | lines | functions |")
    print("|---|---|---|")
    for f in sorted(data["files"], key=lambda f: f["filename"]):
        fs = f["summary"]["functions"]
        print(f"| `{relative(top, f['filename'])}` | {lines(f['summary'])} | {fs['covered']}/{fs['count']} |")
    print(f"| all | {lines(data['totals'])} | "
          f"{data['totals']['functions']['covered']}/{data['totals']['functions']['count']} |")
    print()

    # Code regions (kind 0) of each library function that no input runs.
    partial = []
    for fn in data["functions"]:
        filename = relative(top, fn["filenames"][0])
        if filename.startswith("fuzz/") or filename.startswith(".."):
            continue
        code = [r for r in fn["regions"] if r[7] == 0 and r[5] == 0]
        unrun = [r for r in code if r[4] == 0]
        if unrun:
            partial.append((filename, fn["name"], len(code) - len(unrun), len(code),
                            fn["count"]))
    print("Functions that the corpora leave partly unrun (code regions run / all):")
    print()
    if not partial:
        print("- none")
    names = demangle([p[1] for p in partial])
    for (filename, _, run, count, calls), shown in sorted(zip(partial, names)):
        note = "never called" if calls == 0 else f"{run}/{count} regions"
        print(f"- `{filename}`: `{shown}`: {note}")


if __name__ == "__main__":
    main()
