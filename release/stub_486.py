#!/usr/bin/env python3
"""Makes a 32-bit NSIS stub run on a 486: every CMOV in its code is replaced
by a branch around a MOV of the same operands.

A CMOVcc r32, r/m32 (0F 40+cc /r) does what "Jncc over; MOV r32, r/m32
(8B /r); over:" does, flags untouched either way, but the pair is two bytes
longer. So each CMOV is taken out with the instructions around it that make
up five bytes or more (a "window"), where a JMP to a piece of code at the
end of the code section goes; that piece holds the window's instructions,
the CMOV in its 486 form, and a JMP back to the window's end. A window
holds no relative jump or call, and nothing may jump into it: every
address that the code jumps or calls to, and every 32-bit value anywhere in
the stub that could be a code address (jump tables, window procedures),
counts as a target. The stub has no relocations (its base is fixed), so
moved code needs no fix-up.

The pieces must fit the room between the code's end and its section's end
in the file; the code section's virtual size grows by what they take. When
any CMOV cannot be replaced, nothing is changed (rewrite gives None) and
the stub's PE test names the instructions left.
"""
import re
import struct
import subprocess

LINE = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*(?:\t(\S+)\s*(.*))?$")
ADDRESS = re.compile(r"^(?:0x)?([0-9a-f]+)(?: <.*>)?$")
RELATIVE = re.compile(r"^(j\w+|call|loop\w*|jecxz)$")


def sections(data):
    """[(name, virtual address, virtual size, file offset, raw size, header offset)]"""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    base = struct.unpack_from("<I", data, pe + 24 + 28)[0]
    table = pe + 24 + optional
    found = []
    for i in range(count):
        at = table + 40 * i
        name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
        vsize, vaddr, rsize, roff = struct.unpack_from("<IIII", data, at + 8)
        found.append((name, base + vaddr, vsize, roff, rsize, at))
    return found


def instructions(objdump, path):
    """[(address, bytes, mnemonic, operands)] of the code, in order."""
    text = subprocess.run([objdump, "-d", "-j", ".text", path], stdout=subprocess.PIPE, text=True,
                          check=True).stdout
    found = []
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        raw = bytes.fromhex(m.group(2).replace(" ", ""))
        if m.group(3) is None:
            if found:  # a long instruction's further bytes
                address, previous, mnemonic, operands = found[-1]
                found[-1] = (address, previous + raw, mnemonic, operands)
            continue
        found.append((int(m.group(1), 16), raw, m.group(3), m.group(4)))
    return found


def targets(code, data, low, high):
    """Every address in [low, high) that control may reach other than by
    falling through: direct jump and call targets, and every 32-bit value
    of the file, at any offset, that lies in that range."""
    found = set()
    for address, raw, mnemonic, operands in code:
        if RELATIVE.match(mnemonic):
            m = ADDRESS.match(operands.strip())
            if m:
                found.add(int(m.group(1), 16))
    for offset in range(len(data) - 3):
        value = struct.unpack_from("<I", data, offset)[0]
        if low <= value < high:
            found.add(value)
    return found


def is_cmov(raw):
    return len(raw) >= 3 and raw[0] == 0x0F and 0x40 <= raw[1] <= 0x4F


def for_486(raw):
    """A CMOV's bytes as Jncc over a MOV of the same operands."""
    mov = bytes([0x8B]) + raw[2:]
    return bytes([0x70 + ((raw[1] & 0x0F) ^ 1), len(mov)]) + mov


def window(code, index, reached):
    """(first, end) indices of a window around code[index], or None."""
    def movable(i):
        return not RELATIVE.match(code[i][2]) or is_cmov(code[i][1])

    def size(first, end):
        return sum(len(code[i][1]) for i in range(first, end))

    # Grow forward first (the CMOV itself may be jumped to: then it must be
    # the window's first instruction), then backward.
    for back in range(0, 4):
        first = index - back
        if first < 0 or not all(movable(i) for i in range(first, index + 1)):
            break
        if any(code[i][0] in reached for i in range(first + 1, index + 1)):
            break
        end = index + 1
        while size(first, end) < 5 and end < len(code) and movable(end) and code[end][0] not in reached:
            end += 1
        if size(first, end) >= 5:
            return first, end
    return None


def rewrite(objdump, path):
    """The stub's bytes with every CMOV replaced, or None."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    text = next(s for s in sections(data) if s[0] == ".text")
    _, vaddr, vsize, roff, rsize, header = text
    code = instructions(objdump, path)
    reached = targets(code, data, vaddr, vaddr + vsize)
    cave = vaddr + vsize
    limit = vaddr + rsize
    taken = 0  # the end of the last window: windows never overlap
    for index, (address, raw, _, _) in enumerate(code):
        if not is_cmov(raw):
            continue
        span = window(code, index, reached)
        if span is None:
            return None
        first, end = span
        start = code[first][0]
        back = code[end - 1][0] + len(code[end - 1][1])
        if start < taken:
            return None
        taken = back
        piece = b"".join(for_486(code[i][1]) if is_cmov(code[i][1]) else code[i][1] for i in range(first, end))
        piece += b"\xE9" + struct.pack("<i", back - (cave + len(piece) + 5))
        if cave + len(piece) > limit:
            return None
        data[roff + cave - vaddr:roff + cave - vaddr + len(piece)] = piece
        jump = b"\xE9" + struct.pack("<i", cave - (start + 5))
        data[roff + start - vaddr:roff + back - vaddr] = jump + b"\x90" * (back - start - 5)
        cave += len(piece)
    struct.pack_into("<I", data, header + 8, cave - vaddr)
    return bytes(data)
