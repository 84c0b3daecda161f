#!/usr/bin/env python3
"""Draws examples/sample.png, the demo's picture: a 96 x 64 landscape in 16 colours, with
flat areas (long runs for RLE), fine detail (short runs) and light and dark parts that still
read as a picture at 1 bit. Uses only Python's standard library; the PNG is committed."""
import math
import os
import struct
import zlib

WIDTH, HEIGHT = 96, 64

PALETTE = [
    (40, 90, 170),    # sky, top
    (70, 130, 210),   # sky, middle
    (130, 180, 235),  # sky, low
    (255, 220, 60),   # sun
    (245, 160, 40),   # sun's rim
    (60, 150, 80),    # far hill
    (30, 110, 50),    # near hill
    (120, 90, 50),    # ground
    (190, 70, 50),    # wall
    (110, 30, 30),    # roof
    (80, 50, 30),     # door
    (255, 240, 170),  # lit window
    (255, 255, 255),  # cloud, fence
    (0, 0, 0),        # frames, fence shadow
    (128, 128, 128),  # chimney, path
    (220, 230, 240),  # cloud shadow
]
SKY_TOP, SKY_MID, SKY_LOW, SUN, RIM, FAR_HILL, NEAR_HILL, GROUND, WALL, ROOF, DOOR, WINDOW, WHITE, BLACK, GRAY, SHADOW = range(16)


def draw():
    image = [[SKY_LOW] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if y < 14:
                image[y][x] = SKY_TOP
            elif y < 26:
                image[y][x] = SKY_MID
    # The sun with its rim.
    for y in range(HEIGHT):
        for x in range(WIDTH):
            d = math.hypot(x - 75, y - 13)
            if d <= 7:
                image[y][x] = SUN
            elif d <= 9:
                image[y][x] = RIM
    # Two clouds, each with a shadow along its bottom.
    for cx, cy, rx, ry in ((22, 9, 11, 4), (50, 18, 8, 3)):
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1:
                    image[y][x] = SHADOW if y > cy + ry // 2 else WHITE
    # Hills: the far one behind the near one, then the ground.
    for x in range(WIDTH):
        far = int(34 + 5 * math.sin(x / 9.0))
        near = int(42 + 4 * math.sin(x / 6.0 + 2))
        for y in range(HEIGHT):
            if y >= 52:
                image[y][x] = GROUND
            elif y >= near:
                image[y][x] = NEAR_HILL
            elif y >= far:
                image[y][x] = FAR_HILL
    # The house: wall, roof, chimney, door, a window with a cross frame.
    for y in range(36, 54):
        for x in range(14, 40):
            image[y][x] = WALL
    for y in range(24, 36):
        half = (y - 24) + 2
        for x in range(27 - half, 27 + half):
            if 10 <= x < 44:
                image[y][x] = ROOF
    for y in range(22, 30):
        for x in range(34, 37):
            image[y][x] = GRAY
    for y in range(44, 54):
        for x in range(18, 24):
            image[y][x] = DOOR
    for y in range(40, 48):
        for x in range(28, 36):
            frame = y in (40, 43, 47) or x in (28, 31, 35)
            image[y][x] = BLACK if frame else WINDOW
    # A path to the door and a fence of white pickets with dark gaps.
    for y in range(54, HEIGHT):
        for x in range(19 - (y - 54) // 2, 23 + (y - 54) // 2):
            image[y][x] = GRAY
    for y in range(51, 58):
        for x in range(46, 92):
            image[y][x] = BLACK if x % 4 == 3 and y != 52 else WHITE
    return image


def png(image):
    raw = b"".join(b"\x00" + bytes(c for i in row for c in PALETTE[i]) for row in image)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample.png")
    with open(path, "wb") as out:
        out.write(png(draw()))
    print(path)
