#!/usr/bin/env python3
"""Draws the sample scenes' pictures: a character picture (512 x 512 with transparency) and a 2D
background (512 x 512), written as PNG files that the disc builder turns into TMX images; and the
sub-image that the "BG TEST" viewer lays over a panorama, written as the BMP file its name says.
Run: python3 adv_pictures.py data/adv/pict data/test/orbin"""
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


def write_bmp(path, w, h, pixels):
    """An uncompressed 24-bit BMP: rows bottom up, blue-green-red, each padded to four bytes."""
    pad = (4 - w * 3 % 4) % 4
    rows = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b = pixels[y * w + x][:3]
            rows.extend((b, g, r))
        rows.extend(b"\0" * pad)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + rows)


def character(look=None, expression="calm"):
    """A figure seen from the waist up, on a transparent ground. The look gives the colours and the
    hair; the expression draws the eyes, brows and mouth: "calm", "smile", "surprise", "sad" or
    "angry"."""
    look = look or CLASSMATE
    w = h = 512
    clear = (0, 0, 0, 0)
    px = [clear] * (w * h)
    skin, hair, suit, shirt, tie = look["skin"], look["hair"], look["suit"], look["shirt"], look["tie"]
    dark, red, white = (30, 30, 40, 255), (200, 40, 60, 255), (255, 255, 255, 255)
    long_hair, glasses = look.get("long", False), look.get("glasses", False)
    for y in range(h):
        for x in range(w):
            dx, dy = x - 256, y - 170
            # shoulders and body
            if y > 270 and abs(x - 256) < 60 + (y - 270) * 0.9 and y < 512:
                c = suit
                if abs(x - 256) < 24 and y < 340 and abs(x - 256) < (340 - y) * 0.5:
                    c = shirt
                if abs(x - 256) < 8 and 300 < y < 330:
                    c = tie
                px[y * w + x] = c
            # neck
            if 230 < y <= 285 and abs(x - 256) < 22:
                px[y * w + x] = skin
            # hair behind the head
            if dx * dx / (92 * 92) + (dy + 10) ** 2 / (100 * 100) <= 1.0 and y < 300:
                px[y * w + x] = hair
            if long_hair and abs(dx) < 96 and 150 < y < 330 and abs(dx) > 60:
                px[y * w + x] = hair
            # face
            if dx * dx / (70 * 70) + dy * dy / (84 * 84) <= 1.0:
                px[y * w + x] = skin
                # fringe
                if dy < -40 + 12 * math.sin(dx / 9.0):
                    px[y * w + x] = hair
                for ex in (-28, 28):
                    ux, uy = dx - ex, dy - 5
                    if expression == "smile":
                        # closed, laughing eyes: arcs
                        if 49 <= ux * ux + (uy + 4) ** 2 <= 121 and uy < -2:
                            px[y * w + x] = dark
                    elif expression == "surprise":
                        if ux * ux / 144 + uy * uy / 256 <= 1.0:
                            px[y * w + x] = white
                        if ux * ux + uy * uy <= 30:
                            px[y * w + x] = dark
                    else:
                        if ux * ux / 81 + uy * uy / 196 <= 1.0:
                            px[y * w + x] = dark
                    # brows: sad ones fall outward, angry ones fall inward
                    bx = ux if ex > 0 else -ux
                    slope = {"sad": -0.35, "angry": 0.45}.get(expression, 0.0)
                    by = -22 + slope * bx
                    if expression != "calm" and abs(ux) < 14 and by - 2 <= uy <= by + 2:
                        px[y * w + x] = hair
                    # glasses: a round rim around each eye
                    if glasses and 380 <= ux * ux + uy * uy <= 470:
                        px[y * w + x] = dark
                if glasses and abs(dx) < 9 and 3 <= dy <= 5:
                    px[y * w + x] = dark
                # mouth
                my = dy - 44
                if expression == "smile":
                    if abs(dx) < 16 and abs(my - (6 - dx * dx / 40.0)) <= 1.5:
                        px[y * w + x] = red
                elif expression == "surprise":
                    if 16 <= dx * dx + (my - 2) ** 2 <= 64:
                        px[y * w + x] = red
                elif expression == "sad":
                    if abs(dx) < 14 and abs(my - dx * dx / 32.0) <= 1.5:
                        px[y * w + x] = red
                elif expression == "angry":
                    if abs(dx) < 14 and 1 <= my <= 3:
                        px[y * w + x] = red
                else:
                    if abs(dx) < 12 and -2 <= my <= 1:
                        px[y * w + x] = red
    return w, h, px


# The sample scenes' speakers: a classmate in a blue uniform and a teacher in a grey suit.
CLASSMATE = {"skin": (250, 218, 190, 255), "hair": (70, 44, 30, 255), "suit": (48, 72, 150, 255),
             "shirt": (245, 245, 245, 255), "tie": (200, 40, 60, 255)}
TEACHER = {"skin": (236, 200, 170, 255), "hair": (40, 40, 48, 255), "suit": (110, 110, 120, 255),
           "shirt": (230, 236, 245, 255), "tie": (40, 90, 60, 255), "glasses": True}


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


def classroom():
    """A classroom: a green board on the front wall, a clock, rows of desks."""
    w = h = 512
    px = [(0, 0, 0, 255)] * (w * h)
    for y in range(h):
        for x in range(w):
            c = (232, 224, 200, 255)  # wall
            if 70 <= y < 230 and 60 <= x < 452:
                c = (40, 92, 70, 255)  # board
                if y >= 222 or x < 68 or x >= 444 or y < 78:
                    c = (120, 90, 60, 255)  # frame
            if (x - 256) ** 2 + (y - 40) ** 2 <= 400:
                c = (250, 250, 250, 255) if (x - 256) ** 2 + (y - 40) ** 2 <= 300 else (60, 60, 60, 255)
            if y >= 300:
                c = (186, 150, 104, 255)  # floor
            # three rows of desks, nearer ones larger
            for row, (top, size) in enumerate(((300, 40), (350, 60), (420, 84))):
                if top <= y < top + size // 2:
                    step = 128 + row * 40
                    if (x + row * 30) % step < step * 0.7:
                        c = (150, 110, 70, 255) if y < top + size // 4 else (110, 80, 50, 255)
            px[y * w + x] = c
    return w, h, px


def schoolyard():
    """The yard in front of the school: sky, the school building, a tree and sand."""
    w = h = 512
    px = [(0, 0, 0, 255)] * (w * h)
    for y in range(h):
        for x in range(w):
            c = (150 + y // 6, 200 + y // 10, 250, 255)  # sky
            if 140 <= y < 330 and 40 <= x < 380:
                c = (236, 232, 220, 255)  # building
                if 160 <= y < 320 and (y - 160) % 50 < 26 and (x - 40) % 56 > 14:
                    c = (110, 160, 200, 255)  # windows
            if (x - 440) ** 2 + (y - 200) ** 2 <= 60 ** 2:
                c = (70, 140, 70, 255)  # crown
            if 420 <= x < 460 and 240 <= y < 340:
                c = (110, 80, 50, 255)  # trunk
            if y >= 330:
                c = (214, 196, 150, 255)  # sand
            px[y * w + x] = c
    return w, h, px


def banner():
    """A tall banner on a pole, for the viewer's sub-image: a white ground with a red edge, a sun
    and three wavy stripes; the full height of a panorama, an eighth of its width."""
    w, h = 128, 256
    px = [(0, 0, 0, 255)] * (w * h)
    for y in range(h):
        for x in range(w):
            c = (96, 96, 104, 255)  # the pole
            if 16 <= x < 112 and 24 <= y < 232:
                c = (248, 244, 232, 255)
                if x < 22 or x >= 106 or y < 30 or y >= 226:
                    c = (200, 40, 50, 255)
                elif (x - 64) ** 2 + (y - 80) ** 2 <= 26 ** 2:
                    c = (240, 150, 30, 255)
                else:
                    for k in range(3):
                        mid = 140 + k * 28 + 5 * math.sin((x - 16) / 12.0)
                        if abs(y - mid) < 6:
                            c = ((40, 110, 200, 255), (40, 160, 90, 255), (230, 190, 40, 255))[k]
            elif 60 <= x < 68 and y >= 232:
                c = (96, 96, 104, 255)
            elif not (60 <= x < 68):
                c = (24, 28, 40, 255)  # the night behind it
            px[y * w + x] = c
    return w, h, px


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data/adv/pict"
    test_out = sys.argv[2] if len(sys.argv) > 2 else "data/test/orbin"
    os.makedirs(out, exist_ok=True)
    os.makedirs(test_out, exist_ok=True)
    w, h, p = banner()
    write_bmp(os.path.join(test_out, "subtex.bmp"), w, h, p)
    faces = [("ch001_00", CLASSMATE, "calm"), ("ch001_01", CLASSMATE, "smile"), ("ch001_02", CLASSMATE, "surprise"),
             ("ch001_03", CLASSMATE, "sad"), ("ch002_00", TEACHER, "calm"), ("ch002_01", TEACHER, "smile"),
             ("ch002_02", TEACHER, "angry")]
    for name, look, expression in faces:
        w, h, p = character(look, expression)
        write_png(os.path.join(out, name + ".png"), w, h, p)
    for name, draw in (("bg6000", background), ("bg6001", classroom), ("bg6002", schoolyard)):
        w, h, p = draw()
        write_png(os.path.join(out, name + ".png"), w, h, p)


if __name__ == "__main__":
    main()
