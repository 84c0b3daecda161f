#!/usr/bin/python3
"""Writes the pictures the README's examples convert, into examples/ beside this script: a
photograph-like drawing as JPEG and PNG, a logo with transparent corners, a two-frame GIF, a
gray scan, a batch of scans, and two BMP files the module refuses (16 bits a pixel, and one cut
inside its palette). Uses Pillow (Debian's python3-pil); the files are committed, so the
examples run without it."""
import math
import os
import struct

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))


def photograph(width, height):
    """Sky, sun and hills in smooth shades: many colours, as a photograph has."""
    image = Image.new('RGB', (width, height))
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            sky = (60 + y * 120 // height, 120 + y * 90 // height, 230 - y * 40 // height)
            sun = math.hypot(x - width * 0.7, y - height * 0.3)
            hill = height * 0.65 + math.sin(x / 13.0) * height * 0.08
            if sun < height * 0.15:
                colour = (255, 225 - int(sun), 90)
            elif y > hill:
                shade = int((y - hill) * 90 / height)
                colour = (40 + shade, 140 - shade // 2, 50 + (x * 7 + y * 3) % 23)
            else:
                colour = sky
            pixels[x, y] = colour
    return image


def logo(size):
    """Four flat colours on a transparent ground, with soft edges."""
    image = Image.new('RGBA', (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((2, 2, size - 3, size - 3), fill=(200, 40, 40, 255))
    draw.rectangle((size // 4, size // 4, size * 3 // 4, size * 3 // 4), fill=(250, 250, 250, 255))
    draw.polygon([(size // 2, size // 4 + 4), (size // 4 + 4, size * 3 // 4 - 4), (size * 3 // 4 - 4, size * 3 // 4 - 4)],
                 fill=(30, 60, 160, 255))
    return image


def bmp_header(width, height, depth, palette_entries, image_bytes):
    offset = 14 + 40 + 4 * palette_entries
    return (b'BM' + struct.pack('<IHHI', offset + image_bytes, 0, 0, offset) +
            struct.pack('<IiiHHIIiiII', 40, width, height, 1, depth, 0, image_bytes, 2835, 2835, palette_entries, 0))


def main():
    photo = photograph(160, 100)
    photo.save(os.path.join(HERE, 'photo.jpg'), quality=85, dpi=(150, 150))
    photo.save(os.path.join(HERE, 'photo.png'))
    logo(64).save(os.path.join(HERE, 'logo.png'))
    frames = [photograph(48, 32).quantize(16), photograph(48, 32).rotate(180).quantize(16)]
    frames[0].save(os.path.join(HERE, 'wave.gif'), save_all=True, append_images=frames[1:], duration=500, loop=0)
    photo.convert('L').resize((80, 50)).save(os.path.join(HERE, 'scan.pgm'))

    scans = os.path.join(HERE, 'scans')
    os.makedirs(scans, exist_ok=True)
    photo.resize((40, 25)).save(os.path.join(scans, 'beach.bmp'))
    photo.convert('L').resize((40, 25)).save(os.path.join(scans, 'hills.bmp'))
    photo.quantize(16).resize((40, 25)).save(os.path.join(scans, 'sunset.bmp'))

    # 16 bits a pixel: a BMP the module refuses by its depth.
    with open(os.path.join(HERE, 'deep.bmp'), 'wb') as deep:
        deep.write(bmp_header(4, 2, 16, 0, 16) + bytes(16))
    # An 8-bit BMP whose file ends inside its palette.
    with open(os.path.join(HERE, 'cut.bmp'), 'wb') as cut:
        cut.write(bmp_header(4, 2, 8, 256, 8)[:54] + bytes(4 * 20))


if __name__ == '__main__':
    main()
