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
    # A small rocket pointing right, with a dark outline so it reads on a light background.
    def inside(px, py):
        cx, cy = px - 15.5, py - 15.5
        body = abs(cy) <= 6 - max(0, cx - 6) * 0.9 and -10 <= cx <= 13
        fin = -4 <= cx <= 2 and 6 <= abs(cy) <= 11 and abs(cy) - 6 <= (cx + 4)
        return body, fin
    body, fin = inside(x, y)
    cx, cy = x - 15.5, y - 15.5
    if body:
        edge = not all(inside(x + dx, y + dy)[0] for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        if edge:
            return (40, 44, 70, 255)
        if (cx - 4) ** 2 + cy ** 2 < 9:
            return (60, 170, 240, 255)
        return (250, 250, 255, 255)
    if fin:
        return (220, 60, 80, 255)
    if -15 <= cx < -10 and abs(cy) < 4 - (-10 - cx) * 0.5:
        return (255, 150, 40, 255)
    return (0, 0, 0, 0)


def star(x, y):
    # A five-pointed star: gold with a darker rim.
    cx, cy = x - 11.5, y - 11.5
    r = math.hypot(cx, cy)
    a = math.atan2(cy, cx) + math.pi / 2
    k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
    reach = 11.5 * (0.45 + 0.55 * abs(1 - 2 * k) ** 1.6)
    if r > reach:
        return (0, 0, 0, 0)
    if r > reach - 1.6:
        return (190, 110, 20, 255)
    return (255, 205, 60, 255)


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
png(os.path.join(ROOT, "sprites", "star.png"), 24, 24, star)
wav(os.path.join(ROOT, "sounds", "pickup.wav"), 0.18, lambda t: 660 + 2400 * t)
wav(os.path.join(ROOT, "sounds", "launch.wav"), 0.35, lambda t: 300 - 500 * t, volume=0.3)
