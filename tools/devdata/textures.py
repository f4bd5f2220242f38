#!/usr/bin/env python3
"""Draws the eight 32 x 32 pictures of the sample texture-dictionary list: plain patterns (checks,
stripes, rings, a diamond, a gradient, dots, a cross and a wave), written as PNG files that mkdevdata
turns into TMX images.
Run: python3 textures.py OUTDIR"""
import math
import os
import struct
import sys
import zlib

SIZE = 32


def write_png(path, pixels):
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw.extend(pixels(x, y))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def two(a, b, first):
    return a if first else b


RED, BLUE, WHITE, BLACK = (200, 40, 40, 255), (40, 60, 200, 255), (240, 240, 240, 255), (20, 20, 20, 255)
GREEN, YELLOW = (40, 170, 60, 255), (230, 200, 40, 255)

PICTURES = {
    "tex01": lambda x, y: two(RED, WHITE, (x // 8 + y // 8) % 2 == 0),
    "tex02": lambda x, y: two(BLUE, YELLOW, (x // 4) % 2 == 0),
    "tex03": lambda x, y: two(GREEN, BLACK, int(math.hypot(x - 15.5, y - 15.5)) // 4 % 2 == 0),
    "tex04": lambda x, y: two(YELLOW, BLUE, abs(x - 15.5) + abs(y - 15.5) < 14),
    "tex05": lambda x, y: (x * 8, y * 8, 128, 255),
    "tex06": lambda x, y: two(WHITE, RED, (x % 8 - 3.5) ** 2 + (y % 8 - 3.5) ** 2 < 6),
    "tex07": lambda x, y: two(WHITE, GREEN, 13 <= x <= 18 or 13 <= y <= 18),
    "tex08": lambda x, y: two(BLUE, WHITE, abs(y - 16 - 8 * math.sin(x * math.pi / 16)) < 3),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        write_png(os.path.join(out, name + ".png"), lambda x, y, d=draw: bytes(d(x, y)))


if __name__ == "__main__":
    main()
