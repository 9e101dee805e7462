#!/usr/bin/env python3
"""Makes the test kit's self-extracting program (release/haldkit.nsi) with
makensis, from the kit's folder.

The packed files carry the kit's fixed time and are listed one by one in
name order (never a folder wildcard, whose order is the file system's), so
that one commit gives the same program.
"""
import os
import subprocess
import sys

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "haldkit.nsi")


def make(makensis, kit_folder, names, version, out, scratch, seconds):
    """Packs the files names of kit_folder into the program out."""
    for name in names:
        os.utime(os.path.join(kit_folder, name), (seconds, seconds))
    os.makedirs(scratch, exist_ok=True)
    listing = os.path.join(scratch, "files.nsh")
    with open(listing, "w", encoding="ascii") as f:
        for name in sorted(names):
            f.write(f'File "{os.path.join(os.path.abspath(kit_folder), name)}"\n')
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run([makensis, "-V2", "-WX", "-NOCD", f"-DFILES={listing}", f"-DVERSION={version}",
                             f"-DOUTFILE={os.path.abspath(out)}", SCRIPT],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0 or not os.path.isfile(out):
        sys.exit(f"makensis {SCRIPT} failed ({result.returncode}):\n{result.stdout}")
