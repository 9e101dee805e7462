#!/usr/bin/env python3
"""Makes the test kit: one folder and a ZIP archive of it.

Reads the list that the build writes from the kit's table (lines
"program PATH RELEASES KIND" and "file PATH"), and puts into the folder NAME
every program and file of it by its file name (the "file" lines after a
program are the files it needs), the runner (runtests.exe), its processor
probe (cmovprobe.exe), the manifest that the runner reads (manifest.txt: one
"program FILE RELEASES KIND" line per program, in the table's order, with a
flag "cmov" when the program or a file it needs holds an instruction
that a 486 lacks: the disassembly says so, through objdump; such a test
program carries them out itself on a processor without them; and a flag
"msvcrt" when it or a file it needs imports the C runtime DLL, which plain
Windows 95 lacks), the text for the maintainer
(README.txt), the list of what the tests change on a machine
(CHANGES.txt) and SHA256SUMS.txt. The archive holds the folder, laid out as
the release package is (finish_package.py): entries in name order, each
with the same time, mode 0644, deflated at level 6 (level 9 takes three
times as long on its 70 MB of programs, for half a percent); the texts have
Windows line ends. Its bytes depend on the files alone. The manifest names the kit
by its version and a digest of its programs and files, so that a report
says which build it came from.

With --makensis and --self-extractor it also makes the kit as one
self-extracting program (self_extractor.py, release/haldkit.nsi) of the
folder's files, for the machines that open no zip. It packs the programs of
the rows for Windows 95, 98 and ME (with the runner, its probe and the
texts) the same way; where that fits a 1.44 MB floppy it is kept beside the
other as the floppy kit (HALDFLOP.EXE). The line @SIZES@ of the maintainer's
text becomes a paragraph with the folder's size and that packed size, and
says whether the floppy kit exists.

Usage: make_kit.py --list FILE --runner EXE --probe EXE --objdump OBJDUMP
                   --text FILE --changes FILE
                   --name NAME --version VERSION --folder DIR --zip FILE
                   [--makensis MAKENSIS --self-extractor EXE]
The entries' time is SOURCE_DATE_EPOCH when that is set, else 2000-01-01;
the files of the folder and of the self-extracting program carry it too.
"""
import argparse
import concurrent.futures
import hashlib
import os
import shutil
import sys
import textwrap

from finish_package import entry_time, sums_text, windows_lines, write_archive
import self_extractor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "imports"))
from check_pe import first_beyond_486, objdump, parse_objdump  # noqa: E402

RUNNER_NAME = "runtests.exe"
PROBE_NAME = "cmovprobe.exe"
MANIFEST_NAME = "manifest.txt"
TEXT_NAME = "README.txt"
CHANGES_NAME = "CHANGES.txt"
SUMS_NAME = "SHA256SUMS.txt"
# 2000-01-01 00:00 UTC: any fixed time would do.
FIXED_TIME = 946684800
# The floppy kit, and the room of a 1.44 MB floppy formatted by DOS or
# Windows (2,847 free clusters of 512 bytes).
FLOPPY_NAME = "HALDFLOP.EXE"
FLOPPY_BYTES = 1457664
FLOPPY_RELEASES = ("win95", "win98", "winme")
SIZES_LINE = b"@SIZES@"


def megabytes(count):
    return f"{count / 1e6:.1f} MB"


def sizes_text(folder_files, folder_bytes, floppy_files, floppy_bytes, packed, self_extractor):
    """The maintainer's paragraph on the kit's sizes (lines of at most 76
    characters): packed is the floppy set's packed size, None when the
    build had no makensis."""
    text = (f"The folder holds {folder_files} files, {megabytes(folder_bytes)}. The programs for "
            f"Windows 95, 98 and ME, with the runner and the texts, are {floppy_files} files, "
            f"{megabytes(floppy_bytes)}")
    if packed is None:
        text += "; this kit was made without makensis, and has no self-extracting form."
    elif packed <= FLOPPY_BYTES:
        text += (f", packed as {self_extractor} packs them about {megabytes(packed)}: they fit one 1.44 MB "
                 f"floppy (1,457,664 bytes free), and {FLOPPY_NAME} beside the kit is that floppy kit: "
                 f"it unpacks like {self_extractor}, and holds only the programs for 95, 98 and ME.")
    else:
        floppies = -(-packed // FLOPPY_BYTES)
        text += (f", packed as {self_extractor} packs them about {megabytes(packed)}: more than a "
                 f"1.44 MB floppy holds (1,457,664 bytes), {floppies} floppies' worth, so the kit has no "
                 f"floppy form. Carry it on a CD, over a share, or on a second hard disk.")
    return "\n".join(textwrap.wrap(text, width=76)).encode("ascii")


def floppy_names(files, programs):
    """The files of the floppy kit: the programs of the 95 family's rows and
    what they need, and every file that is no program of the table."""
    table = {os.path.basename(p) for program in programs for p in [program[0]] + program[3]}
    wanted = {os.path.basename(p) for program in programs
              if set(program[1].split(",")) & set(FLOPPY_RELEASES) for p in [program[0]] + program[3]}
    return sorted(name for name in files if name not in table or name in wanted)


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


def needs_c_runtime(tool, path):
    """Whether the program or DLL imports msvcrt.dll."""
    _, imports = parse_objdump(objdump(tool, "-p", path))
    return any(dll.lower() == "msvcrt.dll" for dll in imports)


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


def manifest_bytes(name, version, digest, programs, beyond, runtime):
    """The manifest the runner reads, with Windows line ends; runtime maps a
    code file to whether it imports the C runtime DLL."""
    lines = ["# The test kit's programs, made by the build from its table. The runner",
             "# reads it: one line per test program, its releases and its kind, and",
             "# cmov where it (or a file it needs) holds instructions a 486 lacks,",
             "# msvcrt where it (or a file it needs) imports the C runtime DLL.",
             f"kit {name} {version}, digest {digest}"]
    for program in programs:
        path, releases, kind, needs = program
        cmov = " cmov" if needs_cmov(program, beyond) else ""
        msvcrt = " msvcrt" if any(runtime.get(p) for p in [path] + needs) else ""
        lines.append(f"program {os.path.basename(path)} {releases} {kind}{cmov}{msvcrt}")
    return windows_lines(("\n".join(lines) + "\n").encode("ascii"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--list", "--runner", "--probe", "--objdump", "--text", "--changes", "--name", "--version", "--folder", "--zip"):
        parser.add_argument(option, required=True)
    parser.add_argument("--makensis")
    parser.add_argument("--self-extractor")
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
        runtime = dict(zip(code, pool.map(lambda p: needs_c_runtime(args.objdump, p), code)))

    files[MANIFEST_NAME] = manifest_bytes(args.name, args.version, kit_digest(files), programs, beyond, runtime)
    for name, path in ((TEXT_NAME, args.text), (CHANGES_NAME, args.changes)):
        with open(path, "rb") as f:
            files[name] = windows_lines(f.read())
    seconds = int(os.environ.get("SOURCE_DATE_EPOCH", FIXED_TIME))

    # The sizes, and the floppy kit where it fits. Its packed size is
    # measured with the text as it will read, but for the figures of this
    # very paragraph: "about" covers those few bytes.
    floppy = floppy_names(files, programs)
    packed = None
    floppy_out = os.path.join(os.path.dirname(os.path.abspath(args.self_extractor or args.zip)), FLOPPY_NAME)
    self_extractor_name = os.path.basename(args.self_extractor or "the self-extracting kit")

    def with_sizes(packed_size):
        text = files[TEXT_NAME]
        if SIZES_LINE not in text:
            return text
        paragraph = sizes_text(len(files) + 1, sum(len(d) for d in files.values()),
                               len(floppy) + 1, sum(len(files[n]) for n in floppy), packed_size,
                               self_extractor_name)
        return text.replace(SIZES_LINE, windows_lines(paragraph))

    def make_floppy(text):
        subset = dict({name: files[name] for name in floppy}, **{TEXT_NAME: text})
        subset[SUMS_NAME] = windows_lines(sums_text(subset))
        folder = floppy_out + ".folder"
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in subset.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        self_extractor.make(args.makensis, args.objdump, folder, list(subset), args.version, floppy_out, floppy_out + ".scratch",
                            seconds)
        shutil.rmtree(folder)
        return os.path.getsize(floppy_out)

    if os.path.exists(floppy_out):
        os.remove(floppy_out)
    if args.self_extractor:
        packed = make_floppy(with_sizes(FLOPPY_BYTES))
    files[TEXT_NAME] = with_sizes(packed)
    if packed is not None and packed <= FLOPPY_BYTES:
        make_floppy(files[TEXT_NAME])
    elif os.path.exists(floppy_out):
        os.remove(floppy_out)
    files[SUMS_NAME] = windows_lines(sums_text(files))

    shutil.rmtree(args.folder, ignore_errors=True)
    os.makedirs(args.folder)
    for name, data in files.items():
        with open(os.path.join(args.folder, name), "wb") as f:
            f.write(data)
    write_archive(args.zip, {f"{args.name}/{name}": data for name, data in files.items()}, entry_time(seconds),
                  level=6)
    if args.self_extractor:
        self_extractor.make(args.makensis, args.objdump, args.folder, list(files), args.version, args.self_extractor,
                            args.self_extractor + ".scratch", seconds)


if __name__ == "__main__":
    main()
