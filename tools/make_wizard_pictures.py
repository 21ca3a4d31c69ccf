#!/usr/bin/env python3
"""Draws the pictures the phone wizard's instructions show (engine_files/wizards/ios/): plain
sketches of the window, page or folder each step talks about, at the sizes the wizard shows
them, with a small pixel font for their words. Made from code with nothing beyond Python, so
the repository carries the recipe next to the pictures; run it by hand after changing them.
cmake/EngineArchive.cmake packs the results into the executable's archive."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "engine_files", "wizards", "ios")

# 5 x 9 glyphs: rows 0-6 above the baseline, 7-8 below it (descenders).
FONT = {
    " ": [],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "q": ["", "", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"],
    "z": ["", "", "#####", "...#.", "..#..", ".#...", "#####"],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "a": ["", "", ".###.", "....#", ".####", "#...#", ".####"],
    "b": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
    "c": ["", "", ".###.", "#....", "#....", "#...#", ".###."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": ["", "", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."],
    "g": ["", "", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "h": ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"],
    "i": ["..#..", "", ".##..", "..#..", "..#..", "..#..", ".###."],
    "j": ["...#.", "", "..##.", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "k": ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "m": ["", "", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "n": ["", "", "####.", "#...#", "#...#", "#...#", "#...#"],
    "o": ["", "", ".###.", "#...#", "#...#", "#...#", ".###."],
    "p": ["", "", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."],
    "r": ["", "", "#.##.", "##..#", "#....", "#....", "#...."],
    "s": ["", "", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."],
    "u": ["", "", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "v": ["", "", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "w": ["", "", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "x": ["", "", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "y": ["", "", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "$": ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    "/": ["....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."],
    "-": ["", "", "", "#####", "", "", ""],
    ".": ["", "", "", "", "", ".##..", ".##.."],
    ":": ["", ".##..", ".##..", "", ".##..", ".##..", ""],
    "\"": [".#.#.", ".#.#.", "", "", "", "", ""],
    "(": ["...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."],
    ")": [".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."],
    "<": ["...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."],
    ">": [".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."],
    "_": ["", "", "", "", "", "", "", "", "#####"],
    "+": ["", "..#..", "..#..", "#####", "..#..", "..#..", ""],
}

# Colours
WHITE = (255, 255, 255, 255)
PAGE = (246, 247, 249, 255)
LINE = (214, 218, 224, 255)
TEXT = (40, 44, 52, 255)
MUTED = (120, 126, 138, 255)
BLUE = (36, 112, 220, 255)
BLUE_DARK = (24, 82, 170, 255)
TITLE_BAR = (226, 229, 234, 255)
TERMINAL = (30, 32, 38, 255)
TERMINAL_TEXT = (214, 232, 214, 255)
HIGHLIGHT = (220, 234, 252, 255)
RED = (236, 95, 87, 255)
YELLOW = (245, 190, 80, 255)
GREEN = (98, 196, 98, 255)
FOLDER = (112, 176, 236, 255)
FOLDER_BACK = (84, 150, 214, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, w, h, colour=WHITE):
        self.w, self.h = w, h
        self.px = [list(colour) for _ in range(w * h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def rect(self, x, y, w, h, c):
        for yy in range(max(y, 0), min(y + h, self.h)):
            for xx in range(max(x, 0), min(x + w, self.w)):
                self.px[yy * self.w + xx] = list(c)

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c)
        self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c)
        self.rect(x + w - 1, y, 1, h, c)

    def round_rect(self, x, y, w, h, r, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                cx = min(max(xx, x + r), x + w - 1 - r)
                cy = min(max(yy, y + r), y + h - 1 - r)
                if (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r:
                    self.put(xx, yy, c)

    def disc(self, cx, cy, r, c):
        for yy in range(cy - r, cy + r + 1):
            for xx in range(cx - r, cx + r + 1):
                if (xx - cx) ** 2 + (yy - cy) ** 2 <= r * r:
                    self.put(xx, yy, c)

    def text(self, x, y, s, c, scale=2):
        """Draws s with its top at y; answers the x after it."""
        for ch in s:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.rect(x + col * scale, y + row * scale, scale, scale, c)
            x += 6 * scale
        return x

    def save(self, name):
        rows = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                        for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                    + chunk(b"IEND", b""))


def text_width(s, scale=2):
    return len(s) * 6 * scale


def window(c, title=None, dark=False):
    """A window frame with its title bar and the three buttons; answers the body's top."""
    c.rect(0, 0, c.w, c.h, TERMINAL if dark else PAGE)
    c.rect(0, 0, c.w, 22, TITLE_BAR)
    c.rect(0, 22, c.w, 1, LINE)
    for i, colour in enumerate((RED, YELLOW, GREEN)):
        c.disc(14 + i * 18, 11, 5, colour)
    if title:
        c.text((c.w - text_width(title, 1)) // 2, 8, title, MUTED, 1)
    c.frame(0, 0, c.w, c.h, LINE)
    return 23


def terminal(w, h, command):
    c = Canvas(w, h)
    top = window(c, "Terminal", dark=True)
    x = c.text(12, top + (h - top - 18) // 2, "$ " + command, TERMINAL_TEXT)
    c.rect(x + 2, top + (h - top - 18) // 2, 10, 16, TERMINAL_TEXT)
    return c


def xcode_icon():
    c = Canvas(75, 75, CLEAR)
    c.round_rect(2, 2, 71, 71, 16, BLUE)
    c.round_rect(2, 2, 71, 36, 16, (64, 140, 236, 255))
    c.rect(2, 30, 71, 8, (64, 140, 236, 255))
    # A hammer: head across the top, handle down to the lower right.
    for t in range(34):
        for w in range(-3, 4):
            c.put(25 + t + w // 2, 27 + t - w // 2, WHITE)
            c.put(25 + t + w // 2 + 1, 27 + t - w // 2, WHITE)
    c.round_rect(14, 16, 28, 12, 3, WHITE)
    c.rect(16, 19, 24, 2, BLUE_DARK)
    return c


def downloads_page():
    c = Canvas(700, 359)
    top = window(c, "developer downloads")
    c.text(24, top + 18, "Downloads", TEXT, 3)
    rows = [("Xcode 12.4", "Xcode 12.4.xip", True), ("Command Line Tools for Xcode 12.4", "dmg", False),
            ("Additional Tools for Xcode 12.4", "dmg", False)]
    y = top + 64
    for name, kind, chosen in rows:
        c.rect(16, y, 668, 72, HIGHLIGHT if chosen else WHITE)
        c.frame(16, y, 668, 72, LINE)
        c.text(32, y + 16, name, TEXT)
        c.text(32, y + 44, kind, MUTED, 1)
        c.round_rect(548, y + 20, 120, 32, 8, BLUE if chosen else LINE)
        c.text(560, y + 29, "Download", WHITE if chosen else MUTED)
        y += 84
    return c


def brew_page():
    c = Canvas(700, 388)
    top = window(c, "brew.sh")
    c.text(24, top + 24, "Homebrew", TEXT, 4)
    c.text(24, top + 80, "Install Homebrew", MUTED)
    c.round_rect(24, top + 120, 652, 64, 8, TERMINAL)
    c.text(40, top + 144, "/bin/bash -c \"$(curl ... install.sh)\"", TERMINAL_TEXT)
    c.round_rect(600, top + 136, 60, 32, 6, BLUE)
    c.text(610, top + 145, "copy", WHITE)
    c.text(24, top + 220, "Paste that in a macOS Terminal prompt.", MUTED)
    return c


def identifiers_bar():
    c = Canvas(700, 75)
    c.rect(0, 0, 700, 75, PAGE)
    c.frame(0, 0, 700, 75, LINE)
    x = c.text(20, 26, "Identifiers", TEXT, 3)
    c.disc(x + 24, 37, 14, BLUE)
    c.rect(x + 17, 36, 15, 3, WHITE)
    c.rect(x + 23, 30, 3, 15, WHITE)
    c.round_rect(500, 20, 180, 36, 6, WHITE)
    c.frame(500, 20, 180, 36, LINE)
    c.text(514, 30, "App IDs", TEXT)
    c.text(650, 30, "v", MUTED)
    return c


def sidebar(w, h, items, chosen, plus=False):
    c = Canvas(w, h)
    c.rect(0, 0, w, h, PAGE)
    c.frame(0, 0, w, h, LINE)
    step = (h - 4) // len(items)
    for i, name in enumerate(items):
        y = 2 + i * step
        if name == chosen:
            c.rect(2, y, w - 4, step, HIGHLIGHT)
            c.rect(2, y, 4, step, BLUE)
        c.text(16, y + (step - 14) // 2, name, BLUE_DARK if name == chosen else TEXT)
        if plus and name == chosen:
            c.disc(w - 26, y + step // 2, 11, BLUE)
            c.rect(w - 32, y + step // 2 - 1, 13, 3, WHITE)
            c.rect(w - 27, y + step // 2 - 6, 3, 13, WHITE)
    return c


def profiles_folder():
    c = Canvas(200, 124, CLEAR)
    c.round_rect(56, 10, 40, 16, 4, FOLDER_BACK)
    c.round_rect(56, 18, 88, 64, 6, FOLDER_BACK)
    # A profile sticking out of the folder.
    c.rect(84, 8, 40, 50, WHITE)
    c.frame(84, 8, 40, 50, LINE)
    for i in range(4):
        c.rect(90, 16 + i * 8, 28, 2, LINE)
    c.round_rect(56, 30, 88, 54, 6, FOLDER)
    c.text((200 - text_width("profiles")) // 2, 96, "profiles", TEXT)
    return c


PICTURES = {
    "xcode.png": xcode_icon,
    "xcode-downloads.png": downloads_page,
    "brew.png": brew_page,
    "terminal.png": lambda: terminal(700, 99, ""),
    "brew-install-libimobiledevice.png": lambda: terminal(500, 93, "brew install libimobiledevice"),
    "brew-install-ideviceinstaller.png": lambda: terminal(500, 91, "brew install ideviceinstaller"),
    "identifiers.png": identifiers_bar,
    "device-link.png": lambda: sidebar(365, 69, ["Identifiers", "Devices"], "Devices"),
    "profiles.png": lambda: sidebar(300, 122, ["Certificates", "Identifiers", "Devices", "Profiles"], "Profiles", True),
    "profiles-folder.png": profiles_folder,
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, draw in PICTURES.items():
        draw().save(name)
