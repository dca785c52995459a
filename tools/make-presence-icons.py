#!/usr/bin/env python3
"""Draws the nine 16x16 presence icons and writes them as XPM arrays.

    tools/make-presence-icons.py > src/resources/PresenceIcons.xpm

Order is the icon list's index order: online, busy, away, offline, blocked,
message, group chat, collapsed group, expanded group.
"""
import math
import sys

from xpm_text import xpm_array

SIZE = 16


def blank():
    return [[None] * SIZE for _ in range(SIZE)]


def disc(img, cx, cy, r, fill, rim, light=None):
    """A round dot with a darker rim and a small highlight at the top left."""
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                img[y][x] = rim if d > r - 1.2 else fill
                if light and math.hypot(x + 0.5 - (cx - r / 2.6), y + 0.5 - (cy - r / 2.6)) < r / 3.2:
                    img[y][x] = light


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            img[y][x] = colour


def line(img, x0, y0, x1, y1, colour, width=1.0):
    for y in range(SIZE):
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
            if math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= width / 2:
                img[y][x] = colour


def triangle(img, points, colour):
    (ax, ay), (bx, by), (cx, cy) = points
    for y in range(SIZE):
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
            d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
            d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
            neg = d1 < 0 or d2 < 0 or d3 < 0
            pos = d1 > 0 or d2 > 0 or d3 > 0
            if not (neg and pos):
                img[y][x] = colour


WHITE = "#FFFFFF"


def online():
    img = blank()
    disc(img, 8, 8, 7, "#3FB93F", "#1E7A1E", "#A6E8A6")
    return img


def busy():
    img = blank()
    disc(img, 8, 8, 7, "#E0413A", "#9A1E19")
    rect(img, 4, 7, 11, 8, WHITE)
    return img


def away():
    img = blank()
    disc(img, 8, 8, 7, "#F2A626", "#B06F0A")
    line(img, 8, 8, 8, 4, WHITE, 1.6)
    line(img, 8, 8, 11, 9.5, WHITE, 1.6)
    return img


def offline():
    img = blank()
    disc(img, 8, 8, 7, "#C9CDD2", "#7D848C")
    disc(img, 8, 8, 3, "#F4F5F6", "#A9AFB6")
    return img


def blocked():
    img = blank()
    disc(img, 8, 8, 7, "#D23A33", "#8E1A15")
    disc(img, 8, 8, 4.6, WHITE, WHITE)
    line(img, 4.6, 11.4, 11.4, 4.6, "#D23A33", 2.2)
    return img


def message():
    img = blank()
    rect(img, 1, 3, 14, 12, "#5A7FA8")
    rect(img, 2, 4, 13, 11, "#FFF8D8")
    line(img, 2, 4, 8, 8.5, "#5A7FA8", 1.2)
    line(img, 14, 4, 8, 8.5, "#5A7FA8", 1.2)
    return img


def group_chat():
    img = blank()
    # Two people, head and shoulders; the one in front has a white outline
    # where it overlaps the one behind.
    disc(img, 10.5, 3.5, 2.6, "#6F98CC", "#6F98CC")
    disc(img, 10.5, 13.5, 4.6, "#6F98CC", "#6F98CC")
    disc(img, 5.5, 5.5, 3.6, WHITE, WHITE)
    disc(img, 5.5, 15.5, 6.2, WHITE, WHITE)
    disc(img, 5.5, 5.5, 2.6, "#2E9E2E", "#2E9E2E")
    disc(img, 5.5, 15.5, 5.2, "#2E9E2E", "#2E9E2E")
    for y in range(15, SIZE):
        img[y] = [None] * SIZE
    # The outline only matters against the person behind.
    for y in range(SIZE):
        for x in range(SIZE):
            if img[y][x] == WHITE and (x < 7 or y < 3):
                img[y][x] = None
    return img


def collapsed_group():
    img = blank()
    triangle(img, [(5, 3), (12, 8), (5, 13)], "#4A6B8A")
    return img


def expanded_group():
    img = blank()
    triangle(img, [(3, 5), (13, 5), (8, 12)], "#4A6B8A")
    return img


ICONS = [
    ("online", online),
    ("busy", busy),
    ("away", away),
    ("offline", offline),
    ("blocked", blocked),
    ("message", message),
    ("group_chat", group_chat),
    ("group_collapsed", collapsed_group),
    ("group_expanded", expanded_group),
]

def main():
    out = ["/* Presence icons, drawn by tools/make-presence-icons.py. */\n"]
    for name, draw in ICONS:
        out.append(xpm_array("presence", name, draw()))
    out.append("static const char* const* const presence_icons_xpm[] = {\n%s\n};\n"
               % ",\n".join("    presence_%s_xpm" % name for name, _ in ICONS))
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
