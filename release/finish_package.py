#!/usr/bin/env python3
"""Finishes the release archive that CPack made, in place.

Adds the text for installer authors (INSTALLING.txt), the further texts
named by --add (the example setup) and SHA256SUMS.txt, the SHA-256 of every
other file, and writes the archive again so that its bytes
depend on its files alone: the entries in name order, no folder entries, each
with the given time, mode 0644, deflated at level 9. The time is stored
twice: as the DOS date and time of the entry, which is a calendar time
without a zone (UTC here), and in the extended-timestamp extra field (0x5455)
as seconds since 1970, which unzip and libarchive (cmake -E tar) take
instead, so that the unpacked files carry the commit's time in every time
zone. No other extra field is written. The added texts get Windows line ends (CR LF), for Notepad on the target systems;
sha256sum -c and makensis read them either way.

Usage: finish_package.py --time SECONDS_SINCE_1970 --text INSTALLING.txt
                         [--add NAME=FILE ...] ARCHIVE
"""
import argparse
import hashlib
import os
import struct
import sys
import time
import zipfile

TEXT_NAME = "INSTALLING.txt"
SUMS_NAME = "SHA256SUMS.txt"

# A ZIP entry's time is a DOS date: nothing before 1980 is representable.
EARLIEST = (1980, 1, 1, 0, 0, 0)


def windows_lines(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


# The extended-timestamp extra field: its tag, then its size (5), flags
# (bit 0: the modification time follows) and the modification time.
EXTENDED_TIMESTAMP = 0x5455


def extended_timestamp(seconds):
    return struct.pack("<HHBI", EXTENDED_TIMESTAMP, 5, 1, seconds)


def extended_times(extra):
    """The modification times in the extended-timestamp fields of an extra
    field's bytes, and whether it holds anything else."""
    times, others, at = [], False, 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        body = extra[at + 4:at + 4 + size]
        if tag == EXTENDED_TIMESTAMP and size >= 5 and body[0] & 1:
            times.append(struct.unpack_from("<I", body, 1)[0])
        else:
            others = True
        at += 4 + size
    return times, others or at != len(extra)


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


def write_archive(path, files, stamp, level=9, seconds=None):
    """Entries of the DOS time stamp; with seconds, also its extended timestamp."""
    temporary = path + ".new"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name in sorted(files):
            info = zipfile.ZipInfo(name, date_time=stamp)
            if seconds is not None:
                # In the local and the central header alike.
                info.extra = extended_timestamp(seconds)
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
    if not 0 <= args.time < 2**32:
        sys.exit(f"--time {args.time}: not a time that a ZIP entry can carry")
    write_archive(args.archive, files, entry_time(args.time), seconds=args.time)


if __name__ == "__main__":
    main()
