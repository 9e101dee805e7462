#!/usr/bin/env python3
"""Checks the built programs' figures that a document states: each row of
the document's table that names a program (| `NAME.exe` | size | imports |)
must give the built file's size in bytes and its imports as
"TOTAL: DLL count, DLL count" (DLLs without .dll, in name order), as the
cross binutils' objdump reads them. And each text of --dlls-in that says of
a program "NAME.exe imports from A and B" (or "..., NAME.exe from A and B")
must name the DLLs it imports from.

  check_built_figures.py --objdump OBJDUMP --document FILE [--dlls-in TEXT ...] PROGRAM...

Every PROGRAM must have its row. The imports are read by the PE checker's
own reader (tests/imports/check_pe.py).
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imports"))
from check_pe import parse_objdump  # noqa: E402


def imports_text(imports):
    counts = sorted((dll.upper().removesuffix(".DLL"), len(functions)) for dll, functions in imports.items())
    total = sum(n for _, n in counts)
    return f"{total}: " + ", ".join(f"{dll} {n}" for dll, n in counts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--document", required=True)
    parser.add_argument("--dlls-in", action="append", default=[])
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    with open(args.document, encoding="utf-8") as f:
        lines = f.read().splitlines()
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    shown = os.path.relpath(args.document, top)
    texts = {}
    for path in args.dlls_in:
        with open(path, encoding="utf-8") as f:
            texts[os.path.relpath(path, top)] = f.read()
    faults = []
    for program in args.programs:
        name = os.path.basename(program)
        rows = [(n, line) for n, line in enumerate(lines, 1) if re.match(rf"\|\s*`{re.escape(name)}`\s*\|", line)]
        if len(rows) != 1:
            print(f"FAIL {shown}: {len(rows)} rows for {name}, want one")
            faults.append(name)
            continue
        number, row = rows[0]
        cells = [c.strip() for c in row.strip("|").split("|")]
        dump = subprocess.run([args.objdump, "-p", program], capture_output=True, text=True)
        if dump.returncode != 0:
            sys.exit(f"{args.objdump} failed: {dump.stderr.strip()}")
        _, imports = parse_objdump(dump.stdout)
        dlls = sorted(dll.upper().removesuffix(".DLL") for dll in imports)
        for where, text in texts.items():
            pattern = rf"{re.escape(name)}\s+(?:imports\s+)?from\s+([A-Z0-9]+)\s+and\s+([A-Z0-9]+)"
            for match in re.finditer(pattern, text):
                line = text.count("\n", 0, match.start()) + 1
                said = sorted(match.groups())
                status = "ok" if said == dlls else "FAIL"
                print(f"{status} {name} DLLs: {where}:{line} names {' and '.join(said)}, the build imports from "
                      f"{' and '.join(dlls)}")
                if said != dlls:
                    faults.append(name)
        built = [str(os.path.getsize(program)), imports_text(imports)]
        for what, stated, actual in zip(("size in bytes", "imports"), cells[1:3], built):
            status = "ok" if stated == actual else "FAIL"
            print(f"{status} {name} {what}: {shown}:{number} states {stated!r}, the build gives {actual!r}")
            if stated != actual:
                faults.append(name)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
