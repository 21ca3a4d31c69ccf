#!/usr/bin/env python3
"""Draws tessaroven-controller.png (engine_files/), the picture of a game controller that the
binding screen for unknown joysticks shows over its whole 1280x720 canvas. Every part sits
under the spot where the screen draws its 41x41 highlight: the screen places a highlight's
lower-left corner at (x, y) with y growing upward, so a part's centre in the picture is
(x + 20, 699 - y). The table below is the screen's own. Made from code, with no library
beyond Python's, so the repository carries the recipe next to the picture."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "engine_files", "tessaroven-controller.png")
WIDTH, HEIGHT = 1280, 720

# name: (x, y) of the highlight, as the binding screen has them
PARTS = {
    "a": (919, 282), "b": (960, 323), "x": (878, 323), "y": (919, 365),
    "left_stick": (466, 246), "right_stick": (772, 246),
    "left_shoulder": (263, 465), "left_trigger": (263, 503),
    "right_shoulder": (977, 465), "right_trigger": (977, 503),
    "dpup": (318, 365), "dpright": (360, 322), "dpdown": (318, 280), "dpleft": (275, 322),
    "back": (570, 402), "guide": (619, 448), "start": (669, 402),
}

OUTLINE = (60, 64, 72, 255)
BODY = (214, 218, 224, 255)
BODY_SHADE = (196, 201, 209, 255)
DARK = (74, 79, 90, 255)
DARKER = (52, 56, 64, 255)
LIGHT = (238, 240, 244, 255)
FACE = {"a": (86, 150, 96, 255), "b": (176, 84, 84, 255), "x": (80, 112, 176, 255), "y": (196, 170, 70, 255)}

SAMPLES = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))


def centre(name):
    x, y = PARTS[name]
    return x + 20, HEIGHT - 21 - y


canvas = bytearray(WIDTH * HEIGHT * 4)  # transparent


def blend(i, colour, coverage):
    """Straight-alpha "over" of colour at the given coverage onto the canvas pixel i."""
    sa = colour[3] / 255.0 * coverage
    da = canvas[i + 3] / 255.0
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return
    for c in range(3):
        v = (colour[c] * sa + canvas[i + c] * da * (1 - sa)) / oa
        canvas[i + c] = int(v + 0.5)
    canvas[i + 3] = int(oa * 255 + 0.5)


def paint(inside, box, colour):
    """Fills the pixels of box (x0, y0, x1, y1) by the share of four samples inside the shape."""
    x0, y0, x1, y1 = (int(v) for v in box)
    for py in range(max(0, y0), min(HEIGHT, y1 + 1)):
        for px in range(max(0, x0), min(WIDTH, x1 + 1)):
            hits = sum(1 for sx, sy in SAMPLES if inside(px + sx, py + sy))
            if hits:
                blend((py * WIDTH + px) * 4, colour, hits / 4.0)


def circle(cx, cy, r):
    return (lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r), (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1)


def ellipse(cx, cy, rx, ry):
    def inside(x, y):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    return inside, (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        nx = min(max(x, x0 + r), x1 - r)
        ny = min(max(y, y0 + r), y1 - r)
        return (x - nx) ** 2 + (y - ny) ** 2 <= r * r
    return inside, (x0 - 1, y0 - 1, x1 + 1, y1 + 1)


def body(grow):
    """The controller's shell: a rounded bar, a rise in the middle for the guide button and a
    grip below each end."""
    shapes = [rounded_rect(232 - grow, 262 - grow, 1048 + grow, 520 + grow, 80 + grow),
              ellipse(640, 268, 140 + grow, 52 + grow),
              ellipse(340, 500, 120 + grow, 105 + grow),
              ellipse(940, 500, 120 + grow, 105 + grow)]

    def inside(x, y):
        return any(shape(x, y) for shape, _ in shapes)
    boxes = [b for _, b in shapes]
    box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
    return inside, box


def draw():
    # Triggers, then shoulders, behind the shell's top edge.
    for side in ("left", "right"):
        tx, ty = centre(side + "_trigger")
        paint(*rounded_rect(tx - 58, ty - 20, tx + 58, ty + 26, 14), OUTLINE)
        paint(*rounded_rect(tx - 55, ty - 17, tx + 55, ty + 23, 12), DARK)
        sx, sy = centre(side + "_shoulder")
        paint(*rounded_rect(sx - 74, sy - 16, sx + 74, sy + 30, 16), OUTLINE)
        paint(*rounded_rect(sx - 71, sy - 13, sx + 71, sy + 27, 14), BODY_SHADE)
    paint(*body(4), OUTLINE)
    paint(*body(0), BODY)

    # D-pad: a cross through the four spots.
    dx, _ = centre("dpup")
    _, dy = centre("dpleft")
    arm, reach = 19, 62
    paint(*circle(dx, dy, reach + 14), BODY_SHADE)
    for x0, y0, x1, y1 in ((dx - arm, dy - reach, dx + arm, dy + reach), (dx - reach, dy - arm, dx + reach, dy + arm)):
        paint(*rounded_rect(x0 - 3, y0 - 3, x1 + 3, y1 + 3, 8), OUTLINE)
    for x0, y0, x1, y1 in ((dx - arm, dy - reach, dx + arm, dy + reach), (dx - reach, dy - arm, dx + reach, dy + arm)):
        paint(*rounded_rect(x0, y0, x1, y1, 6), DARK)

    # Face buttons.
    fx, _ = centre("a")
    _, fy = centre("x")
    paint(*circle(fx, fy, 88), BODY_SHADE)
    for name, colour in FACE.items():
        cx, cy = centre(name)
        paint(*circle(cx, cy, 23), OUTLINE)
        paint(*circle(cx, cy, 20), colour)
        paint(*circle(cx - 5, cy - 6, 7), (255, 255, 255, 70))

    # Sticks: a well, the stick's rim and its cap; the cap is the stick button.
    for name in ("left_stick", "right_stick"):
        cx, cy = centre(name)
        paint(*circle(cx, cy, 56), BODY_SHADE)
        paint(*circle(cx, cy, 46), OUTLINE)
        paint(*circle(cx, cy, 43), DARKER)
        paint(*circle(cx, cy, 27), DARK)
        paint(*circle(cx, cy, 20), (92, 98, 110, 255))

    # Back and start pills, the round guide button between them.
    for name in ("back", "start"):
        cx, cy = centre(name)
        paint(*rounded_rect(cx - 22, cy - 10, cx + 22, cy + 10, 10), OUTLINE)
        paint(*rounded_rect(cx - 19, cy - 7, cx + 19, cy + 7, 7), DARK)
    gx, gy = centre("guide")
    paint(*circle(gx, gy, 26), OUTLINE)
    paint(*circle(gx, gy, 23), LIGHT)
    paint(*circle(gx, gy, 12), DARK)


def write_png(path):
    rows = bytearray()
    stride = WIDTH * 4
    for y in range(HEIGHT):
        rows += b"\x00" + canvas[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                + chunk(b"IEND", b""))


if __name__ == "__main__":
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    draw()
    write_png(OUT)
