#!/usr/bin/env python3
"""Makes the test kit's self-extracting program (release/haldkit.nsi) with
makensis, from the kit's folder.

NSIS's start-up code ("stub", which makensis puts in front of the packed
files) is the distribution's build, compiled for the Pentium Pro: Debian's
LZMA stub holds 20 CMOV. makensis is pointed (NSISDIR) at a copy of NSIS's
data folder in the build whose stub has them replaced (stub_486.py), so
the program runs on a 486. Where the stub cannot be rewritten it is used as
it is, and the kit's test of the program names the instructions left.

The packed files carry the kit's fixed time and are listed one by one in
name order (never a folder wildcard, whose order is the file system's), so
that one commit gives the same program.
"""
import os
import shutil
import subprocess
import sys

import stub_486

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "haldkit.nsi")
# The stub of the script's compressor (SetCompressor /SOLID lzma, ANSI).
STUB = "lzma_solid-x86-ansi"


def nsis_folder(makensis):
    """NSIS's data folder (Include, Stubs, ...) as makensis finds it."""
    if os.environ.get("NSISDIR"):
        return os.environ["NSISDIR"]
    return os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(makensis))), "share", "nsis")


def prepare_nsis_folder(makensis, objdump, folder):
    """A copy of NSIS's data folder in folder (links to all but the stubs),
    with the script's stub made 486 code."""
    source = nsis_folder(makensis)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "Stubs"))
    for name in os.listdir(source):
        if name != "Stubs":
            os.symlink(os.path.join(source, name), os.path.join(folder, name))
    for name in os.listdir(os.path.join(source, "Stubs")):
        path = os.path.join(source, "Stubs", name)
        data = stub_486.rewrite(objdump, path) if name == STUB else None
        if data is None:
            shutil.copyfile(path, os.path.join(folder, "Stubs", name))
        else:
            with open(os.path.join(folder, "Stubs", name), "wb") as f:
                f.write(data)


def make(makensis, objdump, kit_folder, names, version, out, scratch, seconds):
    """Packs the files names of kit_folder into the program out."""
    for name in names:
        os.utime(os.path.join(kit_folder, name), (seconds, seconds))
    os.makedirs(scratch, exist_ok=True)
    nsis = os.path.join(scratch, "nsis")
    prepare_nsis_folder(makensis, objdump, nsis)
    listing = os.path.join(scratch, "files.nsh")
    with open(listing, "w", encoding="ascii") as f:
        for name in sorted(names):
            f.write(f'File "{os.path.join(os.path.abspath(kit_folder), name)}"\n')
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run([makensis, "-V2", "-WX", "-NOCD", f"-DFILES={listing}", f"-DVERSION={version}",
                             f"-DOUTFILE={os.path.abspath(out)}", SCRIPT],
                            env=dict(os.environ, NSISDIR=nsis), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0 or not os.path.isfile(out):
        sys.exit(f"makensis {SCRIPT} failed ({result.returncode}):\n{result.stdout}")
