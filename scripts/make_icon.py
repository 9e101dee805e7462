#!/usr/bin/env python3
"""Draws regmigrate.ico: a 32x32, 16-colour icon (two stacked blocks and an
arrow between them: old records becoming new ones). Run it again after a
change to the picture; translator/regmigrate.ico is what the build uses."""
import os
import struct

SIZE = 32
# Standard 16-colour palette entries used here (index: B, G, R, 0).
PALETTE = [(0, 0, 0)] * 16
PALETTE[0] = (0, 0, 0)        # black (outline)
PALETTE[4] = (128, 0, 0)      # dark blue
PALETTE[7] = (192, 192, 192)  # light grey
PALETTE[8] = (128, 128, 128)  # dark grey
PALETTE[10] = (0, 255, 0)     # green
PALETTE[12] = (255, 0, 0)     # blue
PALETTE[15] = (255, 255, 255)  # white


def picture():
    """Rows from the top; None is transparent."""
    px = [[None] * SIZE for _ in range(SIZE)]

    def box(x0, y0, x1, y1, fill, edge=0):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                on_edge = x in (x0, x1) or y in (y0, y1)
                px[y][x] = edge if on_edge else fill

    box(2, 2, 17, 13, 7)    # the old list: grey, ruled
    for y in (5, 8, 11):
        for x in range(4, 16):
            px[y][x] = 8
    box(14, 18, 29, 29, 12)  # the new records: blue, ruled
    for y in (21, 24, 27):
        for x in range(16, 28):
            px[y][x] = 15
    # Arrow from the old block down to the new one.
    for y in range(14, 20):
        for x in range(6, 9):
            px[y][x] = 10
    for x in range(6, 13):
        for y in range(22, 25):
            px[y][x] = 10
    for y in range(19, 22):
        for x in range(6, 9):
            px[y][x] = 10
    for d in range(4):
        for y in range(23 - d, 24 + d):
            px[y][12 - d] = 10 if d else px[y][12 - d]
    return px


def icon_bytes():
    px = picture()
    xor = bytearray()
    mask = bytearray()
    for row in reversed(px):  # bottom-up
        for x in range(0, SIZE, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            xor.append((hi << 4) | lo)
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (b, g, r) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "translator", "regmigrate.ico")
    with open(out, "wb") as f:
        f.write(icon_bytes())
