#!/usr/bin/env python3
"""Runs a test kit as a maintainer would and reads its report back.

Unpacks the kit's archive into C:\\ of a fresh Wine prefix whose whole
release is RELEASE (HKCU\\Software\\Wine "Version"), starts the runner from
the kit's folder, and checks the report against the kit's manifest: every
program is there once, with the result its row, the release and the
processor (--cmov: whether the kit's probe finds CMOV; the programs run
either way, and say how many instructions were carried out for them) and
the C runtime DLL (--msvcrt: whether the runner finds msvcrt.dll; the
stand-in kit's runner answers as a Windows 95 without it; the manifest
marks the programs that need it) call for,
and the totals and the exit code agree with the results. Then, per --expect,
what particular programs must show, and with --refusal that a second run on
a machine whose HKLM\\Software\\Haldrun holds data refuses and replaces the
report, saying whose the data look like.

--read-only unpacks the kit's files read-only (a kit copied from a CD): the
runner must make them writable and say so, and no read-only file made
during the run may be left behind. --stale-scratch leaves what a
test program of a cut-off run leaves in the temporary folder's
HaldrunKitScratch: the runner must remove it and name it. --hostile runs
the runner again on a Windows that is none of the six (Wine's win2003) and
with manifests it must refuse (empty, an unknown release, a release in
capitals, none for this release): each refuses with exit code 2 and the
reason, and runs nothing; and with a program that does not start, which
fails. --no-report CLOSER starts a second runner while
the first holds report.txt: the second must say once, in a message box
(CLOSER, a program that presses its OK, reads it), that it cannot write its
report, and end with 3.

With /last the report ends with the restart step: on 98 and ME, when the
kit holds restarter.exe, --shells FAKEPROC WINDOW_HELPER gives the stand-ins
of the shell (restart_check.py says what is checked), or --hold-mutex
FAKEPROC keeps restarter's mutex held so that the step must not run;
elsewhere the step must say why it did not run.

Usage: kit_test.py --wine-run WINE_RUN --wine-root DIR --prefix NAME
                   --release RELEASE --archive ZIP [--self-extractor EXE]
                   [--switch S ...] [--cmov yes|no] [--msvcrt yes|no] [--all-pass]
                   [--expect PROGRAM=RESULT[|TEXT...]] [--refusal]
                   [--shells FAKEPROC WINDOW_HELPER | --hold-mutex FAKEPROC]
                   [--source DIR] [--locale LOCALE] [--read-only]
                   [--installed-suite] [--unchanged] [--stale-scratch] [--hostile]
                   [--no-report CLOSER]
--self-extractor: the kit is unpacked by its self-extracting program EXE,
run silently into C:\HALDKIT, instead of from the archive; the folder must
then hold the archive's files, the same bytes under the same long names,
none of them read-only. A copy of EXE with one byte of its packed files
changed must refuse to unpack. The runner is then started by EXE itself
(/S /RUN, unpacking once more over the files), whose exit code is the
runner's, and its report's results must be those of the archive's kit run
in a prefix of its own.
--source: the source tree, whose absolute path the report must not hold
(the test programs name their sources relative to it).
--locale: the Unix locale of every Wine process (LANG and LC_ALL), from
which Wine takes the ANSI code page; the report's head must name it.
--read-only: every file of the kit is read-only, as copied from a CD.
--installed-suite: the suite's files are installed in the prefix before
the run (as tests/support/suite_folders.cpp names them); the run must leave
them as they were.
--unchanged: the prefix's files and registry keys and values after the run
are those before it, the kit's folder aside (CHANGES.txt: each program
removes what it made).
--all-pass: every program that ran must have passed (the real kit).
--expect PROGRAM=RESULT|TEXT|...: that program's result, and texts that its
part of the report must hold.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

import restart_check

RESULTS = ("passed", "failed", "ended", "skipped", "skipped-not-for-this-release", "skipped-needs-msvcrt",
           "not-run-needs-switch")
SUITE_KEY = r"HKLM\Software\Haldrun"

failures = []


def fail(text):
    failures.append(text)
    print(f"FAIL: {text}")


class Prefix:
    def __init__(self, wine_run, root, name):
        self.wine_run, self.name = wine_run, name
        self.path = os.path.join(root, name)
        self.env = dict(os.environ, SUITE_WINE_PREFIX=name)

    def fresh(self):
        if os.path.isdir(self.path):
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.path),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.rmtree(self.path)

    def run(self, *command, folder=None):
        return subprocess.run([self.wine_run, *command], env=self.env, cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, errors="replace")

    def end(self):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=self.path),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_manifest(folder):
    """[(file, releases, kind, needs CMOV, needs msvcrt.dll)] in the manifest's order."""
    rows = []
    with open(os.path.join(folder, "manifest.txt"), encoding="ascii") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields and fields[0] == "program":
                rows.append((fields[1], fields[2].split(","), fields[3], "cmov" in fields[4:], "msvcrt" in fields[4:]))
    return rows


def read_report(folder):
    """(head lines, {program: (order, part text, fields)}, last totals line)."""
    with open(os.path.join(folder, "report.txt"), encoding="latin-1", newline="") as f:
        text = f.read()
    if "\n" in text.replace("\r\n", ""):
        fail("the report has a line end without CR")
    lines = text.replace("\r\n", "\n").split("\n")
    head, parts, totals, current = [], {}, None, None
    for line in lines:
        if line.startswith("== "):
            current = line[3:]
            if current in parts:
                fail(f"{current} is in the report twice")
            parts[current] = [len(parts), [], {}]
            continue
        if line.startswith("totals: "):
            totals, current = line, None
            continue
        if current is None:
            head.append(line)
            continue
        parts[current][1].append(line)
        m = re.match(r"^(result|reason|exit code|time|carried out for the processor|output|left behind|stayed|step): (.*)$",
                     line)
        if m and m.group(1) not in parts[current][2]:
            parts[current][2][m.group(1)] = m.group(2)
    return head, {k: (v[0], "\n".join(v[1]), v[2]) for k, v in parts.items()}, totals, text


def unpack_by_self_extractor(prefix, program, archive, drive):
    """Runs the self-extracting kit silently into C:\\HALDKIT; checks that the
    folder holds the archive's files, and gives the folder. First a copy
    with one byte of its packed files changed must refuse to unpack."""
    damaged = os.path.join(drive, "DAMAGED.EXE")
    with open(program, "rb") as f:
        data = bytearray(f.read())
    data[len(data) * 3 // 4] ^= 0x01
    with open(damaged, "wb") as f:
        f.write(data)
    refused = prefix.run(damaged, "/S", r"/D=C:\DAMAGED")
    if refused.returncode == 0 or os.path.exists(os.path.join(drive, "DAMAGED")):
        fail(f"a damaged copy of {os.path.basename(program)} unpacked (exit code {refused.returncode})")
    os.remove(damaged)
    done = prefix.run(program, "/S", r"/D=C:\HALDKIT")
    if done.returncode != 0:
        sys.exit(f"{os.path.basename(program)} /S ended with {done.returncode}:\n{done.stdout[-3000:]}")
    folder = os.path.join(drive, "HALDKIT")
    want = {name.split("/", 1)[1]: name for name in archive.namelist() if not name.endswith("/")}
    have = set(os.listdir(folder)) if os.path.isdir(folder) else set()
    for name in sorted(set(want) - have):
        fail(f"the self-extracting kit did not unpack {name}")
    for name in sorted(have - set(want)):
        fail(f"the self-extracting kit unpacked {name}, which the archive lacks")
    for name in sorted(set(want) & have):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            if f.read() != archive.read(want[name]):
                fail(f"{name}: the self-extracting kit's bytes differ from the archive's")
        # Wine reads a file without write permission as read-only.
        if not os.stat(path).st_mode & 0o200:
            fail(f"{name}: unpacked read-only")
    return folder


# The suite's installed files of --installed-suite, below the system folder:
# one in each of its folders, and one of its programs.
INSTALLED_SUITE = {r"Palvex\ZKinfo.ini": b"[Info]\r\nVersion=2.10\r\n",
                   r"Palvex\Tember\ZKTEMBER.EXE": b"MZ installed",
                   r"ZK2K.EXE": b"MZ installed"}

# What Wine itself changes in a prefix while programs run: its own keys of
# the session (the desktop's, the display devices' classes), and files of
# its own.
WINE_OWN_KEYS = ("software\\wine\\explorer", "system\\currentcontrolset\\control\\session manager\\environment",
                 "software\\microsoft\\windows\\currentversion\\explorer\\mountpoints2",
                 "system\\currentcontrolset\\control\\class\\")
WINE_OWN_PATHS = ("windows/temp/", "windows/logs/")


def system_folder(drive):
    return os.path.join(drive, "windows", "system32")


def install_suite(drive):
    for name, data in INSTALLED_SUITE.items():
        path = os.path.join(system_folder(drive), *name.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def check_installed_suite(drive):
    for name, data in INSTALLED_SUITE.items():
        path = os.path.join(system_folder(drive), *name.split("\\"))
        try:
            with open(path, "rb") as f:
                if f.read() != data:
                    fail(f"the installed suite's {name} was changed by the run")
        except OSError:
            fail(f"the installed suite's {name} is gone after the run")


def snapshot(prefix, kit_folder):
    """(files, keys and values) of the prefix, the kit's folder aside; the
    registry as the server saves it when it ends."""
    prefix.end()
    drive = os.path.join(prefix.path, "drive_c")
    files = set()
    for top, folders, names in os.walk(drive):
        if os.path.abspath(top) == os.path.abspath(kit_folder):
            folders[:] = []
            continue
        for name in folders + names:
            path = os.path.relpath(os.path.join(top, name), drive).replace(os.sep, "/")
            if os.path.isdir(os.path.join(top, name)):
                path += "/"
            if not path.lower().startswith(WINE_OWN_PATHS):
                files.add(path)
    entries = set()
    for hive in ("system.reg", "user.reg"):
        key = None
        with open(os.path.join(prefix.path, hive), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("["):
                    key = line[1:line.rfind("]")].replace("\\\\", "\\").lower()
                    if not key.startswith(WINE_OWN_KEYS):
                        entries.add(f"{hive}: [{key}]")
                elif key is not None and not key.startswith(WINE_OWN_KEYS) and line[:1] in ('"', "@"):
                    name = line.split("=", 1)[0] if line[0] == "@" else line[:line.find('"', 1) + 1]
                    entries.add(f"{hive}: [{key}] {name.lower()}")
    return files, entries


def compare_snapshots(before, after):
    for what, was, now in (("file or folder", before[0], after[0]), ("registry entry", before[1], after[1])):
        for entry in sorted(now - was):
            fail(f"the run left the {what} {entry}")
        for entry in sorted(was - now):
            fail(f"the run removed the {what} {entry}")


def results_from_archive(args):
    """{program: result} of the report that the archive's kit writes in a
    fresh prefix of its own, of the same release."""
    prefix = Prefix(args.wine_run, args.wine_root, args.prefix + "_archive")
    prefix.fresh()
    prefix.run("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", args.release, "/f")
    drive = os.path.join(prefix.path, "drive_c")
    with zipfile.ZipFile(args.archive) as archive:
        archive.extractall(drive)
        folder = os.path.join(drive, archive.namelist()[0].split("/", 1)[0])
    prefix.run(os.path.join(folder, "runtests.exe"), folder=folder)
    _, parts, _, _ = read_report(folder)
    prefix.end()
    shutil.rmtree(prefix.path, ignore_errors=True)
    return {name: part[2].get("result") for name, part in parts.items()}


def show(name, part):
    print(f"--- {name} ---\n{part[1][:6000]}")


def plant_stale_scratch(prefix, drive):
    """What test programs killed in a run leave: their scratch folders, with
    a read-only file, below the temporary folder's HaldrunKitScratch, named
    after process ids that no process has (Wine's are multiples of 4; the
    95/98/ME releases' use ten digits), and a folder of another name, which
    is no test program's and stays.
    [(Unix path, the Windows path's part that the report names, whether it
    must be gone)]"""
    temp = prefix.run("cmd", "/c", "echo %TEMP%").stdout.strip().splitlines()[-1].strip()
    if not re.match(r"^[A-Za-z]:\\", temp):
        sys.exit(f"the prefix's temporary folder is not a path: {temp!r}")
    planted = []
    for name, gone in (("99999", True), ("4294157253", True), ("notes", False)):
        unix = os.path.join(drive, *temp[3:].split("\\"), "HaldrunKitScratch", name)
        os.makedirs(os.path.join(unix, "tag"), exist_ok=True)
        left = os.path.join(unix, "tag", "copy.exe")
        with open(left, "w") as f:
            f.write("left by a killed test program")
        os.chmod(left, 0o444)
        planted.append((unix, f"HaldrunKitScratch\\{name}\\", gone))
    return planted


def hostile_runs(prefix, folder, release):
    """Runs that must be refused with exit code 2 and the reason, nothing run."""
    manifest = os.path.join(folder, "manifest.txt")
    with open(manifest, "rb") as f:
        original = f.read()
    cases = [("win2003", None, ["refused: this Windows is not one of the kit's releases", "version 5.2"]),
             (release, b"", ["names no test program"]),
             (release, b"# nothing\r\n", ["names no test program"]),
             (release, b"program stand_in_fails.exe win97,winxp run\r\n", ["manifest.txt line 1 is not understood"]),
             (release, b"# the kit\r\nprogram stand_in_fails.exe WINXP run\r\n",
              ["manifest.txt line 2 is not understood"]),
             (release, b"program stand_in_fails.exe nt40 run\r\n", [f"names no program for {release}"])]
    for version, text, wants in cases:
        prefix.run("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", version, "/f")
        with open(manifest, "wb") as f:
            f.write(original if text is None else text)
        again = prefix.run(os.path.join(folder, "runtests.exe"), folder=folder)
        _, parts, totals, report = read_report(folder)
        what = f"Windows {version}, manifest {text!r}"
        if again.returncode != 2:
            fail(f"{what}: the runner's exit code is {again.returncode}, want 2")
        for want in wants:
            if want not in report:
                fail(f"{what}: the report lacks '{want}':\n{report}")
        if parts or totals or "verdict: " in report:
            fail(f"{what}: the runner ran programs or gave a verdict:\n{report}")
    prefix.run("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", release, "/f")
    # A program that never started is a failure, never a pass.
    with open(manifest, "wb") as f:
        f.write(f"program stand_in_last.exe {release} run\r\nprogram missing.exe {release} run\r\n".encode())
    again = prefix.run(os.path.join(folder, "runtests.exe"), folder=folder)
    _, parts, _, report = read_report(folder)
    missing = parts.get("missing.exe", (0, "", {}))
    if again.returncode != 1 or missing[2].get("result") != "failed" or "did not start" not in missing[1]:
        fail(f"a program that does not start: exit code {again.returncode}, want 1, and it failed:\n{report}")
    with open(manifest, "wb") as f:
        f.write(original)


def no_report_run(prefix, folder, closer):
    """A second runner in the folder, while the first holds report.txt: one
    message box, then exit code 3, and the first runner's report whole."""
    report = os.path.join(folder, "report.txt")
    os.remove(report)
    first = subprocess.Popen([prefix.wine_run, os.path.join(folder, "runtests.exe"), "/limit:60"], env=prefix.env,
                             cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    try:
        # The first is in its hanging program: it holds the report for a minute.
        for _ in range(1200):
            if first.poll() is not None:
                break
            if os.path.exists(report):
                with open(report, encoding="latin-1") as f:
                    if "== stand_in_hangs.exe" in f.read():
                        break
            time.sleep(0.1)
        second = subprocess.Popen([prefix.wine_run, os.path.join(folder, "runtests.exe")], env=prefix.env,
                                  cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        box = prefix.run(closer, "Haldrun suite test kit", "120000")
        try:
            second.wait(timeout=120)
        except subprocess.TimeoutExpired:
            second.kill()
            fail("the second runner did not end once its message box was closed")
    finally:
        first.wait(timeout=600)
    if box.returncode != 0 or "could not write its report" not in box.stdout:
        fail(f"the second runner's message box is not one, or not one that says so:\n{box.stdout}")
    if second.returncode != 3:
        fail(f"the second runner's exit code is {second.returncode}, want 3")
    if "verdict: " not in read_report(folder)[3]:
        fail("the first runner's report is not whole after the second runner's attempt")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--wine-run", "--wine-root", "--prefix", "--release", "--archive"):
        parser.add_argument(option, required=True)
    parser.add_argument("--switch", action="append", default=[])
    parser.add_argument("--cmov", choices=("yes", "no"), default="yes")
    parser.add_argument("--msvcrt", choices=("yes", "no"), default="yes")
    parser.add_argument("--all-pass", action="store_true")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--refusal", action="store_true")
    parser.add_argument("--shells", nargs=2, metavar=("FAKEPROC", "WINDOW_HELPER"))
    parser.add_argument("--hold-mutex", metavar="FAKEPROC")
    parser.add_argument("--self-extractor")
    parser.add_argument("--source")
    parser.add_argument("--locale")
    parser.add_argument("--read-only", action="store_true")
    parser.add_argument("--installed-suite", action="store_true")
    parser.add_argument("--unchanged", action="store_true")
    parser.add_argument("--stale-scratch", action="store_true")
    parser.add_argument("--hostile", action="store_true")
    parser.add_argument("--no-report")
    args = parser.parse_args()

    prefix = Prefix(args.wine_run, args.wine_root, args.prefix)
    if args.locale:
        prefix.env.update(LANG=args.locale, LC_ALL=args.locale)
    prefix.fresh()
    # The first start makes the prefix; the release then holds for every
    # program of it.
    done = prefix.run("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/d", args.release, "/f")
    if done.returncode != 0:
        sys.exit(f"setting the prefix's release failed: {done.stdout}")
    drive = os.path.join(prefix.path, "drive_c")
    with zipfile.ZipFile(args.archive) as archive:
        tops = {name.split("/", 1)[0] for name in archive.namelist()}
        if len(tops) != 1:
            sys.exit(f"the archive holds {len(tops)} folders at its top, want one: {sorted(tops)}")
        if args.self_extractor:
            folder = unpack_by_self_extractor(prefix, args.self_extractor, archive, drive)
        else:
            archive.extractall(drive)
            folder = os.path.join(drive, tops.pop())
    if args.read_only:
        # Wine reads a file without write permission as read-only.
        for name in os.listdir(folder):
            os.chmod(os.path.join(folder, name), 0o444)
    if args.installed_suite:
        install_suite(drive)
    machine_before = snapshot(prefix, folder) if args.unchanged else None
    stale = plant_stale_scratch(prefix, drive) if args.stale_scratch else None
    run_start = time.time()

    # The maintainer reads the texts in Notepad, 80 columns wide.
    for text_name in ("README.txt", "CHANGES.txt"):
        with open(os.path.join(folder, text_name), encoding="latin-1") as f:
            for number, line in enumerate(f, 1):
                if len(line.rstrip("\r\n")) > 79:
                    fail(f"{text_name}:{number} is wider than Notepad's 80 columns: {line.rstrip()}")
                if "@" in line and line.strip().startswith("@") and line.strip().endswith("@"):
                    fail(f"{text_name}:{number} is a line the build did not fill in: {line.strip()}")

    last_step = "/last" in args.switch
    restart = holder = None
    if last_step and args.release in ("win98", "winme") and os.path.exists(os.path.join(folder, "restarter.exe")):
        if args.hold_mutex:
            holder = restart_check.Restart(prefix, drive, folder, args.hold_mutex, None, fail=fail).hold_mutex()
        elif args.shells:
            restart = restart_check.Restart(prefix, drive, folder, *args.shells, fail=fail)
            restart.before()
        else:
            sys.exit("a kit with restarter.exe run with /last on 98 or ME needs --shells or --hold-mutex")
    if args.self_extractor:
        started = prefix.run(args.self_extractor, "/S", "/RUN", r"/D=C:\HALDKIT")
    else:
        started = prefix.run(os.path.join(folder, "runtests.exe"), *args.switch, folder=folder)
    if started.stdout.strip():
        print(f"Wine said:\n{started.stdout[-3000:]}")
    rows = read_manifest(folder)
    head, parts, totals, text = read_report(folder)
    print("".join(f"{line}\n" for line in head if line))

    if args.read_only:
        still = [name for name in os.listdir(folder) if not os.stat(os.path.join(folder, name)).st_mode & 0o200]
        if still:
            fail(f"files of the kit copied read-only are read-only still: {still}")
        if not any(line.startswith("read-only files in the folder: ") for line in head):
            fail("the report's head does not say that read-only files were made writable")
        # A test's copy of a read-only file is read-only too, and a clean-up
        # that does not clear the attribute leaves it behind.
        kept = [os.path.join(top, name) for top, _, names in os.walk(drive) for name in names
                if not top.startswith(folder) and os.path.isfile(os.path.join(top, name))
                and os.stat(os.path.join(top, name)).st_mtime >= run_start
                and not os.stat(os.path.join(top, name)).st_mode & 0o200]
        if kept:
            fail(f"read-only files made during the run are left behind: {kept}")
    for unix, named, gone in stale or []:
        if os.path.exists(unix) != (not gone):
            fail(f"the scratch folder {unix} is {'still' if gone else 'no longer'} there after the run")
        if gone != any(named in line and line.endswith(", removed") for line in head):
            fail(f"the report's head {'does not name' if gone else 'names'} the scratch folder {named} as removed")
    if not any(line.startswith(f"release: {args.release} ") for line in head):
        fail(f"the report's head names another release than {args.release}")
    if "Wine: yes, " not in text:
        fail("the report does not say that Wine runs it")
    if args.locale:
        page = {"ja_JP.UTF-8": "932", "zh_CN.UTF-8": "936", "ko_KR.UTF-8": "949", "zh_TW.UTF-8": "950"}[args.locale]
        if not any(line.startswith(f"ANSI code page: {page} ") for line in head):
            fail(f"the report's head does not name the ANSI code page {page} of {args.locale}")
    if not any(line.startswith(f"CMOV: {args.cmov} (") for line in head):
        fail(f"the report's head does not say 'CMOV: {args.cmov}'")
    if not any(row[3] for row in rows):
        fail("the manifest marks no program as needing CMOV (the C runtime's programs do)")
    runtime_line = "C runtime: msvcrt.dll loads" if args.msvcrt == "yes" else "C runtime: msvcrt.dll cannot be loaded"
    if not any(line.startswith(runtime_line) for line in head):
        fail(f"the report's head does not say '{runtime_line}'")
    if not any(row[4] for row in rows):
        fail("the manifest marks no program as needing msvcrt.dll (the GoogleTest programs do)")

    counts = dict.fromkeys(RESULTS, 0)
    for file, releases, kind, _, msvcrt in rows:
        part = parts.get(file)
        if part is None:
            fail(f"{file} is not in the report")
            continue
        result = part[2].get("result", "")
        counts[result] = counts.get(result, 0) + 1
        if args.release not in releases:
            want = ("skipped-not-for-this-release",)
        elif msvcrt and args.msvcrt == "no":
            want = ("skipped-needs-msvcrt",)
        elif kind == "last" and not last_step:
            want = ("not-run-needs-switch",)
        else:
            want = ("passed", "skipped") if args.all_pass else ("passed", "failed", "ended", "skipped")
            for field in ("exit code", "time", "carried out for the processor", "output"):
                if field not in part[2]:
                    fail(f"{file}: its part has no '{field}' line")
        if result not in want:
            fail(f"{file}: result '{result}', want {' or '.join(want)}")
            show(file, part)
    for name in parts:
        if name not in [row[0] for row in rows]:
            fail(f"the report names {name}, which the manifest does not")
    # Programs of kind last come after the other programs and the first totals.
    if last_step:
        first_totals = text.find("totals: ")
        for file, releases, kind, _, _ in rows:
            if kind == "last" and args.release in releases and text.find(f"== {file}\r\n") < first_totals:
                fail(f"{file} of kind last ran before the first totals")

    want_totals = (f"totals: {len(rows)} programs: {counts['passed']} passed, {counts['failed']} failed, "
                   f"{counts['ended']} ended, {counts['skipped']} skipped, "
                   f"{counts['skipped-not-for-this-release']} skipped-not-for-this-release, "
                   f"{counts['skipped-needs-msvcrt']} skipped-needs-msvcrt, "
                   f"{counts['not-run-needs-switch']} not-run-needs-switch")
    if totals != want_totals:
        fail(f"the report's last totals are\n  {totals}\nwant\n  {want_totals}")
    want_code = 0 if counts["failed"] + counts["ended"] == 0 and counts["passed"] > 0 else 1
    if started.returncode != want_code:
        fail(f"the runner's exit code is {started.returncode}, want {want_code}")
    print(f"{args.release}: {want_totals}; exit code {started.returncode}")

    for expectation in args.expect:
        name, rest = expectation.split("=", 1)
        result, *texts = rest.split("|")
        part = parts.get(name)
        if part is None:
            continue  # reported above
        before = len(failures)
        if part[2].get("result") != result:
            fail(f"{name}: result '{part[2].get('result')}', want '{result}'")
        for piece in texts:
            if piece not in part[1]:
                fail(f"{name}: its part lacks '{piece}'")
        if len(failures) > before:
            show(name, part)

    if restart:
        restart.after(text)
    elif last_step:
        restart_check.step_not_run(prefix, args.release, folder, text, fail, holder)

    if args.self_extractor:
        from_archive = results_from_archive(args)
        for name in sorted(set(from_archive) | set(parts)):
            mine = parts[name][2].get("result") if name in parts else None
            if mine != from_archive.get(name):
                fail(f"{name}: the self-extracting kit's report says {mine}, the archive's {from_archive.get(name)}")

    if args.source and os.path.abspath(args.source) in text:
        fail(f"the report holds the source tree's absolute path {os.path.abspath(args.source)}")

    # What a test program left below the suite's key is gone again.
    if prefix.run("reg", "query", SUITE_KEY).returncode == 0:
        fail(f"{SUITE_KEY} is still there after the run")

    if args.installed_suite:
        check_installed_suite(drive)
    if machine_before is not None:
        compare_snapshots(machine_before, snapshot(prefix, folder))

    if args.refusal:
        prefix.run("reg", "add", SUITE_KEY + r"\Video", "/v", "Owner", "/d", "somebody", "/f")
        again = prefix.run(os.path.join(folder, "runtests.exe"), folder=folder)
        _, parts_again, _, text_again = read_report(folder)
        if again.returncode != 2:
            fail(f"with data in {SUITE_KEY} the runner's exit code is {again.returncode}, want 2")
        if "refused: HKLM\\Software\\Haldrun holds data" not in text_again or parts_again:
            fail(f"with data in {SUITE_KEY} the report is not a refusal that replaced the first:\n{text_again}")
        if 'Video: Owner = "somebody"' not in text_again or "look like an installed suite's" not in text_again:
            fail(f"the refusal does not list the value it found as an installed suite's:\n{text_again}")
        kept = prefix.run("reg", "query", SUITE_KEY + r"\Video", "/v", "Owner")
        if kept.returncode != 0 or "somebody" not in kept.stdout:
            fail(f"the refusing runner changed {SUITE_KEY}: {kept.stdout}")
        # What a cut-off test program leaves there reads as the tests' own.
        prefix.run("reg", "delete", SUITE_KEY, "/f")
        prefix.run("reg", "add", SUITE_KEY + r"\KitStandIn", "/v", "Left", "/d", "left behind", "/f")
        prefix.run(os.path.join(folder, "runtests.exe"), folder=folder)
        text_again = read_report(folder)[3]
        if "look like the tests' own data" not in text_again:
            fail(f"the refusal over the tests' own data does not say so:\n{text_again}")
        prefix.run("reg", "delete", SUITE_KEY, "/f")

    if args.hostile:
        hostile_runs(prefix, folder, args.release)
    if args.no_report:
        no_report_run(prefix, folder, args.no_report)

    prefix.end()
    print(f"{len(failures)} failures" if failures else "the kit's report is complete and agrees with itself")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
