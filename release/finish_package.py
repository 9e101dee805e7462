#!/usr/bin/env python3
"""Finishes the release archive that CPack made, in place.

Adds the text for installer authors (INSTALLING.txt), the further texts
named by --add (the example setup) and SHA256SUMS.txt, the SHA-256 of every
other file, and writes the archive again so that its bytes
depend on its files alone: the entries in name order, no folder entries, each
with the given time, mode 0644, no extra fields, deflated at level 9. The added
texts get Windows line ends (CR LF), for Notepad on the target systems;
sha256sum -c and makensis read them either way.

Usage: finish_package.py --time SECONDS_SINCE_1970 --text INSTALLING.txt
                         [--add NAME=FILE ...] ARCHIVE
"""
import argparse
import hashlib
import os
import sys
import time
import zipfile

TEXT_NAME = "INSTALLING.txt"
SUMS_NAME = "SHA256SUMS.txt"

# A ZIP entry's time is a DOS date: nothing before 1980 is representable.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def windows_lines(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def entry_time(seconds):
    """The UTC calendar time of seconds since 1970, as a ZIP entry stores it."""
    return max(tuple(time.gmtime(seconds))[:6], EARLIEST)


def read_files(path):
    """{name: bytes} of the archive's files; folder entries are left out."""
    files = {}
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            if info.is_dir():
                continue
            if info.filename in files:
                sys.exit(f"{path}: {info.filename} twice")
            files[info.filename] = archive.read(info)
    return files


def sums_text(files):
    """One line per file, as sha256sum writes them in binary mode."""
    lines = [f"{hashlib.sha256(files[name]).hexdigest()} *{name}\n" for name in sorted(files)]
    return "".join(lines).encode("ascii")


def write_archive(path, files, stamp, level=9):
    temporary = path + ".new"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, files[name], compresslevel=level)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--time", type=int, required=True, help="entry time, seconds since 1970 (UTC)")
    parser.add_argument("--text", required=True, help="the text for installer authors")
    parser.add_argument("--add", action="append", default=[], metavar="NAME=FILE",
                        help="a further text, stored as NAME")
    parser.add_argument("archive")
    args = parser.parse_args()

    files = read_files(args.archive)
    added = [(TEXT_NAME, args.text)]
    for item in args.add:
        name, _, source = item.partition("=")
        if not name or not source:
            sys.exit(f"--add {item}: not NAME=FILE")
        added.append((name, source))
    for name, _ in added + [(SUMS_NAME, None)]:
        if name in files:
            sys.exit(f"{args.archive}: already holds {name}")
    for name, source in added:
        with open(source, "rb") as f:
            files[name] = windows_lines(f.read())
    files[SUMS_NAME] = windows_lines(sums_text(files))
    write_archive(args.archive, files, entry_time(args.time))


if __name__ == "__main__":
    main()
