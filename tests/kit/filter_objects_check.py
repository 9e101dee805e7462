#!/usr/bin/env python3
"""The test programs' illegal-instruction filter and the entry that installs
it run where the processor lacks the Pentium Pro's instructions, before the
C runtime's start-up: their objects must hold no instruction a 486 lacks
(check_pe.py's list, read from objdump's disassembly) and call nothing but
the system's functions through their import entries, each other, and the
C runtime's entries and atexit: no compiler helper (the 64-bit division of
libgcc, say), whose prebuilt code is built for the Pentium Pro.

Usage: filter_objects_check.py --objdump OBJDUMP --nm NM OBJECT_OR_ARCHIVE...
"""
import argparse
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "imports"))
from check_pe import instructions_beyond_486  # noqa: E402

# What the objects may call outside themselves.
ALLOWED = re.compile(r"^(__imp__\w+@\d+|_mainCRTStartup|_WinMainCRTStartup|_atexit)$")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()
    failures = []
    defined, undefined = set(), set()
    for path in args.objects:
        dump = subprocess.run([args.objdump, "-d", path], capture_output=True, text=True, check=True).stdout
        if "<" not in dump:
            failures.append(f"{path}: objdump shows no code")
        for address, text in instructions_beyond_486(dump):
            failures.append(f"{path}: {address}: {text}, which a 486 lacks")
        symbols = subprocess.run([args.nm, path], capture_output=True, text=True, check=True).stdout
        for line in symbols.splitlines():
            fields = line.split()
            if len(fields) == 2 and fields[0] == "U":
                undefined.add(fields[1])
            elif len(fields) == 3:
                defined.add(fields[2])
    for name in sorted(undefined - defined):
        if not ALLOWED.match(name):
            failures.append(f"calls {name}, which is neither a system function nor the C runtime's entry")
    for failure in failures:
        print(f"FAIL: {failure}")
    print(f"{len(args.objects)} objects, {len(undefined - defined)} outside names, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
