#!/usr/bin/env python3
"""Draws the 16x16 RGBA command images of the Cardivue menu into resources/images/.

Each image is a list of shapes in pixel coordinates (0..16), painted in order; every pixel is
sampled 4x4 times, so edges are smooth. Only the standard library is used (zlib and struct write
the PNG files).

Re-run after changing a drawing:  python3 tools/make_command_images.py [OUTPUT_DIR]
(default output: resources/images next to this folder's parent).
"""

import math
import os
import struct
import sys
import zlib

SIZE = 16
SUBSAMPLES = 4

BLUE = (32, 80, 170, 255)
DARK = (50, 50, 60, 255)
GREY = (150, 155, 165, 255)
LIGHT = (200, 205, 215, 255)
GREEN = (40, 150, 60, 255)
RED = (200, 50, 50, 255)
ORANGE = (230, 140, 30, 255)
WHITE = (255, 255, 255, 255)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


class Polyline:
    def __init__(self, points, width, color):
        self.points, self.half, self.color = points, width / 2.0, color

    def covers(self, x, y):
        return any(segment_distance(x, y, *a, *b) <= self.half
                   for a, b in zip(self.points, self.points[1:]))


class Rect:
    def __init__(self, x0, y0, x1, y1, color):
        self.box, self.color = (x0, y0, x1, y1), color

    def covers(self, x, y):
        x0, y0, x1, y1 = self.box
        return x0 <= x < x1 and y0 <= y < y1


class Circle:
    def __init__(self, cx, cy, r, color, inner=0.0):
        self.cx, self.cy, self.r, self.inner, self.color = cx, cy, r, inner, color

    def covers(self, x, y):
        d = math.hypot(x - self.cx, y - self.cy)
        return self.inner <= d <= self.r


class Polygon:
    def __init__(self, points, color):
        self.points, self.color = points, color

    def covers(self, x, y):
        inside = False
        pts = self.points
        for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside


class Gear:
    """A toothed ring with a hole."""

    def __init__(self, cx, cy, r_out, r_in, hole, teeth, color):
        self.cx, self.cy, self.r_out, self.r_in, self.hole = cx, cy, r_out, r_in, hole
        self.teeth, self.color = teeth, color

    def covers(self, x, y):
        d = math.hypot(x - self.cx, y - self.cy)
        if d < self.hole:
            return False
        angle = math.atan2(y - self.cy, x - self.cx) % (2 * math.pi / self.teeth)
        on_tooth = angle < math.pi / self.teeth
        return d <= (self.r_out if on_tooth else self.r_in)


def ecg_trace(x0, x1, baseline, scale):
    """A beat: P wave, QRS complex and T wave between x0 and x1."""
    shape = [(0.00, 0.0), (0.10, 0.0), (0.16, -0.15), (0.22, 0.0), (0.32, 0.0), (0.36, 0.2),
             (0.42, -1.0), (0.48, 0.45), (0.52, 0.0), (0.64, 0.0), (0.74, -0.3), (0.84, 0.0), (1.00, 0.0)]
    return [(x0 + (x1 - x0) * t, baseline + scale * v) for t, v in shape]


IMAGES = {
    # Averaging View: beats drawn faintly behind their average.
    "averaging": [
        Polyline([(x, y + 0.8) for x, y in ecg_trace(0.5, 15.5, 9.5, 7.0)], 1.0, LIGHT),
        Polyline([(x, y - 0.8) for x, y in ecg_trace(0.5, 15.5, 9.5, 6.0)], 1.0, LIGHT),
        Polyline(ecg_trace(0.5, 15.5, 9.5, 6.5), 1.4, BLUE),
    ],
    # Settings: a gear.
    "settings": [
        Gear(8, 8, 7.5, 5.5, 2.2, 8, GREY),
        Circle(8, 8, 3.6, DARK, inner=2.2),
    ],
    # Beat Classifier View: axes and two clusters of dots.
    "classifier": [
        Polyline([(1.5, 0.5), (1.5, 14.5), (15.5, 14.5)], 1.0, DARK),
        Circle(4.5, 9.5, 1.1, BLUE), Circle(7.5, 11.5, 1.1, BLUE), Circle(7, 8, 1.1, BLUE),
        Circle(4.5, 12.5, 1.1, BLUE),
        Circle(11, 3, 1.1, RED), Circle(13.5, 5.5, 1.1, RED), Circle(10.5, 6.5, 1.1, RED),
    ],
    # Table View: a grid with a header row.
    "table": [
        Rect(1, 2, 15, 14, WHITE),
        Rect(1, 2, 15, 5, BLUE),
        Polyline([(1, 2), (15, 2), (15, 14), (1, 14), (1, 2)], 1.0, DARK),
        Polyline([(1, 8), (15, 8)], 1.0, DARK),
        Polyline([(1, 11), (15, 11)], 1.0, DARK),
        Polyline([(1, 5), (15, 5)], 1.0, DARK),
        Polyline([(6, 2), (6, 14)], 1.0, DARK),
        Polyline([(10.5, 2), (10.5, 14)], 1.0, DARK),
    ],
    # Spare: a cross-hair.
    "crosshair": [
        Circle(8, 8, 5.5, DARK, inner=4.5),
        Polyline([(8, 0.5), (8, 5.5)], 1.0, DARK), Polyline([(8, 10.5), (8, 15.5)], 1.0, DARK),
        Polyline([(0.5, 8), (5.5, 8)], 1.0, DARK), Polyline([(10.5, 8), (15.5, 8)], 1.0, DARK),
        Circle(8, 8, 1.0, RED),
    ],
    # Analyze Channel: a play triangle over a trace.
    "analyze": [
        Polyline(ecg_trace(0.5, 15.5, 9, 7.0), 1.2, GREY),
        Polygon([(5, 3.5), (5, 14.5), (14, 9)], GREEN),
        Polyline([(5, 3.5), (5, 14.5), (14, 9), (5, 3.5)], 0.8, (20, 100, 40, 255)),
    ],
    # Analysis Plots: a small bar chart with a trend line.
    "plots": [
        Polyline([(1.5, 0.5), (1.5, 14.5), (15.5, 14.5)], 1.0, DARK),
        Rect(3.5, 9, 6, 14, BLUE), Rect(7.5, 6, 10, 14, BLUE), Rect(11.5, 3, 14, 14, BLUE),
        Polyline([(3, 7), (8, 4.5), (14.5, 1.5)], 1.2, ORANGE),
    ],
    # Grid toolbar, always show the latest row: table rows with an arrow down to the last one.
    "latestrow": [
        Polyline([(1.5, 2.5), (9.5, 2.5)], 1.0, GREY),
        Polyline([(1.5, 5.5), (9.5, 5.5)], 1.0, GREY),
        Polyline([(1.5, 8.5), (9.5, 8.5)], 1.0, GREY),
        Rect(1, 12, 10, 15, BLUE),
        Polyline([(13, 1), (13, 9)], 1.6, DARK),
        Polygon([(10, 8.5), (16, 8.5), (13, 13)], DARK),
    ],
}

# Resource id -> file name, as listed in resources/Cardivue.rc.
IDS = {124: "averaging", 125: "settings", 126: "classifier", 127: "table", 128: "crosshair", 129: "analyze",
       130: "plots", 1005: "latestrow"}


def render(shapes):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    x = px + (sx + 0.5) / SUBSAMPLES
                    y = py + (sy + 0.5) / SUBSAMPLES
                    color = None
                    for shape in shapes:
                        if shape.covers(x, y):
                            color = shape.color
                    if color is not None:
                        a = color[3] / 255.0
                        acc[0] += color[0] * a
                        acc[1] += color[1] * a
                        acc[2] += color[2] * a
                        acc[3] += a
            n = SUBSAMPLES * SUBSAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(round(acc[i] / acc[3]) for i in range(3)) + bytes([round(alpha * 255)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) +
            chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images")
    os.makedirs(out, exist_ok=True)
    for name in IDS.values():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(render(IMAGES[name])))
    print("wrote %d images to %s" % (len(IDS), os.path.normpath(out)))


if __name__ == "__main__":
    main()
