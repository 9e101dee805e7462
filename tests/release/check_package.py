#!/usr/bin/env python3
"""Makes the release package the documented way and checks what it holds.

Runs `cmake --build BUILD --target package`, unpacks the archive into UNPACK
(where the PE checks and the install-and-consume test take it from),
installs BUILD into INSTALL and fails unless:
- the package holds exactly the files of PACKAGE_FILES below, so that a file
  missing from both the install and the package is noticed too;
- the archive has the project's version in its name, and the library's CMake
  package in it has the same version;
- apart from INSTALLING.txt, the example setup and SHA256SUMS.txt, it holds
  exactly what `cmake --install BUILD` lays out, byte for byte;
- the example setup is the source tree's, with Windows line ends;
- SHA256SUMS.txt names every other file once, with its SHA-256;
- no file holds the path of the source or the build folder.

Usage: check_package.py [--cmake CMAKE] --build DIR --source DIR --version X.Y.Z
                        --config BUILD_TYPE --archive NAME --unpack DIR --install DIR
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import zipfile

TEXT_NAME = "INSTALLING.txt"
SUMS_NAME = "SHA256SUMS.txt"
EXAMPLE_NAME = "examples/installer/setup.nsi"
# What finish_package.py adds to the install layout.
ADDED = {TEXT_NAME, SUMS_NAME, EXAMPLE_NAME}

# Every file the package ships, named one by one: a file that ships is added
# here on purpose. {config} is the build type in lower case, as CMake names
# the library's per-configuration target file ("noconfig" without one).
PACKAGE_FILES = f"""
{TEXT_NAME}
{SUMS_NAME}
{EXAMPLE_NAME}
bin/regmigrate.exe
bin/restarter.exe
include/suitelib/ansi_text.h
include/suitelib/files.h
include/suitelib/module.h
include/suitelib/platform_family.h
include/suitelib/registry.h
include/suitelib/registry_text.h
include/suitelib/sibling_programs.h
include/suitelib/suite_paths.h
include/suitelib/sysinfo.h
include/suitelib/temp_cleanup.h
include/suitelib/text_readers.h
include/suitelib/update_info.h
include/suitelib/update_record.h
include/suitelib/versions.h
include/suitelib/window_helpers.h
lib/cmake/suitelib/suitelibConfig.cmake
lib/cmake/suitelib/suitelibConfigVersion.cmake
lib/cmake/suitelib/suitelibTargets-{{config}}.cmake
lib/cmake/suitelib/suitelibTargets.cmake
lib/libsuitelib.a
"""


def run(what, command):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.exit(f"{what} failed ({result.returncode}): {' '.join(command)}\n{result.stdout}")
    return result.stdout


def files_below(top):
    """{path relative to top, with '/': bytes} of every file below top."""
    files = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, top).replace(os.sep, "/")] = f.read()
    return files


def read_sums(text):
    """{name: hex digest} from sha256sum's lines ('HEX *NAME' or 'HEX  NAME')."""
    sums = {}
    for number, line in enumerate(text.decode("ascii").splitlines(), 1):
        match = re.fullmatch(r"([0-9a-f]{64}) [ *](.+)", line)
        if not match:
            raise ValueError(f"{SUMS_NAME}:{number}: not a sum line: {line!r}")
        if match.group(2) in sums:
            raise ValueError(f"{SUMS_NAME}:{number}: {match.group(2)} named twice")
        sums[match.group(2)] = match.group(1)
    return sums


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--config", default="", help="the build type (CMAKE_BUILD_TYPE)")
    parser.add_argument("--archive", required=True, help="the archive's file name")
    parser.add_argument("--unpack", required=True, help="folder to unpack into (left there)")
    parser.add_argument("--install", required=True, help="folder to install into")
    args = parser.parse_args()

    archive = os.path.join(args.build, args.archive)
    unpacked = args.unpack
    installed = args.install
    for folder in (unpacked, installed):
        shutil.rmtree(folder, ignore_errors=True)
    # An archive of an earlier run must not pass for this one.
    if os.path.exists(archive):
        os.remove(archive)
    run("making the package", [args.cmake, "--build", args.build, "--target", "package"])
    if not os.path.isfile(archive):
        sys.exit(f"the package target made no {archive}")
    with zipfile.ZipFile(archive) as z:
        z.extractall(unpacked)
    run("install", [args.cmake, "--install", args.build, "--prefix", installed])

    failures = []
    package = files_below(unpacked)
    expected = set(PACKAGE_FILES.format(config=args.config.lower() or "noconfig").split())
    for name in sorted(expected - set(package)):
        failures.append(f"missing from the package: {name}")
    for name in sorted(set(package) - expected):
        failures.append(f"in the package but not among the files it ships: {name}")
    if args.version not in args.archive:
        failures.append(f"the archive's name {args.archive} lacks the version {args.version}")
    config_version = package.get("lib/cmake/suitelib/suitelibConfigVersion.cmake", b"")
    match = re.search(rb'set\(PACKAGE_VERSION "([^"]*)"\)', config_version)
    if not match or match.group(1).decode() != args.version:
        failures.append(f"the library's CMake package gives version {match and match.group(1).decode()}, "
                        f"the archive's name {args.version}")

    # The install layout, nothing more and nothing less.
    install = files_below(installed)
    for name in sorted((set(install) | set(package)) - ADDED):
        if name not in package:
            failures.append(f"installed but not in the package: {name}")
        elif name not in install:
            failures.append(f"in the package but not installed: {name}")
        elif package[name] != install[name]:
            failures.append(f"differs from the installed file: {name}")
    if TEXT_NAME not in package:
        failures.append(f"no {TEXT_NAME}")
    with open(os.path.join(args.source, EXAMPLE_NAME), "rb") as f:
        example = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    if EXAMPLE_NAME in package and package[EXAMPLE_NAME] != example:
        failures.append(f"{EXAMPLE_NAME} is not the source tree's, with Windows line ends")

    try:
        sums = read_sums(package.get(SUMS_NAME, b""))
    except ValueError as error:
        failures.append(str(error))
        sums = {}
    for name in sorted((set(package) | set(sums)) - {SUMS_NAME}):
        if name not in sums:
            failures.append(f"{SUMS_NAME} lacks {name}")
        elif name not in package:
            failures.append(f"{SUMS_NAME} names {name}, which the package does not hold")
        elif hashlib.sha256(package[name]).hexdigest() != sums[name]:
            failures.append(f"{SUMS_NAME}: wrong SHA-256 for {name}")

    folders = {os.path.realpath(args.source), os.path.realpath(args.build)}
    for name, data in sorted(package.items()):
        for folder in folders:
            if folder.encode() in data:
                failures.append(f"{name} holds the path {folder}")

    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"{args.archive}: {len(package)} files, {os.path.getsize(archive)} bytes, unpacked in {unpacked}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
