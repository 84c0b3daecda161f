#!/usr/bin/python3
"""Converting 60 PNG pictures into a folder of BMP files: bmphost convert IN... DIR --to bmp
with -j 1 and with -j N (N: the machine's cores), whole-process times measured in one run,
interleaved, and their ratio. Each picture is 2000 x 1500, made once by Pillow from noise over
gradients, so that it compresses as a photo does rather than as a flat colour.
    bench/many-files.py BUILD
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

FILES = 60
RUNS = 3
SIZE = (2000, 1500)


def picture(seed):
    red = Image.linear_gradient("L").resize(SIZE)
    green = Image.radial_gradient("L").resize(SIZE)
    noise = Image.effect_noise(SIZE, 40 + seed % 20)
    blue = ImageChops.add(noise, red.rotate(90, expand=False), scale=2)
    return Image.merge("RGB", (ImageChops.add(red, noise, scale=2), green, blue))


def process_seconds(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    bmphost = os.path.join(sys.argv[1], "bin", "bmphost")
    cores = os.cpu_count()
    with tempfile.TemporaryDirectory(dir=sys.argv[1]) as scratch:
        ins = []
        for k in range(FILES):
            path = os.path.join(scratch, "in-%02d.png" % k)
            picture(k).save(path, compress_level=1)
            ins.append(path)
        out = os.path.join(scratch, "out")
        os.mkdir(out)
        times = {1: [], cores: []}
        for _ in range(RUNS):
            for jobs in times:
                times[jobs].append(process_seconds([bmphost, "convert", "-q", *ins, out, "--to", "bmp", "-j", str(jobs)]))
        one, many = statistics.median(times[1]), statistics.median(times[cores])
        print("bmphost convert, %d PNG files of %d x %d to BMP: -j 1 %.2f s, -j %d %.2f s, %.1fx faster"
              % (FILES, SIZE[0], SIZE[1], one, cores, many, one / many))


if __name__ == "__main__":
    main()
