#!/usr/bin/env python3
"""Draws the application icon res/quarrow.ico: a round badge on a transparent
background, 32 x 32 pixels, 32 bits per pixel with alpha.

The badge is a teal disc with a gold rim and a white arrow pointing down into
a tray: files going into place. Edges are smoothed by sampling each pixel
8 x 8 times. Run it again after changing the drawing:

    scripts/draw_icon.py [OUTPUT]
"""

import math
import struct
import sys
from pathlib import Path

SIZE = 32
SAMPLES = 8
CENTRE = SIZE / 2
OUTER = 15.5  # radius of the whole badge
RIM = 13.6    # the gold rim lies between RIM and OUTER

GOLD = (224, 176, 64)
TEAL_LIGHT = (40, 150, 160)
TEAL_DARK = (16, 84, 100)
WHITE = (255, 255, 255)


def in_arrow(x, y):
    """The white sign: an arrow's shaft and head above an open tray."""
    shaft = abs(x - 16) <= 1.9 and 7.0 <= y <= 15.5
    head = 13.0 <= y <= 19.5 and abs(x - 16) <= (19.5 - y) * 1.05
    tray_bottom = 21.5 <= y <= 23.5 and 9.0 <= x <= 23.0
    tray_sides = 18.0 <= y <= 23.5 and (9.0 <= x <= 11.0 or 21.0 <= x <= 23.0)
    return shaft or head or tray_bottom or tray_sides


def colour_at(x, y):
    """Colour and coverage (0 or 1) of one sample point."""
    r = math.hypot(x - CENTRE, y - CENTRE)
    if r > OUTER:
        return (0, 0, 0), 0.0
    if r > RIM:
        return GOLD, 1.0
    if in_arrow(x, y):
        return WHITE, 1.0
    # Lit from the upper left.
    t = min(1.0, max(0.0, ((x + y) / 2 - 4) / 24))
    return tuple(round(a + (b - a) * t) for a, b in zip(TEAL_LIGHT, TEAL_DARK)), 1.0


def pixel(px, py):
    """Premultiplied average of the samples, returned as straight BGRA."""
    total = [0.0, 0.0, 0.0]
    cover = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour, alpha = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            cover += alpha
            for i in range(3):
                total[i] += colour[i] * alpha
    if cover == 0:
        return (0, 0, 0, 0)
    red, green, blue = (round(c / cover) for c in total)
    return (blue, green, red, round(255 * cover / (SAMPLES * SAMPLES)))


def ico_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    # A DIB is stored bottom-up; the height counts the colour and mask halves.
    colour = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_rows = []
    for row in reversed(rows):
        bits = 0
        for x, p in enumerate(row):
            if p[3] == 0:
                bits |= 1 << (31 - x)
        mask_rows.append(struct.pack(">I", bits))  # 32 pixels: one 4-byte row
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "res" / "quarrow.ico"
    out.write_bytes(ico_bytes())


if __name__ == "__main__":
    main()
