#!/usr/bin/env python3
"""Draws the application icon, two people in the presence icons' colours
(the front one online green, the one behind blue, as the group-chat picture),
and writes it as PNG files at the usual desktop sizes.

    tools/make-app-icon.py OUTPUT_DIR [SIZE...]

writes OUTPUT_DIR/<size>x<size>/apps/org.wrenlix.Wrenlix.png (the layout of
an icon theme) for each size (default: 16 22 24 32 48 64 128 256). Python
standard library only; the picture is described with distances, so every
size is drawn from the same shapes and smoothed by supersampling.
"""
import math
import os
import struct
import sys
import zlib

ICON_NAME = "org.wrenlix.Wrenlix"
SIZES = [16, 22, 24, 32, 48, 64, 128, 256]

WHITE = (255, 255, 255)
FRONT = ((0x3F, 0xB9, 0x3F), (0x1E, 0x7A, 0x1E))   # fill, rim (the online dot)
BEHIND = ((0x6F, 0x98, 0xCC), (0x3C, 0x62, 0x96))


def person(x, y, hx, hy, hr, bx, by, br, cut):
    """Signed distance (negative inside) of a head-and-shoulders figure:
    a round head above a round body cut flat at the bottom."""
    head = math.hypot(x - hx, y - hy) - hr
    body = max(math.hypot(x - bx, y - by) - br, y - cut)
    return min(head, body)


def behind(x, y):
    return person(x, y, 0.655, 0.255, 0.150, 0.655, 0.800, 0.290, 0.880)


def front(x, y):
    return person(x, y, 0.385, 0.385, 0.170, 0.385, 0.985, 0.345, 0.960)


def shade(colours, x, y, d, rim_width):
    fill, rim = colours
    if d > -rim_width:
        return rim
    # Lighter towards the top left, as the small icons' highlight.
    light = max(0.0, 0.45 - 0.55 * (x + y) / 2)
    return tuple(round(c + (255 - c) * light) for c in fill)


def colour_at(x, y, rim_width, gap):
    d = front(x, y)
    if d <= 0:
        return shade(FRONT, x, y, d, rim_width)
    e = behind(x, y)
    if e <= 0:
        # A white outline where the front figure overlaps the one behind.
        return WHITE if d <= gap else shade(BEHIND, x, y, e, rim_width)
    return None


def render(size):
    # Thin lines would vanish at the small sizes: the rim and the outline
    # are at least about one pixel wide.
    rim_width = max(0.03, 1.1 / size)
    gap = max(0.045, 1.3 / size)
    samples = 4 if size <= 64 else 3
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    c = colour_at(x, y, rim_width, gap)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = samples * samples
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main(argv):
    if not argv:
        sys.stderr.write(__doc__)
        return 2
    out = argv[0]
    sizes = [int(s) for s in argv[1:]] or SIZES
    for size in sizes:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, ICON_NAME + ".png")
        with open(path + ".tmp", "wb") as f:
            f.write(png(size, render(size)))
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
