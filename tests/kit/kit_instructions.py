#!/usr/bin/env python3
"""Every instruction of the kit's programs that the test programs' filter
carries out on a processor without it (CMOVcc, FCMOVcc, the FCOMI family,
the hint NOPs 0F 19 to 0F 1F), as objdump disassembles it, decoded by the
filter's decoder (decode_instructions.exe, under Wine): the same length and
the same operands, written as objdump writes them.

Usage: kit_instructions.py --objdump OBJDUMP --wine-run WRAPPER
                           --decoder EXE --kit FOLDER --scratch DIR
Prints per program how many such instructions it holds.
"""
import argparse
import concurrent.futures
import glob
import os
import subprocess
import sys

PREFIXES = {0x66, 0xF2, 0xF3, 0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65}


def carried_out(code):
    """Whether the bytes of one instruction are one the filter stands in for."""
    at = 0
    while at < len(code) and code[at] in PREFIXES:
        at += 1
    if at + 1 >= len(code):
        return False
    first, second = code[at], code[at + 1]
    if first == 0x0F:
        return 0x40 <= second <= 0x4F or 0x19 <= second <= 0x1F
    if first in (0xDA, 0xDB) and 0xC0 <= second <= 0xDF:
        return True
    return first in (0xDB, 0xDF) and 0xE8 <= second <= 0xF7


def instructions(objdump, path):
    """{bytes: objdump's text} of the program's instructions that the filter
    carries out, and how many there are (with repeats)."""
    dump = subprocess.run([objdump, "-d", "-w", path], capture_output=True, text=True)
    if dump.returncode != 0:
        sys.exit(f"{objdump} -d {path} failed: {dump.stderr.strip()}")
    found, count = {}, 0
    for line in dump.stdout.splitlines():
        # "  401000:\t0f 44 c1             \tcmove  %ecx,%eax"
        fields = line.split("\t")
        if len(fields) < 3 or not fields[0].strip().endswith(":"):
            continue
        try:
            code = bytes.fromhex(fields[1].replace(" ", ""))
        except ValueError:
            continue
        if carried_out(code):
            found[code] = " ".join(fields[2].split())
            count += 1
    return found, count


def main():
    parser = argparse.ArgumentParser()
    for option in ("--objdump", "--wine-run", "--decoder", "--kit", "--scratch"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    programs = sorted(glob.glob(os.path.join(args.kit, "*.exe")) + glob.glob(os.path.join(args.kit, "*.dll")))
    if not programs:
        sys.exit(f"no programs in {args.kit}")
    everything = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for path, (found, count) in zip(programs, pool.map(lambda p: instructions(args.objdump, p), programs)):
            print(f"{os.path.basename(path)}: {count} instructions the filter carries out, "
                  f"{len(found)} encodings")
            everything.update(found)
    if not everything:
        sys.exit("the kit's programs hold none of the instructions: the C runtime's programs do")

    os.makedirs(args.scratch, exist_ok=True)
    listing = os.path.join(args.scratch, "kit_instructions.txt")
    order = sorted(everything)
    with open(listing, "w", encoding="ascii") as f:
        for code in order:
            f.write(code.hex(" ") + "\n")
    run = subprocess.run([args.wine_run, args.decoder, listing], capture_output=True, text=True)
    answers = [line for line in run.stdout.splitlines() if line.strip()]
    if run.returncode != 0 or len(answers) != len(order):
        sys.exit(f"the decoder failed (exit {run.returncode}, {len(answers)} of {len(order)} answers):\n"
                 f"{run.stdout}{run.stderr}")
    wrong = []
    for code, answer in zip(order, answers):
        want = f"{len(code)}\t{everything[code]}"
        if everything[code].startswith("bnd") and answer.startswith(f"{len(code)}\tnop"):
            # 0F 1A and 0F 1B: objdump reads the later processors' bound
            # registers there; to the processors the filter serves they are
            # hint NOPs. The memory operand must be the same.
            if answer.split(" ", 1)[1] in everything[code]:
                continue
        if answer != want:
            wrong.append(f"{code.hex(' ')}: objdump gives {want!r}, the decoder {answer!r}")
    print(f"{len(order)} encodings, {len(wrong)} decoded otherwise than objdump")
    if wrong:
        print("\n".join(wrong[:40]))
        sys.exit(1)


if __name__ == "__main__":
    main()
