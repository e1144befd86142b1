#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's icon, a satellite dish receiving a signal, as a 32 x 32
picture with a 16-entry palette (entry 0 transparent) and writes it as an
indexed PNG. Usage: make_icon.py OUT.png"""
import math
import struct
import sys
import zlib

SIZE = 32
# The classic 16-colour set, with its black slot given to transparency and
# dark grey standing in for it in the outline.
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (128, 0, 0),      # 1 maroon
    (0, 128, 0),      # 2 green
    (128, 128, 0),    # 3 olive
    (0, 0, 128),      # 4 navy
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 silver
    (128, 128, 128),  # 8 grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (32, 32, 32),     # 13 outline
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]
T, MAROON, OLIVE, NAVY, SILVER, GREY, RED, YELLOW, BLUE, INK, WHITE = 0, 1, 3, 4, 7, 8, 9, 11, 12, 13, 15


def draw():
    px = [[T] * SIZE for _ in range(SIZE)]

    def put(x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            px[y][x] = c

    def line(x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(steps + 1):
            t = i / steps if steps else 0
            put(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), c)

    # Stand: a post and a foot.
    for y in range(18, 29):
        put(9, y, GREY)
        put(10, y, INK)
    for x in range(4, 16):
        put(x, 29, INK)
        put(x, 30, GREY if 5 <= x <= 14 else T)
    for x in range(6, 14):
        put(x, 28, GREY)

    # The dish, its open face turned to the top right: a rim ellipse whose long
    # axis runs from the top left to the bottom right, shaded across.
    cx, cy, a, b = 12.0, 15.0, 11.5, 5.2
    ang = math.radians(45)
    ca, sa = math.cos(ang), math.sin(ang)
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u = dx * ca + dy * sa        # along the rim
            v = -dx * sa + dy * ca       # across it, towards the back
            r = (u / a) ** 2 + (v / b) ** 2
            if r <= 1.0:
                if r > 0.72:
                    c = INK
                elif v < -1.2:
                    c = GREY
                elif v < 1.8:
                    c = SILVER
                else:
                    c = WHITE
                put(x, y, c)

    # Feed arm from the dish's centre to the receiver head at its focus.
    line(12, 15, 20, 7, INK)
    line(13, 15, 20, 8, GREY)
    for x, y in ((20, 5), (21, 5), (20, 6), (21, 6), (22, 6), (21, 7), (22, 7)):
        put(x, y, RED)
    for x, y in ((19, 5), (19, 6), (20, 4), (21, 4), (22, 5), (23, 6), (23, 7), (22, 8), (21, 8), (20, 7)):
        put(x, y, MAROON)

    # The signal arriving from the top right corner.
    for radius, colour in ((3.5, YELLOW), (6.5, YELLOW), (9.5, OLIVE)):
        for i in range(200):
            t = math.radians(90 + 90 * i / 199)
            x = int(31.5 + radius * math.cos(t))
            y = int(0.5 + radius * math.sin(t))
            if 0 <= x < SIZE and 0 <= y < SIZE and px[y][x] == T:
                put(x, y, colour)
    return px


def png(px):
    raw = b"".join(
        b"\0" + bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2)) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
            + chunk(b"tRNS", b"\0")
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(png(draw()))
