#!/usr/bin/env python3
"""Makes the sample game's pictures and sounds (mygame/sprites, mygame/sounds) from code, so
the repository carries the recipe next to the small files it produced."""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(__file__), "..", "mygame")


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def ship(x, y):
    # A small rocket pointing right: body, window and flame.
    cx, cy = x - 15.5, y - 15.5
    if abs(cy) <= 6 - max(0, cx - 6) * 0.9 and -10 <= cx <= 13:
        if (cx - 4) ** 2 + cy ** 2 < 9:
            return (90, 200, 250, 255)
        return (235, 235, 245, 255)
    if -15 <= cx < -10 and abs(cy) < 4 - (-10 - cx) * 0.5:
        return (255, 150, 40, 255)
    if -4 <= cx <= 2 and 6 <= abs(cy) <= 11 and abs(cy) - 6 <= (cx + 4):
        return (220, 60, 80, 255)
    return (0, 0, 0, 0)


def star(x, y):
    d = math.hypot(x - 7.5, y - 7.5)
    if d > 7.5:
        return (0, 0, 0, 0)
    glow = max(0.0, 1.0 - d / 7.5)
    return (255, 240, 180, int(255 * glow ** 1.5))


def wav(path, seconds, freq_at, volume=0.4, rate=44100):
    frames = int(seconds * rate)
    out = bytearray()
    phase = 0.0
    for i in range(frames):
        t = i / rate
        phase += 2 * math.pi * freq_at(t) / rate
        envelope = min(1.0, t * 200) * max(0.0, 1.0 - t / seconds)
        out += struct.pack("<h", int(32767 * volume * envelope * math.sin(phase)))
    header = b"RIFF" + struct.pack("<I", 36 + len(out)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" + struct.pack("<I", len(out))
    with open(path, "wb") as f:
        f.write(header + out)


png(os.path.join(ROOT, "sprites", "ship.png"), 32, 32, ship)
png(os.path.join(ROOT, "sprites", "star.png"), 16, 16, star)
wav(os.path.join(ROOT, "sounds", "pickup.wav"), 0.18, lambda t: 660 + 2400 * t)
wav(os.path.join(ROOT, "sounds", "launch.wav"), 0.35, lambda t: 300 - 500 * t, volume=0.3)
