#!/usr/bin/env python3
"""Draws the buddies' pictures for the sample disc: the buddy panel's faces
(data/blbrd/bd_face/BD_0nn_0.png, 64 x 64, buddies 1-26) and the album's photo stickers
(data/blbrd/purikura/PRI0nn.png, 512 x 512, buddies 1-24). Each buddy is a simple round face of its
own skin, hair colour and hair style on a plain backdrop; a sticker frames the face large with a
dotted border and a band of the buddy's colour. Few colours per picture, so that the disc builder
writes them as 4-bit TMX images. Run once; the PNG files are the sources the disc is built from."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FACES = os.path.join(HERE, "data", "blbrd", "bd_face")
STICKERS = os.path.join(HERE, "data", "blbrd", "purikura")


def write_png(path, w, h, px):
    raw = b"".join(b"\0" + bytes(c for p in px[y * w:(y + 1) * w] for c in p) for y in range(h))

    def chunk(t, c):
        return struct.pack(">I", len(c)) + t + c + struct.pack(">I", zlib.crc32(t + c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (int(r * 255), int(g * 255), int(b * 255), 255)


SKINS = [(246, 214, 186, 255), (232, 190, 150, 255), (200, 150, 110, 255), (150, 104, 72, 255)]
INK = (30, 24, 30, 255)
WHITE = (255, 255, 255, 255)
MOUTH = (196, 70, 80, 255)


def look(n):
    """The buddy's colours and hair style (0 short, 1 long, 2 tied up, 3 spiky)."""
    hue = ((n * 7) % 24) / 24.0
    return {
        "skin": SKINS[n % 4],
        "hair": hsv((hue + 0.5) % 1.0, 0.55, 0.25 + 0.15 * (n % 3)),
        "back": hsv(hue, 0.35, 0.95),
        "band": hsv(hue, 0.7, 0.75),
        "style": n % 4,
        "eyes": 0.10 + 0.02 * (n % 3),
    }


def face_at(lk, x, y):
    """The face's colour at (x, y) in a -1..1 square, or None for the backdrop."""
    skin, hair, style = lk["skin"], lk["hair"], lk["style"]
    r2 = x * x + (y * 1.1) ** 2
    # Hair behind the head.
    if style == 1 and abs(x) < 0.78 and -0.7 < y < 0.85 and x * x + (y - 0.05) ** 2 < 0.62:
        back = True
    elif style == 2 and (x * x + (y + 0.78) ** 2 < 0.06):
        back = True
    else:
        back = False
    head = r2 < 0.42
    if head:
        # Hair on top of the head.
        fringe = y < -0.28 + 0.08 * math.cos(9 * x) if style != 3 else y < -0.22 + 0.14 * abs(math.sin(7 * x))
        if fringe:
            return hair
        ex = 0.24
        for sx in (-ex, ex):
            if (x - sx) ** 2 + ((y + 0.02) * 0.8) ** 2 < lk["eyes"] ** 2 * 0.5:
                if (x - sx + 0.02) ** 2 + (y + 0.04) ** 2 < 0.0012:
                    return WHITE
                return INK
        if abs(y - 0.33) < 0.03 and abs(x) < 0.14 + 0.02 * (lk["style"] % 2):
            return MOUTH
        if 0.28 < abs(x) < 0.42 and 0.12 < y < 0.2:
            return (240, 160, 160, 255)
        return skin
    if style == 3 and r2 < 0.62 and y < -0.1 and abs(math.sin(6 * math.atan2(y, x))) > 0.4:
        return hair
    if back:
        return hair
    # Shoulders.
    if y > 0.62 and abs(x) < 0.9 - (y - 0.62):
        return lk["band"]
    return None


def face(n):
    lk = look(n)
    N = 64
    px = []
    for j in range(N):
        for i in range(N):
            x, y = (i + 0.5) / N * 2 - 1, (j + 0.5) / N * 2 - 1
            c = face_at(lk, x * 1.05, y * 1.05 - 0.05)
            px.append(c if c else lk["back"])
    write_png(os.path.join(FACES, "BD_%03d_0.png" % n), N, N, px)


def sticker(n):
    lk = look(n)
    N = 512
    px = []
    for j in range(N):
        for i in range(N):
            # A dotted white border, a band of the buddy's colour, the face over a backdrop of stripes.
            edge = min(i, j, N - 1 - i, N - 1 - j)
            if edge < 24:
                c = WHITE if ((i // 16 + j // 16) % 2 == 0 or edge < 8) else lk["band"]
            elif j > 430:
                c = lk["band"] if edge >= 32 else WHITE
            else:
                x, y = (i - 256) / 200.0, (j - 236) / 200.0
                c = face_at(lk, x, y)
                if not c:
                    c = lk["back"] if ((i + j) // 24) % 2 else WHITE
            px.append(c)
    write_png(os.path.join(STICKERS, "PRI%03d.png" % n), N, N, px)


def main():
    os.makedirs(FACES, exist_ok=True)
    os.makedirs(STICKERS, exist_ok=True)
    for n in range(1, 27):
        face(n)
    for n in range(1, 25):
        sticker(n)


if __name__ == "__main__":
    main()
