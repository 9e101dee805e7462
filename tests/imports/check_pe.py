#!/usr/bin/env python3
"""Checks that a shipped program loads on every target release.

Reads the PE header and import table through the cross binutils' objdump and
fails when the program is not a PE32 i386 GUI program with subsystem and OS
version 4.0, links a runtime DLL (the C runtime included: Windows 95 as
shipped has none), imports from a DLL that is not part of the system,
imports a function that is not on the allowlist (functions present on both
Windows 95 and NT 4.0), imports a function that some target lacks and that
must be looked up at run time instead, or imports a function that makes a
window or a message box (the suite's programs show nothing).

It also disassembles the program (objdump -d) and fails on any instruction
that a 486 does not have: Windows 95 and NT 4.0 run on 486, Pentium, K5/K6
and 6x86 processors, none of which has CMOV.

Usage: check_pe.py --objdump OBJDUMP --allowlist FILE [--allowlist FILE ...]
                   [--forbid-dll DLL ...] [--loading-only]
                   [--probe-instruction MNEMONIC] [--may-show FUNCTION ...]
                   [--expect-failure TEXT ...] PROGRAM
       check_pe.py --objdump OBJDUMP --allowlist FILE ... --release-list FILE ...
                   --kit-table TABLE --kit-program NAME [--need FILE ...]
                   [--expect-failure TEXT ...] PROGRAM

Several allowlists add up. --loading-only checks another program that links
the library: only whether it loads on every target release (header, DLLs,
each import on the allowlist). It may import mingw-w64's C runtime
msvcrt.dll and make windows, and its instructions are its own affair; those
rules belong to the suite's two shipped programs.

--may-show FUNCTION: the program may import that one function that makes
a window (the kit's runner, whose only window is the message box that says
it could not write its report).

--probe-instruction MNEMONIC: the program is a processor probe (the test
kit's): it must hold an instruction whose mnemonic starts with MNEMONIC,
and every other instruction must be a 486's.

--kit-table checks a program of the test kit instead: the table
(tests/kit/programs.txt) names the releases it runs on, and each of its
imports must exist on each of them. The allowlists' functions exist on all
six releases (those of msvcrt.dll on Windows 95 once an application brought
that DLL: the runner skips the programs that need it where it is missing);
a wide (...W) function that a row's 95, 98 or ME only stubs fails, naming
the function and the releases; --release-list files name the releases of further functions
(one line each: DLL, function, the first release of the 95 family and of
the NT family that has it, '-' for none, and the source). Each --need file
(a helper program or DLL that the test starts or loads) is held to the same
releases. Programs that import no C runtime DLL (those built on the
programs' own start-up) are held to the 486 too.

With --expect-failure the roles turn round (the checker's own test): every
TEXT must appear in some failure message, and the exit code says whether
they all did.
"""
import argparse
import os
import re
import subprocess
import sys

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
               "shell32.dll", "comctl32.dll", "version.dll"}

# C runtime DLLs of any era (msvcrt.dll, msvcrt20.dll, msvcr71.dll,
# crtdll.dll, the universal runtime and its forwarders).
C_RUNTIME_DLL = re.compile(r"(msvcr|msvcp|crtdll|ucrtbase|api-ms-win-crt-)", re.I)

# Functions that make a window or a message box.
WINDOW_FUNCTION_PREFIXES = ("CreateWindow", "CreateDialog", "DialogBox", "MessageBox",
                            "CreateMDIWindow", "ShowWindow")

# Instructions that a 486 lacks, by mnemonic: CMOV and FCMOV, FCOMI/FUCOMI
# (Pentium Pro), multi-byte NOP (0F 1F, Pentium Pro), CPUID, RDTSC, RDMSR,
# CMPXCHG8B (Pentium), SYSENTER, the MMX and SSE instructions; and any
# instruction on an MMX or SSE register.
BEYOND_486 = re.compile(
    r"^(cmov\w*|fcmov\w*|fu?comip?|nop[wl]|cpuid|rdtscp?|rdpmc|rdmsr|wrmsr|rsm|cmpxchg8b|"
    r"sysenter|sysexit|emms|[lsm]fence|clflush|fxsave|fxrstor|ldmxcsr|stmxcsr|movnti|prefetch\w*)$")
MMX_SSE_REGISTER = re.compile(r"%[xy]?mm\d")
# Prefixes that objdump prints before the mnemonic.
PREFIXES = {"lock", "rep", "repz", "repnz", "repe", "repne", "data16", "addr16", "cs", "ds", "es", "fs", "gs", "ss"}

# Present only on some targets (Toolhelp is missing from NT 4.0): such
# functions are looked up with GetProcAddress, never imported.
RUNTIME_LOOKUP_ONLY = {"CreateToolhelp32Snapshot", "Process32First", "Process32Next"}


RELEASES_95 = ("win95", "win98", "winme")
RELEASES_NT = ("nt40", "win2k", "winxp")
RELEASES = RELEASES_95 + RELEASES_NT


def table_rows(path):
    """(line number, fields, line) of each line of a list or table that holds
    more than a comment."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if fields:
                yield number, fields, line.strip()


def read_release_list(path):
    """Returns {(dll, function): {release}}; a line is 'DLL Function first95 firstNT source...'."""
    found = {}
    for number, fields, line in table_rows(path):
        if (len(fields) < 5 or fields[2] not in RELEASES_95 + ("-",)
                or fields[3] not in RELEASES_NT + ("-",)):
            sys.exit(f"{path}:{number}: want 'DLL Function first95|- firstNT|- source', got {line!r}")
        releases = set()
        for family, first in ((RELEASES_95, fields[2]), (RELEASES_NT, fields[3])):
            if first != "-":
                releases.update(family[family.index(first):])
        found[(fields[0].lower(), fields[1])] = releases
    return found


def read_kit_table(path):
    """Returns {program: (releases, kind, needs)} from the kit's table."""
    table = {}
    for number, fields, line in table_rows(path):
        releases = fields[1].split(",") if len(fields) > 2 else []
        if len(fields) < 3 or fields[2] not in ("run", "last") or not releases or any(
                r not in RELEASES for r in releases):
            sys.exit(f"{path}:{number}: want 'program releases run|last needs...', got {line!r}")
        table[fields[0]] = (releases, fields[2], fields[3:])
    return table


def check_releases(header, imports, availability, releases):
    """Failures of a kit program (or a file it needs) on the given releases."""
    failures = []
    if header["format"] != "pei-i386" or header["Magic"] != "010b":
        failures.append(f"not PE32 i386 (format {header['format']}, magic {header['Magic']})")
    for key, what in (("Subsystem", "subsystem"), ("OSystem", "OS")):
        version = (header[f"Major{key}Version"], header[f"Minor{key}Version"])
        if version != ("4", "0"):
            failures.append(f"{what} version {version[0]}.{version[1]}, want 4.0")
    if header["delay_imports"]:
        failures.append("has delay-loaded imports (not checked, and unknown to Windows 95)")
    for dll, functions in imports.items():
        low = dll.lower()
        if re.match(r"lib(gcc|stdc\+\+|winpthread)", low):
            failures.append(f"imports the runtime DLL {dll} (not linked statically)")
            continue
        if low == "msvcrt.dll":
            pass
        elif C_RUNTIME_DLL.match(low):
            failures.append(f"imports the C runtime DLL {dll}, which no release has as shipped")
            continue
        elif low not in SYSTEM_DLLS:
            failures.append(f"imports {dll}, which is not a system DLL")
            continue
        for fn in functions:
            if fn.startswith("#"):
                failures.append(f"imports {dll} ordinal {fn[1:]} by number")
                continue
            have = availability.get((low, fn), set())
            lacking = [r for r in releases if r not in have]
            if is_wide(fn):
                stubbed = [r for r in lacking if r in RELEASES_95]
                lacking = [r for r in lacking if r not in RELEASES_95]
                if stubbed:
                    failures.append(f"imports {dll} {fn}, a wide function that {', '.join(stubbed)} only "
                                    f"{'stubs' if len(stubbed) == 1 else 'stub'} (Knowledge Base 210341)")
            if lacking:
                failures.append(f"imports {dll} {fn}, which {', '.join(lacking)} "
                                f"{'lacks' if len(lacking) == 1 else 'lack'}")
    return failures


def is_wide(function):
    """Whether the name is a UTF-16 form (...W): on Windows 95, 98 and ME
    only the few that Knowledge Base 210341 lists work, the rest are stubs
    that fail."""
    return len(function) > 1 and function.endswith("W")


def kit_availability(allowed, release_lists):
    """{(dll, function): {release}}: the allowlists' functions on every
    release, then the release lists. msvcrt.dll's count on Windows 95 too:
    the kit marks the programs that need it, and the runner skips them where
    it cannot be loaded."""
    availability = {}
    for dll, fn in allowed:
        availability[(dll, fn)] = set(RELEASES)
    for path in release_lists:
        availability.update(read_release_list(path))
    return availability


def read_allowlist(path):
    """Returns {(dll, function)}; a line is 'DLL Function  source...'."""
    allowed = set()
    for number, fields, line in table_rows(path):
        if len(fields) < 3:
            sys.exit(f"{path}:{number}: want 'DLL Function source', got {line!r}")
        allowed.add((fields[0].lower(), fields[1]))
    return allowed


def parse_objdump(text):
    """Header fields and imports {dll: [function or '#ordinal', ...]}."""
    header = {}
    m = re.search(r"file format (\S+)", text)
    header["format"] = m.group(1) if m else ""
    for key in ("Magic", "MajorOSystemVersion", "MinorOSystemVersion",
                "MajorSubsystemVersion", "MinorSubsystemVersion", "Subsystem"):
        m = re.search(rf"^{key}\s+(\S+)", text, re.M)
        header[key] = m.group(1) if m else None
    m = re.search(r"^Entry d (\S+) (\S+) Delay Import Directory", text, re.M)
    header["delay_imports"] = m is not None and int(m.group(1), 16) != 0

    imports = {}
    current = None
    section = text.split("The Import Tables", 1)
    body = section[1] if len(section) > 1 else ""
    for line in body.splitlines():
        if line.startswith("PE File Base Relocations") or line.startswith("The Export Tables"):
            break
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            current = m.group(1)
            imports.setdefault(current, [])
            continue
        if current is None:
            continue
        # "vma  hint  Name" for an import by name; an import by ordinal has
        # no name ("<none>" or nothing after the ordinal).
        m = re.match(r"\s+([0-9a-fA-F]+)\s+(\d+)\s+(\S+)\s*$", line)
        if m:
            name = m.group(3)
            imports[current].append(name if name != "<none>" else f"#{m.group(2)}")
            continue
        m = re.match(r"\s+([0-9a-fA-F]+)\s+(\d+)\s*$", line)
        if m:
            imports[current].append(f"#{m.group(2)}")
    return header, imports


def instructions_beyond_486(disassembly):
    """[(address, instruction text)] of the instructions a 486 lacks."""
    found = []
    for line in disassembly.splitlines():
        # "  401000:\t55                   \tpush   %ebp"
        fields = line.split("\t")
        if len(fields) < 3 or not fields[0].strip().endswith(":"):
            continue
        text = fields[2].strip()
        words = text.split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if not words:
            continue
        if BEYOND_486.match(words[0]) or MMX_SSE_REGISTER.search(text):
            found.append((fields[0].strip().rstrip(":"), text))
    return found


def first_beyond_486(tool, path):
    """The first instruction of the program that a 486 lacks, as (address,
    text), or None. Reads the disassembly as objdump writes it and stops at
    the first such instruction, so that a program on the C runtime (built
    for the Pentium Pro) takes a moment, not the whole disassembly's time."""
    with subprocess.Popen([tool, "-d", path], stdout=subprocess.PIPE, text=True) as dump:
        for line in dump.stdout:
            found = instructions_beyond_486(line)
            if found:
                dump.kill()
                return found[0]
    if dump.returncode != 0:
        sys.exit(f"{tool} -d {path} failed (exit code {dump.returncode})")
    return None


def check(header, imports, allowed, forbidden_dlls, loading_only=False, may_show=()):
    failures = []
    if header["format"] != "pei-i386" or header["Magic"] != "010b":
        failures.append(f"not PE32 i386 (format {header['format']}, magic {header['Magic']})")
    if header["Subsystem"] != "00000002":
        failures.append(f"not the GUI subsystem (subsystem {header['Subsystem']})")
    sub = (header["MajorSubsystemVersion"], header["MinorSubsystemVersion"])
    if sub != ("4", "0"):
        failures.append(f"subsystem version {sub[0]}.{sub[1]}, want 4.0")
    osv = (header["MajorOSystemVersion"], header["MinorOSystemVersion"])
    if osv != ("4", "0"):
        failures.append(f"OS version {osv[0]}.{osv[1]}, want 4.0")
    if header["delay_imports"]:
        failures.append("has delay-loaded imports (not checked, and unknown to Windows 95)")
    if not imports:
        failures.append("no import table found")

    for dll, functions in imports.items():
        low = dll.lower()
        if re.match(r"lib(gcc|stdc\+\+|winpthread)", low):
            failures.append(f"imports the runtime DLL {dll} (not linked statically)")
        elif loading_only and low == "msvcrt.dll":
            pass  # its functions are checked against the allowlist below
        elif C_RUNTIME_DLL.match(low):
            failures.append(f"imports the C runtime DLL {dll}, which Windows 95 lacks")
        elif low not in SYSTEM_DLLS:
            failures.append(f"imports {dll}, which is not a system DLL")
        if low.removesuffix(".dll") in forbidden_dlls:
            failures.append(f"imports from {dll} ({len(functions)} functions), which it must not use")
        for fn in functions:
            if fn.startswith("#"):
                failures.append(f"imports {dll} ordinal {fn[1:]} by number")
            elif fn in RUNTIME_LOOKUP_ONLY:
                failures.append(f"imports {fn} directly (look it up at run time)")
            elif (low, fn) not in allowed:
                failures.append(f"imports {dll} {fn}, which is not on the allowlist")
            if not loading_only and fn.startswith(WINDOW_FUNCTION_PREFIXES) and fn not in may_show:
                failures.append(f"imports {dll} {fn}, which makes a window")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--allowlist", action="append", required=True)
    parser.add_argument("--forbid-dll", action="append", default=[])
    parser.add_argument("--loading-only", action="store_true")
    parser.add_argument("--expect-failure", action="append", default=[])
    parser.add_argument("--release-list", action="append", default=[])
    parser.add_argument("--kit-table")
    parser.add_argument("--kit-program")
    parser.add_argument("--need", action="append", default=[])
    parser.add_argument("--probe-instruction")
    parser.add_argument("--may-show", action="append", default=[])
    parser.add_argument("program")
    args = parser.parse_args()

    allowed = set().union(*(read_allowlist(path) for path in args.allowlist))
    if args.kit_table:
        return check_kit_program(args, allowed)
    dump = subprocess.run([args.objdump, "-p", args.program], capture_output=True, text=True)
    if dump.returncode != 0:
        sys.exit(f"{args.objdump} failed: {dump.stderr.strip()}")
    header, imports = parse_objdump(dump.stdout)
    failures = check(header, imports, allowed,
                     {d.lower().removesuffix(".dll") for d in args.forbid_dll}, args.loading_only,
                     set(args.may_show))
    if not args.loading_only:
        code = subprocess.run([args.objdump, "-d", args.program], capture_output=True, text=True)
        if code.returncode != 0:
            sys.exit(f"{args.objdump} -d failed: {code.stderr.strip()}")
        beyond = instructions_beyond_486(code.stdout)
        if args.probe_instruction:
            probed = [b for b in beyond if b[1].startswith(args.probe_instruction)]
            if not probed:
                failures.append(f"no {args.probe_instruction} instruction, which it is there to execute")
            beyond = [b for b in beyond if b not in probed]
        if "Disassembly of section" not in code.stdout:
            failures.append("no code found to disassemble")
        for address, text in beyond[:20]:
            failures.append(f"instruction a 486 lacks at {address}: {text}")
        if len(beyond) > 20:
            failures.append(f"{len(beyond) - 20} more instructions a 486 lacks")

    name = os.path.basename(args.program)
    size = os.path.getsize(args.program)
    total = sum(len(v) for v in imports.values())
    print(f"{name}: {size} bytes, {total} imported functions from {len(imports)} DLLs")
    for dll, functions in imports.items():
        print(f"  {dll} ({len(functions)}): {' '.join(functions)}")
    for failure in failures:
        print(f"FAIL {name}: {failure}")

    return verdict(failures, args.expect_failure)


def verdict(failures, expected):
    """The exit code: failures fail, unless they were expected (the checker's own test)."""
    if expected:
        missing = [t for t in expected if not any(t in f for f in failures)]
        for text in missing:
            print(f"the check did not report: {text}")
        if not missing:
            print(f"every expected failure was reported ({len(expected)})")
        return 1 if missing else 0
    return 1 if failures else 0


def objdump(tool, option, path):
    run = subprocess.run([tool, option, path], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{tool} {option} {path} failed: {run.stderr.strip()}")
    return run.stdout


def check_kit_program(args, allowed):
    table = read_kit_table(args.kit_table)
    if args.kit_program not in table:
        sys.exit(f"{args.kit_table}: no row for {args.kit_program}")
    releases = table[args.kit_program][0]
    availability = kit_availability(allowed, args.release_list)
    failures = []
    print(f"{args.kit_program}: on {','.join(releases)}")
    for path in [args.program] + args.need:
        name = os.path.basename(path)
        header, imports = parse_objdump(objdump(args.objdump, "-p", path))
        found = check_releases(header, imports, availability, releases)
        if not any(dll.lower() == "msvcrt.dll" for dll in imports):
            for address, text in instructions_beyond_486(objdump(args.objdump, "-d", path))[:20]:
                found.append(f"instruction a 486 lacks at {address}: {text}")
        total = sum(len(v) for v in imports.values())
        print(f"  {name}: {total} imported functions from {len(imports)} DLLs")
        failures += [f"{name}: {failure}" for failure in found]
    for failure in failures:
        print(f"FAIL {args.kit_program}: {failure}")
    return verdict(failures, args.expect_failure)


if __name__ == "__main__":
    sys.exit(main())
