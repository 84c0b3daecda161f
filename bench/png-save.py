#!/usr/bin/python3
"""Writing the 4000 x 3000 photograph as PNG: bmphost (the optimised build, its default
compression) beside Pillow's default PNG save, measured in one run, as a ratio.

bmphost's time is its whole process converting the BMP to PNG less the same process
converting it to null:, which decodes the BMP and writes nothing: what is left is the PNG
write. Pillow's is its save() alone, timed inside Python on an image already loaded.
    bench/png-save.py BUILD FILES
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

RUNS = 5


def process_seconds(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    build, files = sys.argv[1], sys.argv[2]
    bmphost = os.path.join(build, "bin", "bmphost")
    photo = os.path.join(files, "natural-rgb24.bmp")
    with tempfile.TemporaryDirectory(dir=files) as scratch:
        ours = os.path.join(scratch, "bmphost.png")
        theirs = os.path.join(scratch, "pillow.png")
        picture = Image.open(photo)
        picture.load()
        converts, nulls, saves = [], [], []
        # Interleaved, so that a busy moment of the machine falls on both.
        for _ in range(RUNS):
            converts.append(process_seconds([bmphost, "convert", photo, ours]))
            nulls.append(process_seconds([bmphost, "convert", photo, "null:"]))
            start = time.perf_counter()
            picture.save(theirs)
            saves.append(time.perf_counter() - start)
        write = statistics.median(converts) - statistics.median(nulls)
        save = statistics.median(saves)
        print("PNG save of the 4000 x 3000 photograph (median of %d, %s):" % (RUNS, time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))
        print("  bmphost   %6.2f s  %10d bytes  (convert %.2f s less null: %.2f s)" %
              (write, os.path.getsize(ours), statistics.median(converts), statistics.median(nulls)))
        print("  Pillow    %6.2f s  %10d bytes  (%s, default save)" % (save, os.path.getsize(theirs), Image.__version__))
        print("  Pillow's time / bmphost's: %.1f" % (save / write))
        if write > save:
            print("bmphost writes PNG slower than Pillow", file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
