#!/usr/bin/env python3
"""Makes the test kit: one folder and a ZIP archive of it.

Reads the list that the build writes from the kit's table (lines
"program PATH RELEASES KIND" and "file PATH"), and puts into the folder NAME
every program and file of it by its file name (the "file" lines after a
program are the files it needs), the runner (runtests.exe), its processor
probe (cmovprobe.exe), the manifest that the runner reads (manifest.txt: one
"program FILE RELEASES KIND" line per program, in the table's order, with a
fifth field "cmov" when the program or a file it needs holds an instruction
that a 486 lacks: the disassembly says so, through objdump; such a program
needs a processor with CMOV, Pentium Pro or later), the text for the maintainer
(README.txt), the list of what the tests change on a machine
(CHANGES.txt) and SHA256SUMS.txt. The archive holds the folder, laid out as
the release package is (finish_package.py): entries in name order, each
with the same time, mode 0644, deflated at level 6 (level 9 takes three
times as long on its 70 MB of programs, for half a percent); the texts have
Windows line ends. Its bytes depend on the files alone. The manifest names the kit
by its version and a digest of its programs and files, so that a report
says which build it came from.

Usage: make_kit.py --list FILE --runner EXE --probe EXE --objdump OBJDUMP
                   --text FILE --changes FILE
                   --name NAME --version VERSION --folder DIR --zip FILE
The entries' time is SOURCE_DATE_EPOCH when that is set, else 2000-01-01.
"""
import argparse
import concurrent.futures
import hashlib
import os
import shutil
import sys

from finish_package import entry_time, sums_text, windows_lines, write_archive

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "imports"))
from check_pe import first_beyond_486  # noqa: E402

RUNNER_NAME = "runtests.exe"
PROBE_NAME = "cmovprobe.exe"
MANIFEST_NAME = "manifest.txt"
TEXT_NAME = "README.txt"
CHANGES_NAME = "CHANGES.txt"
SUMS_NAME = "SHA256SUMS.txt"
# 2000-01-01 00:00 UTC: any fixed time would do.
FIXED_TIME = 946684800


def read_list(path):
    """[(file path, releases, kind, [paths of the files it needs])] of the
    programs, [file path] of the rest."""
    programs, others = [], []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "program" and len(fields) == 4:
                programs.append((fields[1], fields[2], fields[3], []))
            elif fields[0] == "file" and len(fields) == 2 and programs:
                others.append(fields[1])
                programs[-1][3].append(fields[1])
            else:
                sys.exit(f"{path}:{number}: not understood: {line.strip()}")
    return programs, others


def add_file(files, sources, path, name=None):
    """Adds the file's bytes under its name (its file name unless given);
    two different files of one name stop the kit."""
    name = name or os.path.basename(path)
    if name in sources and sources[name] != path:
        sys.exit(f"two files of the kit are named {name}: {sources[name]} and {path}")
    sources[name] = path
    with open(path, "rb") as f:
        files[name] = f.read()


def code_files(programs):
    """The programs and DLLs among the programs and the files they need, in
    name order: each is disassembled (a need may be a data file, which holds
    no code)."""
    return sorted({p for program in programs for p in [program[0]] + program[3]
                   if p.lower().endswith((".exe", ".dll"))})


def needs_cmov(program, beyond):
    """Whether the program or a file it needs holds an instruction a 486
    lacks; beyond maps a code file to its first such instruction (or None)."""
    return any(beyond.get(p) for p in [program[0]] + program[3])


def kit_digest(files):
    """The digest that names the kit: over every file's name and contents."""
    digest = hashlib.sha256()
    for name in sorted(files):
        digest.update(f"{name}\0{len(files[name])}\0".encode())
        digest.update(files[name])
    return digest.hexdigest()[:16]


def manifest_bytes(name, version, digest, programs, beyond):
    """The manifest the runner reads, with Windows line ends."""
    lines = ["# The test kit's programs, made by the build from its table. The runner",
             "# reads it: one line per test program, its releases and its kind, and",
             "# cmov where it (or a file it needs) holds instructions a 486 lacks.",
             f"kit {name} {version}, digest {digest}"]
    for program in programs:
        path, releases, kind, _ = program
        cmov = " cmov" if needs_cmov(program, beyond) else ""
        lines.append(f"program {os.path.basename(path)} {releases} {kind}{cmov}")
    return windows_lines(("\n".join(lines) + "\n").encode("ascii"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--list", "--runner", "--probe", "--objdump", "--text", "--changes", "--name", "--version", "--folder", "--zip"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    programs, others = read_list(args.list)
    files, sources = {}, {}
    add_file(files, sources, args.runner, RUNNER_NAME)
    add_file(files, sources, args.probe, PROBE_NAME)
    for path, _, _, _ in programs:
        add_file(files, sources, path)
    for path in others:
        add_file(files, sources, path)

    code = code_files(programs)
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        beyond = dict(zip(code, pool.map(lambda p: first_beyond_486(args.objdump, p), code)))

    files[MANIFEST_NAME] = manifest_bytes(args.name, args.version, kit_digest(files), programs, beyond)
    for name, path in ((TEXT_NAME, args.text), (CHANGES_NAME, args.changes)):
        with open(path, "rb") as f:
            files[name] = windows_lines(f.read())
    files[SUMS_NAME] = windows_lines(sums_text(files))

    shutil.rmtree(args.folder, ignore_errors=True)
    os.makedirs(args.folder)
    for name, data in files.items():
        with open(os.path.join(args.folder, name), "wb") as f:
            f.write(data)
    seconds = int(os.environ.get("SOURCE_DATE_EPOCH", FIXED_TIME))
    write_archive(args.zip, {f"{args.name}/{name}": data for name, data in files.items()}, entry_time(seconds),
                  level=6)


if __name__ == "__main__":
    main()
