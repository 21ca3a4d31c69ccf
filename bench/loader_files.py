#!/usr/bin/env python3
# loader_files.py - writes the hostile and costly game files bench/loader_figures.sh measures the
# engine on: large images that are small (or holes) on disk, costly JPEG scans, fonts and JSON
# padded with holes. Standard library only; each file is made in well under a second.
# Usage: loader_files.py KIND PATH [ARGS...]   (kinds below, in FORGERS)
import os
import struct
import sys
import zlib


def be16(v):
    return struct.pack(">H", v)


def segment(marker, body):
    return bytes([0xFF, marker]) + be16(len(body) + 2) + body


SOI, EOI = b"\xff\xd8", b"\xff\xd9"


def jpeg_scans(w, h, progressive, scans, components):
    """w x h JPEG of `scans` scans of one data byte each (code 0 of one-code tables): every scan
    still walks every block, so a few hundred bytes decode for seconds."""
    frame = b"\x08" + be16(h) + be16(w) + bytes([components])
    for c in range(1, components + 1):
        frame += bytes([c, 0x11, 0])
    one_code = bytes([1] + [0] * 15)
    out = SOI + segment(0xDB, b"\0" + bytes([1]) * 64) + segment(0xC2 if progressive else 0xC0, frame)
    out += segment(0xC4, b"\x00" + one_code + b"\0") + segment(0xC4, b"\x10" + one_code + b"\0")
    for i in range(scans):
        refinement = progressive and i > 0
        first = 1 + (i - 1) % components if refinement else 1
        count = 1 if refinement else components
        sos = bytes([count])
        for c in range(first, first + count):
            sos += bytes([c, 0])
        sos += bytes([1, 63, 0x10]) if refinement else (bytes([0, 0, 0]) if progressive else bytes([0, 63, 0]))
        out += segment(0xDA, sos) + b"\0"
    return out + EOI


def solid_png(side, rgb):
    raw = (b"\0" + bytes(rgb + (255,)) * side) * side
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    ihdr = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write(path, data, hole_to=0):
    """Writes data, then extends the file with a hole to hole_to bytes (zeros, not on disk)."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
        if hole_to > len(data):
            f.truncate(hole_to)


def padded_font(src, pad_bytes):
    """The font at src with one more table, 'zpad', of pad_bytes zeros at its end (a hole)."""
    font = open(src, "rb").read()
    version, n = font[:4], struct.unpack(">H", font[4:6])[0]
    entries = [struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i]) for i in range(n)]
    n2 = n + 1
    shift = 16  # the directory grows by one entry
    sel = max(k for k in range(16) if (1 << k) <= n2)
    head = version + struct.pack(">HHHH", n2, 16 << sel, sel, n2 * 16 - (16 << sel))
    body_start = 12 + 16 * n
    directory = b"".join(struct.pack(">4sIII", t, c, o + shift, l) for t, c, o, l in entries)
    body = font[body_start:]
    end = 12 + 16 * n2 + len(body)
    end += (-end) % 4
    directory += struct.pack(">4sIII", b"zpad", 0, end, pad_bytes)
    data = head + directory + body
    data += b"\0" * (end - len(data))
    return data, end + pad_bytes


def main():
    kind, path, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    if kind == "png":  # SIDE R G B
        write(path, solid_png(int(args[0]), tuple(int(a) for a in args[1:4])))
    elif kind == "jpeg_scans":  # W H progressive(0/1) SCANS COMPONENTS
        w, h, p, s, c = (int(a) for a in args)
        write(path, jpeg_scans(w, h, bool(p), s, c))
    elif kind == "jpeg_zeros":  # MEGABYTES: a JFIF APP0, then zeros (a hole) where the next marker should be
        app0 = segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
        write(path, SOI + app0, int(args[0]) << 20)
    elif kind == "font_padded":  # SOURCE_TTF MEGABYTES
        data, size = padded_font(args[0], int(args[1]) * 1000 * 1000)
        write(path, data, size)
    elif kind == "json_padded":  # MEGABYTES: a small object, then zeros (a hole)
        write(path, b'{"a": 1}', int(args[0]) * 1000 * 1000)
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
