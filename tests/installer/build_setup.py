#!/usr/bin/env python3
"""Builds the example setup (examples/installer/setup.nsi) with makensis.

  build_setup.py build --makensis M --script S --package DIR --stand-in EXE --out DIR
      Makes OUT/real/haldrun-suite-setup.exe from the unpacked release
      package, and OUT/stand_in/haldrun-suite-setup.exe from a copy of it in
      which bin/restarter.exe is the stand-in program EXE (a process that
      only waits), so that a test can see the setup start it without a
      restart request.

  build_setup.py missing --makensis M --script S --scratch DIR
      For a package folder that lacks regmigrate.exe, and one that lacks
      restarter.exe: makensis must fail, name the missing file and leave no
      setup behind.

Compiler warnings count as errors: the example is to be copied as it is.
"""
import argparse
import os
import shutil
import subprocess
import sys

SETUP_NAME = "haldrun-suite-setup.exe"
PROGRAMS = ("regmigrate.exe", "restarter.exe")


def find_makensis(path):
    if not path or path.endswith("NOTFOUND") or not os.path.isfile(path):
        sys.exit("makensis was not found when this build was configured: install NSIS 3 "
                 "(Debian's package nsis; scripts/setup.sh installs it) and configure again")
    return path


def makensis(tool, script, package, out):
    """Runs makensis; gives (exit status, everything it printed)."""
    result = subprocess.run([tool, "-V2", "-WX", f"-DPACKAGE={package}", f"-DOUTFILE={out}", script],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def build_one(tool, script, package, folder):
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, SETUP_NAME)
    # A setup of an earlier run must not pass for this one.
    if os.path.exists(out):
        os.remove(out)
    status, text = makensis(tool, script, package, out)
    if status != 0 or not os.path.isfile(out):
        sys.exit(f"makensis failed ({status}) for {package}:\n{text}")
    print(f"{out}: {os.path.getsize(out)} bytes")


def build(args):
    tool = find_makensis(args.makensis)
    build_one(tool, args.script, args.package, os.path.join(args.out, "real"))

    stand_in = os.path.join(args.out, "stand_in")
    package = os.path.join(stand_in, "package")
    shutil.rmtree(package, ignore_errors=True)
    shutil.copytree(args.package, package)
    shutil.copyfile(args.stand_in, os.path.join(package, "bin", "restarter.exe"))
    build_one(tool, args.script, package, stand_in)
    return 0


def missing(args):
    tool = find_makensis(args.makensis)
    failures = []
    for absent in PROGRAMS:
        package = os.path.join(args.scratch, f"without_{absent}")
        shutil.rmtree(package, ignore_errors=True)
        os.makedirs(os.path.join(package, "bin"))
        with open(os.path.join(package, "INSTALLING.txt"), "wb") as f:
            f.write(b"Haldrun capture suite 1.0.0: notes for installer authors\r\n")
        for present in PROGRAMS:
            if present != absent:
                with open(os.path.join(package, "bin", present), "wb") as f:
                    f.write(b"MZ")
        out = os.path.join(args.scratch, f"without_{absent}.exe")
        if os.path.exists(out):
            os.remove(out)
        status, text = makensis(tool, args.script, package, out)
        if status == 0:
            failures.append(f"without bin/{absent}: makensis succeeded")
        if f"bin/{absent}" not in text:
            failures.append(f"without bin/{absent}: makensis did not name it:\n{text}")
        if os.path.exists(out):
            failures.append(f"without bin/{absent}: a setup was made anyway")
    for failure in failures:
        print(f"FAIL: {failure}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=("build", "missing"))
    parser.add_argument("--makensis", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--package", help="the unpacked release package (build)")
    parser.add_argument("--stand-in", help="the program that stands in for restarter.exe (build)")
    parser.add_argument("--out", help="folder for the setups (build)")
    parser.add_argument("--scratch", help="folder for the incomplete packages (missing)")
    args = parser.parse_args()
    return build(args) if args.mode == "build" else missing(args)


if __name__ == "__main__":
    sys.exit(main())
