#!/usr/bin/env python3
"""make_docs_images.py - draws the exported manual's two pictures, engine_files/docs/
docs_search.gif (a magnifying glass beside the search instructions) and favicon.ico (the page's
icon), from the shapes below. Run it by hand after changing them; the results are committed
and packed into the engine archive by cmake/EngineArchive.cmake."""
import os
import struct
import sys
import zlib

SIZE = 16


def magnifier(x, y):
    """0 background, 1 rim, 2 glass, 3 handle."""
    dx, dy = x - 6, y - 6
    d2 = dx * dx + dy * dy
    if d2 <= 9:
        return 2
    if d2 <= 25:
        return 1
    if x >= 9 and y >= 9 and abs(x - y) <= 1 and x <= 14:
        return 3
    return 0


PALETTE = [(255, 255, 255), (40, 40, 40), (170, 210, 240), (120, 70, 30)]


def gif_bytes():
    pixels = [magnifier(x, y) for y in range(SIZE) for x in range(SIZE)]
    # Codes of 3 bits: a clear code before every two pixels keeps the table from growing,
    # so no compression is needed and every decoder reads it.
    clear, end = 4, 5
    codes = []
    for i in range(0, len(pixels), 2):
        codes.append(clear)
        codes.extend(pixels[i:i + 2])
    codes.append(end)
    bits, nbits, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0x81, 0, 0)  # global table of 4 colours
    for r, g, b in PALETTE:
        out += bytes((r, g, b))
    out += b"\x21\xf9\x04\x01\x00\x00\x00\x00"  # colour 0 is transparent
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    out.append(2)  # minimum code size
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out.append(len(block))
        out += block
    out += b"\x00\x3b"
    return bytes(out)


def png_bytes():
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            index = magnifier(x, y)
            r, g, b = PALETTE[index]
            rows += bytes((r, g, b, 0 if index == 0 else 255))

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + \
            struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)

    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def ico_bytes():
    png = png_bytes()
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(png), 6 + 16)
    return header + entry + png


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine_files", "docs")
    if len(sys.argv) > 1:
        root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "docs_search.gif"), "wb") as f:
        f.write(gif_bytes())
    with open(os.path.join(root, "favicon.ico"), "wb") as f:
        f.write(ico_bytes())


if __name__ == "__main__":
    main()
