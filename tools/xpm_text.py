"""Writes a picture as an XPM array for the C++ sources.

Shared by the scripts that draw the program's pictures
(make-presence-icons.py, make-emoticons.py). A picture is a list of rows,
each a list of "#RRGGBB" colours or None (transparent).
"""

KEYS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/=#%&"


def xpm_array(prefix, name, img):
    """`static const char* const <prefix>_<name>_xpm[] = {...};`"""
    colours = []
    for row in img:
        for c in row:
            if c is not None and c not in colours:
                colours.append(c)
    # One character per pixel while the colours fit, else two.
    width = 1 if len(colours) < len(KEYS) else 2
    if width == 1:
        codes = [KEYS[i] for i in range(len(colours))]
    else:
        codes = [KEYS[i // len(KEYS)] + KEYS[i % len(KEYS)] for i in range(len(colours))]
    key = {None: " " * width}
    key.update(zip(colours, codes))
    lines = ['"%d %d %d %d",' % (len(img[0]), len(img), len(colours) + 1, width), '"%s c None",' % key[None]]
    lines += ['"%s c %s",' % (key[c], c) for c in colours]
    lines += ['"%s",' % "".join(key[c] for c in row) for row in img]
    lines[-1] = lines[-1].rstrip(",")
    return "static const char* const %s_%s_xpm[] = {\n%s\n};\n" % (prefix, name, "\n".join(lines))
