#!/usr/bin/env python3
"""Draws the enemy status icons' pictures for the sample disc (data/blbrd/dvlicon/CR_0k_{L,F,T}.png):
per kind a base picture (a dark silhouette over transparency, drawn over the HP gauge), the gauge's
fill (a light shaded square that the gauge colours tint) and a frame in the kind's colour. Each
picture uses few colours so that the disc builder writes it as a 4-bit TMX image. Run once; the PNG
files are the sources the disc is built from."""
import math
import os
import struct
import zlib

N = 32
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "blbrd", "dvlicon")


def write_png(path, px):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)

    def chunk(t, c):
        return struct.pack(">I", len(c)) + t + c + struct.pack(">I", zlib.crc32(t + c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


CLEAR = (0, 0, 0, 0)
INK = (24, 20, 36, 255)
EYE = (255, 255, 255, 255)


# Each kind's silhouette: inside(x, y) in a -1..1 square, and where its eyes are.
def slime(x, y):
    return y > -0.2 + 0.25 * (x * x) * 2 and x * x + (y - 0.35) ** 2 * 1.6 < 0.75


def bat(x, y):
    body = x * x + y * y < 0.12
    wing = abs(y + 0.1 - 0.35 * abs(x)) < 0.18 + 0.1 * math.cos(9 * x) and abs(x) < 0.95
    return body or wing


def skull(x, y):
    head = x * x + (y + 0.15) ** 2 < 0.5
    jaw = abs(x) < 0.4 and 0.3 < y < 0.75
    return head or jaw


def eye(x, y):
    return (x * x) / 0.85 + (y * y) / 0.45 < 1.0


def spider(x, y):
    body = x * x + y * y < 0.2
    legs = any(abs(y - (k * 0.35 - 0.2) - 0.3 * abs(x)) < 0.07 and abs(x) < 0.9 for k in range(3))
    return body or legs


def ghost(x, y):
    top = x * x + (y + 0.1) ** 2 < 0.55
    skirt = abs(x) < 0.74 and -0.1 < y < 0.75 - 0.15 * abs(math.sin(7 * x))
    return top or skirt


def golem(x, y):
    return (abs(x) < 0.6 and abs(y) < 0.75) or (abs(x) < 0.9 and -0.2 < y < 0.2)


KINDS = [
    (slime, (-0.3, 0.25), (0.3, 0.25), (90, 200, 120)),
    (bat, (-0.13, -0.05), (0.13, -0.05), (170, 110, 220)),
    (skull, (-0.3, -0.15), (0.3, -0.15), (230, 230, 210)),
    (eye, (0.0, 0.0), None, (240, 90, 90)),
    (spider, (-0.15, -0.05), (0.15, -0.05), (220, 160, 60)),
    (ghost, (-0.25, -0.1), (0.25, -0.1), (120, 190, 240)),
    (golem, (-0.25, -0.35), (0.25, -0.35), (170, 150, 130)),
]


def coord(i):
    return (i + 0.5) / N * 2.0 - 1.0


def base_picture(shape, e1, e2):
    px = []
    for j in range(N):
        row = []
        for i in range(N):
            x, y = coord(i) * 1.1, coord(j) * 1.1
            inside = shape(x, y)
            # An outline: inside, with a neighbour outside.
            edge = inside and not all(shape(x + dx, y + dy) for dx, dy in ((0.07, 0), (-0.07, 0), (0, 0.07), (0, -0.07)))
            c = CLEAR
            if edge:
                c = INK
            for e in (e1, e2):
                if e and (x - e[0]) ** 2 + (y - e[1]) ** 2 < 0.012:
                    c = EYE
                elif e and (x - e[0]) ** 2 + (y - e[1]) ** 2 < 0.03:
                    c = INK
            row.append(c)
        px.append(row)
    return px


def fill():
    # Eight shades from the top down: the gauge's colours tint them.
    px = []
    for j in range(N):
        v = 255 - 10 * (j * 8 // N)
        px.append([(v, v, v, 255) for _ in range(N)])
    return px


def frame(colour):
    px = []
    dark = tuple(c // 2 for c in colour) + (255,)
    lit = tuple(colour) + (255,)
    for j in range(N):
        row = []
        for i in range(N):
            d = min(i, j, N - 1 - i, N - 1 - j)
            corner = (i < 6 or i > N - 7) and (j < 6 or j > N - 7)
            if d == 0:
                row.append(dark)
            elif d == 1 or (corner and d == 2):
                row.append(lit)
            else:
                row.append(CLEAR)
        px.append(row)
    return px


def main():
    os.makedirs(OUT, exist_ok=True)
    for k, (shape, e1, e2, colour) in enumerate(KINDS):
        name = "CR_%02d_" % (k + 1)
        write_png(os.path.join(OUT, name + "L.png"), base_picture(shape, e1, e2))
        write_png(os.path.join(OUT, name + "F.png"), fill())
        write_png(os.path.join(OUT, name + "T.png"), frame(colour))


if __name__ == "__main__":
    main()
