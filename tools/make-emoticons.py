#!/usr/bin/env python3
"""Draws the transcript's emoticons (20x20) and writes them as XPM arrays.

    tools/make-emoticons.py > src/resources/Emoticons.xpm

Each picture is drawn from simple shapes at four samples per pixel in each
direction; a pixel takes the mean colour of its covered samples and is
transparent when less than half of it is covered. The names are the ones
the emoticon table of the transcript uses (ui/conversations/EmoticonLogic).
"""
import math
import sys

from xpm_text import xpm_array

SIZE = 20
SUB = 4
N = SIZE * SUB

YELLOW = (255, 206, 58)
YELLOW_RIM = (196, 132, 0)
DARK = (60, 40, 20)
RED = (214, 40, 48)
DARK_RED = (150, 20, 30)
WHITE = (255, 255, 255)
BLUE = (70, 140, 230)
PINK = (240, 120, 140)
GREY = (120, 120, 120)


class Canvas:
    def __init__(self):
        self.samples = [[None] * N for _ in range(N)]

    def paint(self, inside, colour):
        """Sets every sample whose centre (in pixel units) is inside."""
        for sy in range(N):
            y = (sy + 0.5) / SUB
            row = self.samples[sy]
            for sx in range(N):
                if inside((sx + 0.5) / SUB, y):
                    row[sx] = colour

    def erase(self, inside):
        self.paint(inside, None)

    def pixels(self):
        out = []
        for y in range(SIZE):
            row = []
            for x in range(SIZE):
                covered = [self.samples[y * SUB + j][x * SUB + i] for j in range(SUB) for i in range(SUB)]
                covered = [c for c in covered if c is not None]
                if len(covered) * 2 < SUB * SUB:
                    row.append(None)
                    continue
                share = len(covered) / (SUB * SUB)
                colour = []
                for k in range(3):
                    mean = sum(c[k] for c in covered) / len(covered)
                    # Edges fade a little towards white.
                    mean = mean * (0.5 + share / 2) + 255 * (0.5 - share / 2)
                    colour.append(min(255, int(round(mean / 8.0)) * 8))
                row.append("#%02X%02X%02X" % tuple(colour))
            out.append(row)
        return out


# ---- shapes: functions of (x, y) in pixels ----

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def arc(cx, cy, r, width, start, end):
    """Degrees, 0 to the right, growing clockwise (y points down)."""
    def inside(x, y):
        if abs(math.hypot(x - cx, y - cy) - r) > width / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return (start <= a <= end) if start <= end else (a >= start or a <= end)
    return inside


def segment(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# ---- faces ----

def face(c=None):
    c = c or Canvas()
    c.paint(disc(10, 10, 9.3), YELLOW_RIM)
    c.paint(disc(10, 10, 8.3), YELLOW)
    return c


def eyes(c, y=7.5, ry=1.6):
    c.paint(ellipse(7, y, 1.1, ry), DARK)
    c.paint(ellipse(13, y, 1.1, ry), DARK)


def smile():
    c = face()
    eyes(c)
    c.paint(arc(10, 10, 5, 1.4, 30, 150), DARK)
    return c


def sad():
    c = face()
    eyes(c)
    c.paint(arc(10, 17, 4.5, 1.4, 215, 325), DARK)
    return c


def wink():
    c = face()
    c.paint(ellipse(7, 7.5, 1.1, 1.6), DARK)
    c.paint(segment(11.5, 8, 14.5, 7.5, 1.2), DARK)
    c.paint(arc(10, 10, 5, 1.4, 30, 150), DARK)
    return c


def grin():
    c = face()
    eyes(c, 6.8, 1.5)
    mouth = lambda x, y: y >= 10.5 and (x - 10) ** 2 + (y - 10.5) ** 2 <= 5.2 ** 2
    c.paint(mouth, DARK)
    c.paint(lambda x, y: mouth(x, y) and y <= 12.2 and (x - 10) ** 2 + (y - 10.5) ** 2 <= 4.4 ** 2, WHITE)
    return c


def tongue():
    c = face()
    eyes(c)
    c.paint(segment(6, 12, 14, 12, 1.3), DARK)
    c.paint(ellipse(11.5, 14.2, 2.2, 2.4), RED)
    c.paint(segment(11.5, 12.8, 11.5, 15, 0.6), DARK_RED)
    return c


def surprised():
    c = face()
    c.paint(disc(7, 7, 1.7), DARK)
    c.paint(disc(13, 7, 1.7), DARK)
    c.paint(ellipse(10, 13.3, 2.3, 2.8), DARK)
    return c


def angry():
    c = Canvas()
    c.paint(disc(10, 10, 9.3), DARK_RED)
    c.paint(disc(10, 10, 8.3), (232, 70, 50))
    c.paint(segment(4.5, 5, 8.5, 7.3, 1.3), DARK)
    c.paint(segment(15.5, 5, 11.5, 7.3, 1.3), DARK)
    eyes(c, 8.6, 1.2)
    c.paint(arc(10, 17, 4.5, 1.4, 215, 325), DARK)
    return c


def embarrassed():
    c = face()
    eyes(c)
    c.paint(ellipse(5, 11.5, 2, 1.3), PINK)
    c.paint(ellipse(15, 11.5, 2, 1.3), PINK)
    c.paint(segment(8, 13.5, 12, 13.5, 1.2), DARK)
    return c


def confused():
    c = face()
    eyes(c)
    c.paint(lambda x, y: 5.5 <= x <= 14.5 and abs(y - (13 + 1.2 * math.sin((x - 5.5) * 1.2))) <= 0.7, DARK)
    return c


def flat():
    c = face()
    eyes(c)
    c.paint(segment(6, 13, 14, 13, 1.4), DARK)
    return c


def crying():
    c = face()
    c.paint(arc(7, 6.5, 1.5, 1.1, 20, 160), DARK)
    c.paint(arc(13, 6.5, 1.5, 1.1, 20, 160), DARK)
    c.paint(arc(10, 17, 4, 1.4, 215, 325), DARK)
    c.paint(union(disc(5.6, 12, 1.3), polygon([(4.4, 11.6), (6.8, 11.6), (5.6, 8.5)])), BLUE)
    c.paint(union(disc(14.4, 12, 1.3), polygon([(13.2, 11.6), (15.6, 11.6), (14.4, 8.5)])), BLUE)
    return c


def hot():
    c = face()
    glasses = union(ellipse(6.5, 7.8, 3, 2.1), ellipse(13.5, 7.8, 3, 2.1), segment(3, 6.5, 17, 6.5, 1.2))
    c.paint(glasses, (30, 30, 40))
    c.paint(arc(10, 10, 5, 1.4, 30, 150), DARK)
    return c


def angel():
    c = Canvas()
    c.paint(disc(10, 11, 8.6), YELLOW_RIM)
    c.paint(disc(10, 11, 7.6), YELLOW)
    c.paint(lambda x, y: ((x - 10) / 5.8) ** 2 + ((y - 2.2) / 1.9) ** 2 <= 1
            and ((x - 10) / 4.0) ** 2 + ((y - 2.2) / 0.9) ** 2 > 1, (240, 190, 20))
    eyes(c, 9.3, 1.4)
    c.paint(arc(10, 11.5, 4.2, 1.3, 30, 150), DARK)
    return c


def hand(down):
    c = Canvas()
    skin = (250, 196, 120)
    rim = (180, 110, 50)
    fist = rect(5, 8, 15, 18)
    thumb = union(segment(8, 8.5, 8, 2.5, 3.6))
    for shape, colour in ((fist, rim), (thumb, rim)):
        c.paint(shape, colour)
    c.paint(rect(6, 9, 14, 17), skin)
    c.paint(segment(8, 8.5, 8, 2.6, 2.0), skin)
    for y in (11.3, 13.6, 15.9):
        c.paint(segment(10, y, 14, y, 0.6), rim)
    c.paint(rect(15, 9, 18, 17), (70, 110, 200))
    if down:
        flipped = Canvas()
        flipped.samples = list(reversed(c.samples))
        return flipped
    return c


def heart_shape(cx, cy, s):
    return union(disc(cx - 0.45 * s, cy - 0.2 * s, 0.5 * s), disc(cx + 0.45 * s, cy - 0.2 * s, 0.5 * s),
                 polygon([(cx - 0.93 * s, cy + 0.02 * s), (cx + 0.93 * s, cy + 0.02 * s), (cx, cy + 1.05 * s)]))


def heart():
    c = Canvas()
    c.paint(heart_shape(10, 8.5, 9.4), DARK_RED)
    c.paint(heart_shape(10, 8.6, 8.0), RED)
    c.paint(ellipse(6.3, 6, 1.4, 1), (250, 160, 160))
    return c


def kiss():
    c = Canvas()
    upper = union(ellipse(7, 9, 5, 3.2), ellipse(13, 9, 5, 3.2))
    lower = ellipse(10, 11.5, 7.8, 3.8)
    c.paint(union(upper, lower), DARK_RED)
    c.paint(union(ellipse(7, 9.2, 4.2, 2.5), ellipse(13, 9.2, 4.2, 2.5), ellipse(10, 11.5, 7, 3)), (228, 40, 80))
    c.paint(lambda x, y: 3.2 <= x <= 16.8 and abs(y - (10.8 - 0.7 * math.cos((x - 10) / 2.2))) <= 0.45, DARK_RED)
    return c


def flower():
    c = Canvas()
    c.paint(segment(10, 11, 10, 19.5, 1.6), (40, 140, 50))
    c.paint(ellipse(13, 16, 2.6, 1.2), (60, 170, 60))
    for k in range(5):
        a = math.radians(k * 72 - 90)
        c.paint(disc(10 + 4.2 * math.cos(a), 8 + 4.2 * math.sin(a), 3.1), (200, 40, 120))
    for k in range(5):
        a = math.radians(k * 72 - 90)
        c.paint(disc(10 + 4.2 * math.cos(a), 8 + 4.2 * math.sin(a), 2.3), (240, 100, 170))
    c.paint(disc(10, 8, 2.2), (250, 210, 40))
    return c


def star_points(cx, cy, outer, inner):
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = math.radians(k * 36 - 90)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def star():
    c = Canvas()
    c.paint(polygon(star_points(10, 10.6, 9.8, 4.2)), YELLOW_RIM)
    c.paint(polygon(star_points(10, 10.6, 8.0, 3.3)), (255, 214, 40))
    return c


def note():
    c = Canvas()
    c.paint(ellipse(6.5, 15.5, 3.2, 2.4), (40, 40, 60))
    c.paint(rect(8.7, 2.5, 10.1, 15.5), (40, 40, 60))
    c.paint(polygon([(8.7, 2.5), (16, 5.5), (16, 9), (10.1, 6.5)]), (40, 40, 60))
    return c


def cake():
    c = Canvas()
    c.paint(rect(2, 11, 18, 18), (150, 90, 40))
    c.paint(rect(3, 12, 17, 17), (230, 170, 110))
    c.paint(rect(2, 10, 18, 12.3), (250, 240, 240))
    c.paint(rect(2, 14, 18, 15), (240, 110, 150))
    c.paint(rect(9.2, 4.5, 10.8, 10), (80, 130, 230))
    c.paint(ellipse(10, 2.6, 1.2, 1.9), (250, 150, 30))
    return c


def beer():
    c = Canvas()
    c.paint(ring(15, 11.5, 2.8, 1.6), (180, 120, 20))
    c.paint(rect(3, 5, 14, 19), (180, 120, 20))
    c.paint(rect(4, 6, 13, 18), (250, 190, 40))
    c.paint(union(disc(5, 5, 2.3), disc(8.5, 4, 2.6), disc(12, 5, 2.3)), (250, 250, 240))
    c.paint(rect(3, 5, 14, 7), (250, 250, 240))
    return c


def cocktail():
    c = Canvas()
    c.paint(polygon([(2, 3), (18, 3), (10, 11.5)]), (120, 150, 170))
    c.paint(polygon([(3.6, 4.5), (16.4, 4.5), (10, 10.4)]), (240, 90, 130))
    c.paint(rect(9.3, 11, 10.7, 17), (120, 150, 170))
    c.paint(rect(5.5, 17, 14.5, 18.6), (120, 150, 170))
    c.paint(disc(15, 4.5, 1.8), (60, 170, 60))
    return c


def coffee():
    c = Canvas()
    c.paint(ring(15, 11, 2.6, 1.6), (100, 60, 30))
    c.paint(rect(3, 7, 14, 16), (100, 60, 30))
    c.paint(rect(4, 8, 13, 15), WHITE)
    c.paint(rect(4, 8, 13, 9.5), (110, 60, 20))
    c.paint(ellipse(9, 17.5, 8, 1.6), (100, 60, 30))
    for x in (6.5, 10.5):
        c.paint(lambda px, py, x=x: 1.5 <= py <= 6 and abs(px - (x + 0.8 * math.sin(py * 1.6))) <= 0.5, GREY)
    return c


def person(c, cx, hair, shirt, girl):
    c.paint(ellipse(cx, 18, 5.6, 5.5), shirt)
    if girl:
        c.paint(union(disc(cx, 7, 5.2), rect(cx - 5.2, 7, cx + 5.2, 12.5)), hair)
    c.paint(disc(cx, 7.6, 4.2), (250, 205, 150))
    if not girl:
        c.paint(lambda x, y: (x - cx) ** 2 + (y - 6.6) ** 2 <= 4.8 ** 2 and y <= 5.5, hair)
    else:
        c.paint(lambda x, y: (x - cx) ** 2 + (y - 7) ** 2 <= 5.2 ** 2 and y <= 5.2, hair)
    c.paint(disc(cx - 1.6, 8, 0.6), DARK)
    c.paint(disc(cx + 1.6, 8, 0.6), DARK)
    c.erase(rect(0, 19.99, 20, 20))


def boy():
    c = Canvas()
    person(c, 10, (110, 70, 30), (60, 110, 210), False)
    return c


def girl():
    c = Canvas()
    person(c, 10, (200, 120, 40), (220, 70, 140), True)
    return c


def bulb():
    c = Canvas()
    c.paint(disc(10, 8, 6.5), (200, 160, 0))
    c.paint(rect(7, 12, 13, 15), (200, 160, 0))
    c.paint(disc(10, 8, 5.5), (255, 236, 90))
    c.paint(rect(8, 12, 12, 14.5), (255, 236, 90))
    c.paint(rect(7, 15, 13, 18.5), (140, 140, 150))
    for y in (16.2, 17.6):
        c.paint(segment(7, y, 13, y, 0.5), (90, 90, 100))
    c.paint(ellipse(7.6, 6, 1.2, 1.8), WHITE)
    return c


def envelope():
    c = Canvas()
    c.paint(rect(1.5, 4.5, 18.5, 15.5), (120, 120, 130))
    c.paint(rect(2.3, 5.3, 17.7, 14.7), (250, 250, 245))
    c.paint(segment(2.5, 5.5, 10, 11, 1.0), (120, 120, 130))
    c.paint(segment(17.5, 5.5, 10, 11, 1.0), (120, 120, 130))
    return c


def messenger():
    c = Canvas()
    for cx, colour in ((7, (60, 180, 60)), (13, (60, 120, 220))):
        c.paint(ellipse(cx, 16, 4, 4.5), colour)
        c.paint(disc(cx, 6.5, 3.4), colour)
    c.paint(ellipse(7, 16, 3.2, 3.7), (120, 220, 110))
    c.paint(disc(7, 6.5, 2.6), (120, 220, 110))
    c.erase(rect(0, 19.99, 20, 20))
    return c


def gift():
    c = Canvas()
    c.paint(rect(2, 7, 18, 18.5), (160, 30, 40))
    c.paint(rect(3, 8, 17, 17.5), (220, 50, 60))
    c.paint(rect(1.5, 6, 18.5, 9), (160, 30, 40))
    c.paint(rect(8.8, 6, 11.2, 18.5), (250, 210, 40))
    c.paint(rect(1.5, 6.4, 18.5, 7.8), (250, 210, 40))
    c.paint(ring(7.5, 4.2, 2.2, 1.2), (250, 210, 40))
    c.paint(ring(12.5, 4.2, 2.2, 1.2), (250, 210, 40))
    return c


PICTURES = [
    ("smile", smile),
    ("sad", sad),
    ("wink", wink),
    ("grin", grin),
    ("tongue", tongue),
    ("surprised", surprised),
    ("angry", angry),
    ("embarrassed", embarrassed),
    ("confused", confused),
    ("disappointed", flat),
    ("crying", crying),
    ("hot", hot),
    ("angel", angel),
    ("thumbs_up", lambda: hand(False)),
    ("thumbs_down", lambda: hand(True)),
    ("heart", heart),
    ("kiss", kiss),
    ("flower", flower),
    ("star", star),
    ("note", note),
    ("cake", cake),
    ("beer", beer),
    ("cocktail", cocktail),
    ("coffee", coffee),
    ("boy", boy),
    ("girl", girl),
    ("bulb", bulb),
    ("email", envelope),
    ("messenger", messenger),
    ("gift", gift),
]

def main():
    out = ["/* Emoticons, drawn by tools/make-emoticons.py. */\n"]
    for name, draw in PICTURES:
        out.append(xpm_array("emoticon", name, draw().pixels()))
    out.append("struct EmoticonXpm\n{\n    const char* name;\n    const char* const* xpm;\n};\n")
    out.append("static const EmoticonXpm emoticon_pictures[] = {\n%s\n};\n"
               % ",\n".join('    {"%s", emoticon_%s_xpm}' % (name, name) for name, _ in PICTURES))
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
