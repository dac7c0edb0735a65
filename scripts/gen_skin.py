#!/usr/bin/python3
"""Draws the default toolbar skin: F1.bmp to F12.bmp and WebSearch.bmp, 24 x 24 pixels, 24-bit
BMP files whose bottom-left pixel colour is the transparent background (the toolbar takes the
corner colour as transparent). Pictograms only, drawn from circles, bars and triangles here.

Run from the repository root:  python3 scripts/gen_skin.py resources/progdir/Buttons
"""
import math
import os
import struct
import sys

SIZE = 24
BACK = (255, 0, 255)  # the corner colour: transparent in the toolbar
WINE = (128, 24, 48)
GOLD = (214, 170, 60)
INK = (40, 40, 48)
PAPER = (250, 248, 240)
GREEN = (40, 140, 60)
BLUE = (40, 90, 170)
RED = (190, 30, 30)
GREY = (150, 150, 160)


class Canvas:
    def __init__(self):
        self.px = [[BACK] * SIZE for _ in range(SIZE)]

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE and not (x == 0 and y == SIZE - 1):
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def disc(self, cx, cy, r, c, inner=-1.0):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if inner <= d <= r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, w=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            self.rect(int(round(x - w / 2)), int(round(y - w / 2)),
                      int(round(x - w / 2)) + w - 1, int(round(y - w / 2)) + w - 1, c)

    def triangle(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts
        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
                d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
                d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.put(x, y, c)

    def bmp(self):
        row = SIZE * 3
        pad = (4 - row % 4) % 4
        data = b''
        for y in range(SIZE - 1, -1, -1):
            for (r, g, b) in self.px[y]:
                data += bytes((b, g, r))
            data += b'\0' * pad
        header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + data


def help_(c):
    c.disc(12, 12, 10, BLUE)
    c.disc(12, 9, 4.5, PAPER, 2.2)
    c.rect(7, 9, 10, 12, BLUE)
    c.rect(11, 13, 13, 15, PAPER)
    c.rect(11, 17, 13, 19, PAPER)


def new(c):
    c.rect(5, 2, 17, 21, PAPER)
    c.frame(5, 2, 17, 21, INK)
    c.rect(13, 12, 15, 22, GREEN)
    c.rect(9, 16, 19, 18, GREEN)


def search(c):
    c.disc(10, 10, 7, INK, 5)
    c.disc(10, 10, 5, (200, 225, 245))
    c.line(15, 15, 21, 21, WINE, 3)


def bar_and_arrow(c, left, bar):
    y0, y1 = 5, 19
    if left:
        c.triangle([(17 if bar else 16, y0), (17 if bar else 16, y1), (6 if bar else 6, 12)], WINE)
        if bar:
            c.rect(4, y0, 6, y1, INK)
    else:
        c.triangle([(7 if bar else 8, y0), (7 if bar else 8, y1), (18, 12)], WINE)
        if bar:
            c.rect(18, y0, 20, y1, INK)


def delete(c):
    c.line(5, 5, 19, 19, RED, 3)
    c.line(19, 5, 5, 19, RED, 3)


def print_(c):
    c.rect(7, 3, 17, 9, PAPER)
    c.frame(7, 3, 17, 9, INK)
    c.rect(3, 9, 21, 17, GREY)
    c.frame(3, 9, 21, 17, INK)
    c.rect(7, 15, 17, 21, PAPER)
    c.frame(7, 15, 17, 21, INK)
    c.rect(18, 11, 19, 12, GREEN)


def save(c):
    c.rect(3, 3, 20, 20, BLUE)
    c.rect(7, 3, 16, 9, PAPER)
    c.rect(13, 4, 15, 8, INK)
    c.rect(6, 13, 17, 20, PAPER)
    c.frame(3, 3, 20, 20, INK)


def lexicon(c):
    c.rect(4, 3, 19, 20, WINE)
    c.rect(6, 5, 19, 18, PAPER)
    c.rect(4, 3, 6, 20, (90, 16, 32))
    for y in (8, 11, 14):
        c.rect(9, y, 16, y, GREY)
    c.rect(4, 19, 19, 20, GOLD)


def update(c):
    c.disc(12, 12, 9, GREEN, 6)
    c.rect(12, 2, 22, 11, BACK)
    c.triangle([(12, 1), (12, 10), (20, 6)], GREEN)


def websearch(c):
    c.disc(12, 12, 10, BLUE)
    c.disc(12, 12, 8.5, (200, 225, 245))
    c.line(3, 12, 21, 12, BLUE)
    c.line(12, 3, 12, 21, BLUE)
    c.disc(12, 12, 5, BLUE, 4)


PICTURES = {
    'F1.bmp': help_, 'F2.bmp': new, 'F3.bmp': search,
    'F4.bmp': lambda c: bar_and_arrow(c, True, True),
    'F5.bmp': lambda c: bar_and_arrow(c, True, False),
    'F6.bmp': lambda c: bar_and_arrow(c, False, False),
    'F7.bmp': lambda c: bar_and_arrow(c, False, True),
    'F8.bmp': delete, 'F9.bmp': print_, 'F10.bmp': save, 'F11.bmp': lexicon,
    'F12.bmp': update, 'WebSearch.bmp': websearch,
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'resources/progdir/Buttons'
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        c = Canvas()
        draw(c)
        with open(os.path.join(out, name), 'wb') as f:
            f.write(c.bmp())


if __name__ == '__main__':
    main()
