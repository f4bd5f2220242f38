#!/usr/bin/env python3
"""Draws the sample scenes' pictures: a character picture (512 x 512 with transparency) and a 2D
background (512 x 512), written as PNG files that the disc builder turns into TMX images.
Run: python3 adv_pictures.py data/adv/pict"""
import math
import os
import struct
import sys
import zlib


def write_png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixels[y * w + x])
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def character():
    """A classmate in a blue uniform, seen from the waist up, on a transparent ground."""
    w = h = 512
    clear = (0, 0, 0, 0)
    px = [clear] * (w * h)
    skin, hair, blue, white, dark, red = (250, 218, 190, 255), (70, 44, 30, 255), (48, 72, 150, 255), \
        (245, 245, 245, 255), (30, 30, 40, 255), (200, 40, 60, 255)
    for y in range(h):
        for x in range(w):
            dx, dy = x - 256, y - 170
            # shoulders and body
            if y > 270 and abs(x - 256) < 60 + (y - 270) * 0.9 and y < 512:
                c = blue
                if abs(x - 256) < 24 and y < 340 and abs(x - 256) < (340 - y) * 0.5:
                    c = white
                if abs(x - 256) < 8 and 300 < y < 330:
                    c = red
                px[y * w + x] = c
            # neck
            if 230 < y <= 285 and abs(x - 256) < 22:
                px[y * w + x] = skin
            # hair behind the head
            if dx * dx / (92 * 92) + (dy + 10) ** 2 / (100 * 100) <= 1.0 and y < 300:
                px[y * w + x] = hair
            # face
            if dx * dx / (70 * 70) + dy * dy / (84 * 84) <= 1.0:
                px[y * w + x] = skin
                # fringe
                if dy < -40 + 12 * math.sin(dx / 9.0):
                    px[y * w + x] = hair
                # eyes
                for ex in (-28, 28):
                    if (dx - ex) ** 2 / 81 + (dy - 5) ** 2 / 196 <= 1.0:
                        px[y * w + x] = dark
                # mouth
                if abs(dx) < 12 and 42 <= dy <= 45:
                    px[y * w + x] = red
    return w, h, px


def background():
    """A school corridor: windows with sky on the left wall, a floor in perspective."""
    w = h = 512
    px = [(0, 0, 0, 255)] * (w * h)
    for y in range(h):
        for x in range(w):
            if y < 330:
                c = (222, 214, 196, 255)  # wall
                if 60 < y < 250 and (x // 96) % 2 == 0 and 10 < x % 96 < 86:
                    band = min(5, (y - 60) // 32)
                    c = (120 + band * 18, 170 + band * 12, 230, 255)  # sky in the windows
                if 250 <= y < 262:
                    c = (150, 120, 90, 255)  # sill
            else:
                c = (170, 140, 100, 255) if ((x + (y - 330) * 2) // 64) % 2 else (150, 122, 88, 255)
            if 326 <= y < 334:
                c = (90, 70, 50, 255)
            px[y * w + x] = c
    return w, h, px


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/adv/pict"
    os.makedirs(out, exist_ok=True)
    w, h, p = character()
    write_png(os.path.join(out, "ch001_00.png"), w, h, p)
    w, h, p = background()
    write_png(os.path.join(out, "bg6000.png"), w, h, p)


if __name__ == "__main__":
    main()
