#!/usr/bin/env python3
"""Draws the four 16x16 toolbar icons of the main window and writes them as
XPM arrays, in the style of the presence icons (same drawing helpers).

    tools/make-toolbar-icons.py > src/resources/ToolbarIcons.xpm

Order: add contact, send file, options, file transfers.
"""
import importlib.util
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("presence", os.path.join(HERE, "make-presence-icons.py"))
presence = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(presence)

SIZE = presence.SIZE
blank, disc, rect, line, triangle = presence.blank, presence.disc, presence.rect, presence.line, presence.triangle
WHITE = presence.WHITE


def person(img, fill):
    """Head and shoulders: a contact."""
    disc(img, 6.0, 4.3, 3.5, fill, fill)
    disc(img, 6.0, 16.2, 6.8, fill, fill)
    for y in range(15, SIZE):
        img[y] = [None] * SIZE


def badge_ground(img, cx, cy, r):
    """A white ring that keeps a badge apart from the person."""
    disc(img, cx, cy, r, WHITE, WHITE)


def add_contact():
    """A person with a green plus: a new contact."""
    img = blank()
    person(img, "#6F98CC")
    badge_ground(img, 12.0, 12.0, 4.4)
    green = "#2E9E2E"
    rect(img, 11, 8, 12, 15, green)
    rect(img, 8, 11, 15, 12, green)
    return img


def send_file():
    """A sheet of paper with a folded corner and an arrow leaving it."""
    img = blank()
    paper, rim = "#FFFFFF", "#6B7580"
    # The sheet, its top right corner folded.
    for y in range(1, 15):
        for x in range(2, 11):
            if x + (4 - y) > 10:
                continue
            edge = x in (2, 10) or y in (1, 14) or x + (4 - y) == 10
            img[y][x] = rim if edge else paper
    line(img, 7, 1, 7, 4.5, rim, 1.0)
    line(img, 7, 4.5, 10.5, 4.5, rim, 1.0)
    # Lines of text.
    for y in (7, 9, 11):
        rect(img, 4, y, 8, y, "#A9B0B8")
    # The arrow, out to the right.
    blue = "#3C62AA"
    line(img, 8.5, 11.5, 13, 11.5, blue, 2.2)
    triangle(img, [(12, 7.8), (12, 15.2), (15.8, 11.5)], blue)
    return img


def options():
    img = blank()
    fill, rim = "#6B7580", "#4A525B"
    cx = cy = 8.0
    for y in range(SIZE):
        for x in range(SIZE):
            px, py = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(px, py)
            angle = math.atan2(py, px)
            # Eight teeth: within a tooth's angle the wheel reaches further.
            tooth = math.cos(angle * 8) > 0.2
            if r <= 5.0 or (tooth and r <= 7.4):
                img[y][x] = rim if (r > 4.2 and not tooth) or r > 6.6 else fill
    disc(img, cx, cy, 2.4, rim, rim)
    for y in range(SIZE):
        for x in range(SIZE):
            if math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= 1.7:
                img[y][x] = None
    return img


def transfers():
    img = blank()
    down, up = "#2E9E2E", "#3C62AA"
    # Receiving on the left, sending on the right.
    line(img, 5, 1.5, 5, 10, down, 2.4)
    triangle(img, [(0.8, 8.5), (9.2, 8.5), (5, 14.5)], down)
    line(img, 11, 14.5, 11, 6, up, 2.4)
    triangle(img, [(6.8, 7.5), (15.2, 7.5), (11, 1.5)], up)
    return img


ICONS = [
    ("add_contact", add_contact),
    ("send_file", send_file),
    ("options", options),
    ("transfers", transfers),
]


def main():
    out = ["/* Toolbar icons, drawn by tools/make-toolbar-icons.py. */\n"]
    for name, draw in ICONS:
        out.append(presence.to_xpm(name, draw()).replace("presence_", "toolbar_"))
    out.append("static const char* const* const toolbar_icons_xpm[] = {\n%s\n};\n"
               % ",\n".join("    toolbar_%s_xpm" % name for name, _ in ICONS))
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
