#!/usr/bin/env python3
"""Builds the shipped files again in a second, fresh folder and compares them.

Configures the same sources in AGAIN (a folder of another depth than BUILD),
with BUILD's generator, build type and library setting and without the
tests, builds only the shipped targets, makes the release package there with
CPack, and fails unless each shipped file and the package are the same bytes
as those of BUILD (where the package must already exist). With --testing the
tests are configured too (the test kit is made of test programs), and
without --archive no package is made.

Usage: build_again.py --cmake CMAKE --cpack CPACK --source DIR --build DIR
                      --again DIR --generator NAME --toolchain FILE
                      --define NAME=VALUE ... [--archive NAME] [--testing]
                      --target NAME ... FILE ...
The FILEs are the shipped files in BUILD; each is compared with the file at
the same place below AGAIN.
"""
import argparse
import os
import shutil
import subprocess
import sys


def run(what, command, folder=None):
    result = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.exit(f"{what} failed ({result.returncode}): {' '.join(command)}\n{result.stdout}")


def first_differences(a, b, count=4):
    """Offsets (hex) of the first differing bytes, and the sizes if they differ."""
    offsets = [f"0x{i:x}" for i in range(min(len(a), len(b))) if a[i] != b[i]][:count]
    sizes = f", sizes {len(a)} and {len(b)}" if len(a) != len(b) else ""
    return f"bytes differ at {', '.join(offsets) or 'none of the common length'}{sizes}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--cmake", "--cpack", "--source", "--build", "--again", "--generator", "--toolchain"):
        parser.add_argument(option, required=True)
    parser.add_argument("--archive")
    parser.add_argument("--testing", action="store_true")
    parser.add_argument("--define", action="append", default=[])
    parser.add_argument("--target", action="append", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    shutil.rmtree(args.again, ignore_errors=True)
    run("configure", [args.cmake, "-S", args.source, "-B", args.again, "-G", args.generator,
                      f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}", f"-DBUILD_TESTING={'ON' if args.testing else 'OFF'}"] +
        [f"-D{definition}" for definition in args.define])
    run("build", [args.cmake, "--build", args.again] + [x for t in args.target for x in ("--target", t)])
    # What the package target runs, without building everything first.
    if args.archive:
        run("package", [args.cpack, "--config", os.path.join(args.again, "CPackConfig.cmake")], folder=args.again)

    compared = [os.path.relpath(f, args.build) for f in args.files] + ([args.archive] if args.archive else [])
    failures = 0
    for name in compared:
        with open(os.path.join(args.build, name), "rb") as f:
            first = f.read()
        with open(os.path.join(args.again, name), "rb") as f:
            second = f.read()
        if first == second:
            print(f"same: {name} ({len(first)} bytes)")
        else:
            print(f"FAIL: {name}: {first_differences(first, second)}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
