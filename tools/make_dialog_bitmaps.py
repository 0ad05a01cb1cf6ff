#!/usr/bin/env python3
"""Draws the 24-bit bitmaps of the module's dialogs into resources/images/.

  107  twave.bmp         the T wave of the Settings dialog, rodent T wave off
  111  rodent_twave.bmp  the same with the rodent T wave on
  131  help.bmp          the glyph of the dialogs' help button

Shapes and the edge smoothing are those of the command images (make_command_images.py); the glyph's
corner pixel is light grey (192, 192, 192), the colour the button draws as transparent and the one a
disabled glyph drops. Only the standard library is used.

Re-run after changing a drawing:  python3 tools/make_dialog_bitmaps.py [OUTPUT_DIR]
"""

import math
import os
import struct
import sys

from make_command_images import DARK, GREY, LIGHT, WHITE, Circle, Polyline, Rect

SUBSAMPLES = 4

TRACE = (32, 80, 170)
HIGHLIGHT = (220, 90, 30)
GLYPH_BACKGROUND = (192, 192, 192)
HELP_BLUE = (30, 90, 200)


def rgb(color):
    return color[:3]


def beat(x0, x1, baseline, scale, shape):
    return [(x0 + (x1 - x0) * t, baseline - scale * v) for t, v in shape]


# A beat with an isoelectric ST segment and a rounded T wave; the T wave part is returned apart.
HUMAN_BEAT = [(0.00, 0.0), (0.08, 0.0), (0.12, 0.10), (0.16, 0.14), (0.20, 0.10), (0.24, 0.0),
              (0.31, 0.0), (0.34, -0.12), (0.38, 1.0), (0.42, -0.28), (0.45, 0.0), (0.55, 0.0)]
HUMAN_T = [(0.55, 0.0)] + [(0.55 + 0.25 * i / 16, 0.30 * math.sin(math.pi * i / 16)) for i in range(1, 17)]
HUMAN_TAIL = [(0.80, 0.0), (1.00, 0.0)]

# A rodent beat: no ST segment, the T wave starts at the end of the QRS and is drawn into it.
RODENT_BEAT = [(0.00, 0.0), (0.10, 0.0), (0.14, 0.10), (0.18, 0.14), (0.22, 0.10), (0.26, 0.0),
               (0.33, 0.0), (0.36, -0.10), (0.40, 1.0), (0.44, -0.40)]
RODENT_T = [(0.44, -0.40)] + [(0.44 + 0.20 * i / 16, -0.40 * (1 - i / 16) + 0.22 * math.sin(math.pi * i / 16))
                              for i in range(1, 17)]
RODENT_TAIL = [(0.64, 0.0), (1.00, 0.0)]


def beat_picture(width, height, body, t_wave, tail):
    baseline = height * 0.66
    scale = height * 0.56
    x0, x1 = 6, width - 6
    shapes = [Rect(0, 0, width, height, WHITE)]
    # Frame and a dotted baseline.
    shapes.append(Polyline([(0.5, 0.5), (width - 0.5, 0.5), (width - 0.5, height - 0.5), (0.5, height - 0.5),
                            (0.5, 0.5)], 1.0, GREY))
    for x in range(4, width - 4, 6):
        shapes.append(Polyline([(x, baseline), (x + 3, baseline)], 0.8, LIGHT))
    shapes.append(Polyline(beat(x0, x1, baseline, scale, body), 1.6, TRACE))
    shapes.append(Polyline(beat(x0, x1, baseline, scale, t_wave), 2.2, HIGHLIGHT))
    shapes.append(Polyline(beat(x0, x1, baseline, scale, tail), 1.6, TRACE))
    return shapes


def help_glyph():
    # A blue disc with a white question mark.
    shapes = [Rect(0, 0, 16, 16, GLYPH_BACKGROUND), Circle(8, 8, 7.2, HELP_BLUE)]
    hook = [(8 - 2.6 * math.cos(math.pi * i / 10), 6.0 - 2.6 * math.sin(math.pi * i / 10)) for i in range(0, 11)]
    hook += [(10.2, 7.5), (8.0, 8.9), (8.0, 10.2)]
    shapes.append(Polyline(hook, 1.8, WHITE))
    shapes.append(Circle(8, 12.6, 1.1, WHITE))
    return shapes


def render(shapes, width, height):
    """Rows of RGB pixels, top row first; later shapes paint over earlier ones."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0]
            n = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    x = px + (sx + 0.5) / SUBSAMPLES
                    y = py + (sy + 0.5) / SUBSAMPLES
                    color = (0, 0, 0)
                    for shape in shapes:
                        if shape.covers(x, y):
                            color = rgb(shape.color)
                    for i in range(3):
                        acc[i] += color[i]
                    n += 1
            row.append(tuple(round(a / n) for a in acc))
        rows.append(row)
    return rows


def bmp(rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    bits = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        bits += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    return header + info + bytes(bits)


# Resource id -> (file name, shapes, width, height), as listed in resources/Cardivue.rc.
BITMAPS = {
    107: ("twave", lambda: beat_picture(150, 72, HUMAN_BEAT, HUMAN_T, HUMAN_TAIL), 150, 72),
    111: ("rodent_twave", lambda: beat_picture(150, 72, RODENT_BEAT, RODENT_T, RODENT_TAIL), 150, 72),
    131: ("help", help_glyph, 16, 16),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images")
    os.makedirs(out, exist_ok=True)
    for name, shapes, width, height in BITMAPS.values():
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(bmp(render(shapes(), width, height)))
    print("wrote %d bitmaps to %s" % (len(BITMAPS), os.path.normpath(out)))


if __name__ == "__main__":
    main()
