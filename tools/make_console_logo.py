#!/usr/bin/env python3
"""Draws console-logo.png (engine_files/), the 40x40 badge of the developer console that the
notification strip and the console button show: a dark rounded square with a white prompt
sign. Made from code so the repository carries the recipe next to the picture."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "engine_files", "console-logo.png")
SIZE = 40
RADIUS = 8


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


def inside_rounded_square(x, y):
    cx = min(max(x, RADIUS), SIZE - 1 - RADIUS)
    cy = min(max(y, RADIUS), SIZE - 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def on_prompt(x, y):
    # The ">" chevron: two strokes meeting at (19, 20).
    for t in range(0, 9):
        for w in range(3):
            if (x, y) in ((10 + t + w, 12 + t), (10 + t + w, 28 - t)):
                return True
    # The "_" cursor.
    return 22 <= x <= 31 and 27 <= y <= 29


def pixel(x, y):
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    if on_prompt(x, y):
        return (255, 255, 255, 255)
    shade = 40 + y  # a slight gradient from top to bottom
    return (shade // 2, shade // 2 + 10, shade + 30, 255)


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    png(OUT, SIZE, SIZE, pixel)
