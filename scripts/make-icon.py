#!/usr/bin/env python3
"""Draws the program's icon, ui/unwrap.ico: a page whose short wrapped lines run together into
one long line. Run it again after changing the drawing; the .ico is committed."""
import struct
import sys


def draw(size):
    """Rows of (b, g, r, a) pixels, top row first."""
    clear = (0, 0, 0, 0)
    page, edge, ink, joined = (255, 255, 255, 255), (96, 96, 96, 255), (64, 64, 64, 255), (200, 96, 0, 255)
    px = [[clear] * size for _ in range(size)]
    s = size / 16
    left, right, top, bottom = round(2 * s), round(13 * s), round(1 * s), round(15 * s)
    for y in range(top, bottom):
        for x in range(left, right):
            border = x in (left, right - 1) or y in (top, bottom - 1)
            px[y][x] = edge if border else page
    # Wrapped lines above, ragged at the right ...
    for i, length in enumerate((8, 5, 7)):
        y = round((4 + 2 * i) * s)
        for x in range(left + round(2 * s), left + round((2 + length * 0.9) * s)):
            for t in range(max(1, round(s))):
                px[y + t][x] = ink
    # ... and below them one line that runs across the whole page.
    y = round(11 * s)
    for x in range(left + round(1 * s), right - round(1 * s)):
        for t in range(max(1, round(1.5 * s))):
            px[y + t][x] = joined
    return px


def image(size):
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_row = ((size + 31) // 32) * 4
    return header + xor + bytes(mask_row * size)


def main(path):
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ui/unwrap.ico")
