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
- no file holds the path of the source or the build folder;
- every entry carries the commit's time (SOURCE_DATE_EPOCH when set, else
  the time of the commit checked out in SOURCE) as its DOS date and time, in
  UTC, and in an extended-timestamp extra field (0x5455) in both its local
  and its central header, read here from the archive's bytes; and, where
  unzip is installed, the files that it unpacks under two time zones
  (Tokyo, New York) carry that time in both.

Usage: check_package.py [--cmake CMAKE] --build DIR --source DIR --version X.Y.Z
                        --config BUILD_TYPE --archive NAME --unpack DIR --install DIR
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release"))
from finish_package import extended_times  # noqa: E402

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


# Zones whose offsets from UTC differ by a day's half, so that a time taken
# as local anywhere moves the files' dates.
ZONES = ("Asia/Tokyo", "America/New_York")


def commit_time(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    out = run("asking git for the commit's time",
              ["git", "-c", f"safe.directory={source}", "-C", source, "log", "-1", "--format=%ct"])
    return int(out.strip())


def time_faults(archive, seconds, unzip_root):
    """Each entry's times, and the unpacked files' under each zone."""
    faults = []
    stamp = max(time.gmtime(seconds)[:6], (1980, 1, 1, 0, 0, 0))
    dos = stamp[:5] + (stamp[5] // 2 * 2,)
    with open(archive, "rb") as f:
        data = f.read()
    with zipfile.ZipFile(archive) as z:
        infos = z.infolist()
    for info in infos:
        if info.date_time != dos:
            faults.append(f"{info.filename}: DOS time {info.date_time}, the commit's is {dos} (UTC)")
        # The local header: the name's and the extra field's lengths at 26.
        name_size, extra_size = struct.unpack_from("<HH", data, info.header_offset + 26)
        local = data[info.header_offset + 30 + name_size:info.header_offset + 30 + name_size + extra_size]
        for where, extra in (("central", info.extra), ("local", local)):
            times, others = extended_times(extra)
            if times != [seconds] or others:
                faults.append(f"{info.filename}: the {where} header's extra field gives the times {times}"
                              f"{' and other fields' if others else ''}; the commit's time is {seconds}")
    unzip = shutil.which("unzip")
    if not unzip:
        print("unzip is not installed: the files' times are checked in the archive's bytes only")
        return faults
    for zone in ZONES:
        folder = os.path.join(unzip_root, zone.replace("/", "_"))
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        result = subprocess.run([unzip, "-q", os.path.abspath(archive), "-d", folder],
                                env=dict(os.environ, TZ=zone), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            faults.append(f"unzip under TZ={zone} failed ({result.returncode}):\n{result.stdout}")
            continue
        for info in infos:
            actual = int(os.path.getmtime(os.path.join(folder, info.filename)))
            if actual != seconds:
                faults.append(f"{info.filename}: unzipped under TZ={zone} with the time {actual} "
                              f"({time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(actual))} UTC), "
                              f"the commit's is {seconds}")
        shutil.rmtree(folder, ignore_errors=True)
    return faults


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

    failures += time_faults(archive, commit_time(args.source), installed + "-unzipped")

    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        return 1
    print(f"{args.archive}: {len(package)} files, {os.path.getsize(archive)} bytes, unpacked in {unpacked}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
