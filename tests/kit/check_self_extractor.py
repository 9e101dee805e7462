#!/usr/bin/env python3
"""Checks that the self-extracting kit loads and runs on a 486 with plain
Windows 95: a PE32 i386 GUI program for Windows 4.0 that imports only from
DLLs that Windows 95 has, and whose code holds no instruction a 486 lacks
(its start-up code is NSIS's, rewritten by release/stub_486.py).

Its imports are NSIS's affair, not the suite's, so they are not held to
the suite's allowlist: only their DLLs are checked here.

Usage: check_self_extractor.py --objdump OBJDUMP PROGRAM
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imports"))
from check_pe import first_beyond_486  # noqa: E402

WINDOWS_95_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "comctl32.dll", "shell32.dll",
                   "ole32.dll"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("program")
    args = parser.parse_args()
    name = os.path.basename(args.program)
    failures = []
    headers = subprocess.run([args.objdump, "-p", args.program], stdout=subprocess.PIPE, text=True,
                             check=True).stdout
    for field, want in (("Magic", "010b"), ("MajorOSystemVersion", "4"), ("MinorOSystemVersion", "0"),
                        ("MajorSubsystemVersion", "4"), ("MinorSubsystemVersion", "0"), ("Subsystem", "00000002")):
        m = re.search(rf"^{field}\s+(\S+)", headers, re.M)
        if not m or m.group(1) != want:
            failures.append(f"{field} is {m.group(1) if m else 'missing'}, want {want}")
    for dll in re.findall(r"DLL Name: (\S+)", headers):
        if dll.lower() not in WINDOWS_95_DLLS:
            failures.append(f"imports from {dll}, which plain Windows 95 lacks")
    beyond = first_beyond_486(args.objdump, args.program)
    if beyond:
        failures.append(f"holds an instruction a 486 lacks: {beyond}")
    for failure in failures:
        print(f"FAIL {name}: {failure}")
    if not failures:
        print(f"{name}: loads on Windows 95 and runs on a 486")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
