#!/usr/bin/env python3
"""Builds the example setup (examples/installer/setup.nsi) with makensis.

  build_setup.py build --makensis M --cmake C --archive ZIP --stand-in EXE --out DIR
      Does what INSTALLING.txt tells an installer author: unpacks the
      release package ZIP with "cmake -E tar xf" into an empty folder, and
      there runs "makensis examples/installer/setup.nsi", the command that
      its INSTALLING.txt must give. Fails unless the
      unpacked files keep the time of their entries in the archive (the
      notes' date advice) and makensis warns of nothing. The setup goes to
      OUT/real/haldrun-suite-setup.exe. The same is done in a copy of the
      unpacked folder in which bin/restarter.exe is the stand-in program
      EXE (a process that only waits), giving
      OUT/stand_in/haldrun-suite-setup.exe, so that a test can see the
      setup start it without a restart request; and once more with a
      bin/restarter.exe that is no program (a text), giving
      OUT/unstartable/haldrun-suite-setup.exe, whose restarter.exe cannot
      be started.

  build_setup.py missing --makensis M --script S --scratch DIR
      For a package folder that lacks regmigrate.exe, and one that lacks
      restarter.exe: makensis must fail, name the missing file and leave no
      setup behind.

Compiler warnings count as errors: the example is to be copied as it is.
"""
import argparse
import calendar
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release"))
from finish_package import extended_times  # noqa: E402

SETUP_NAME = "haldrun-suite-setup.exe"
PROGRAMS = ("regmigrate.exe", "restarter.exe")
# The documented command, run in the unpacked package, and where it puts
# the setup.
SCRIPT = "examples/installer/setup.nsi"
MADE = "examples/installer/" + SETUP_NAME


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


def unpack(cmake, archive, folder):
    """Unpacks as the notes say; fails unless each file keeps its entry's time."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    result = subprocess.run([cmake, "-E", "tar", "xf", os.path.abspath(archive)], cwd=folder,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.exit(f"cmake -E tar xf {archive} failed ({result.returncode}):\n{result.stdout}")
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            # The entry's extended timestamp, in seconds since 1970; without
            # one, its DOS time: a calendar time with two-second steps, which
            # the package gives in UTC.
            times, _ = extended_times(info.extra)
            expected = times[0] if times else calendar.timegm(info.date_time + (0, 0, 0))
            actual = int(os.path.getmtime(os.path.join(folder, info.filename)))
            if actual != expected:
                sys.exit(f"{info.filename}: unpacked with the time {actual}, its entry says {expected}")


def build_in_package(tool, package, folder):
    """Runs the documented command in the unpacked package; the setup goes to folder."""
    # The command as the notes give it, which a Linux shell also takes
    # (unquoted backslashes it would drop).
    with open(os.path.join(package, "INSTALLING.txt"), encoding="ascii") as f:
        if f"\n  makensis {SCRIPT}\n" not in f.read():
            sys.exit(f"INSTALLING.txt does not give the command makensis {SCRIPT} on a line of its own")
    made = os.path.join(package, MADE)
    # A setup of an earlier run must not pass for this one.
    if os.path.exists(made):
        os.remove(made)
    result = subprocess.run([tool, SCRIPT], cwd=package, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    if result.returncode != 0 or not os.path.isfile(made):
        sys.exit(f"makensis {SCRIPT} failed ({result.returncode}) in {package}:\n{result.stdout}")
    if "warning" in result.stdout.lower():
        sys.exit(f"makensis {SCRIPT} warned in {package}:\n{result.stdout}")
    os.makedirs(folder, exist_ok=True)
    out = os.path.join(folder, SETUP_NAME)
    shutil.copyfile(made, out)
    print(f"{out}: {os.path.getsize(out)} bytes")


def build(args):
    tool = find_makensis(args.makensis)
    real = os.path.join(args.out, "real")
    package = os.path.join(real, "package")
    unpack(args.cmake, args.archive, package)
    build_in_package(tool, package, real)

    for variant in ("stand_in", "unstartable"):
        folder = os.path.join(args.out, variant)
        package = os.path.join(folder, "package")
        unpack(args.cmake, args.archive, package)
        restarter = os.path.join(package, "bin", "restarter.exe")
        if variant == "stand_in":
            shutil.copyfile(args.stand_in, restarter)
        else:
            with open(restarter, "wb") as f:
                f.write(b"not a program\r\n")
        build_in_package(tool, package, folder)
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
    parser.add_argument("--script", help="the example setup of the source tree (missing)")
    parser.add_argument("--cmake", help="cmake, which unpacks the package (build)")
    parser.add_argument("--archive", help="the release package (build)")
    parser.add_argument("--stand-in", help="the program that stands in for restarter.exe (build)")
    parser.add_argument("--out", help="folder for the setups (build)")
    parser.add_argument("--scratch", help="folder for the incomplete packages (missing)")
    args = parser.parse_args()
    return build(args) if args.mode == "build" else missing(args)


if __name__ == "__main__":
    sys.exit(main())
