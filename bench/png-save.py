#!/usr/bin/python3
"""Writing PNG: bmphost (the optimised build, its default compression) beside Pillow's default
PNG save, on a photograph, the benchmark's screenshot-like picture and its natural picture,
measured in one run, alternating, as sizes and a ratio of times.

bmphost's time is its whole process converting the picture to PNG less the same process
converting it to null:, which reads it and writes nothing: what is left is the PNG write.
Pillow's is its save() alone, timed inside Python on an image already loaded.

The photograph is a 720 x 477 JPEG that the Rust toolchain's documentation ships (MIT or
Apache-2.0); VORI7_PHOTO names another. bmphost reads no JPEG, so Pillow decodes it to a PPM
first, and both write from the same pixels.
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
PHOTO = os.environ.get(
    "VORI7_PHOTO",
    os.path.expanduser("~/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc/rust/html/"
                       "embedded-book/assets/f3.jpg"))


def process_seconds(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def measure(bmphost, name, path, scratch):
    ours = os.path.join(scratch, "bmphost.png")
    theirs = os.path.join(scratch, "pillow.png")
    picture = Image.open(path)
    picture.load()
    converts, nulls, saves = [], [], []
    # Interleaved, so that a busy moment of the machine falls on both.
    for _ in range(RUNS):
        converts.append(process_seconds([bmphost, "convert", path, ours]))
        nulls.append(process_seconds([bmphost, "convert", path, "null:"]))
        start = time.perf_counter()
        picture.save(theirs)
        saves.append(time.perf_counter() - start)
    write = max(statistics.median(converts) - statistics.median(nulls), 1e-4)
    save = statistics.median(saves)
    ours_bytes, theirs_bytes = os.path.getsize(ours), os.path.getsize(theirs)
    print("  %-34s bmphost %7.3f s %10d bytes   Pillow %7.3f s %10d bytes   time %4.1fx  size %+5.1f %%" %
          (name, write, ours_bytes, save, theirs_bytes, save / write, 100.0 * (ours_bytes - theirs_bytes) / theirs_bytes))
    return write <= save and ours_bytes <= theirs_bytes


def main():
    build, files = sys.argv[1], sys.argv[2]
    bmphost = os.path.join(build, "bin", "bmphost")
    print("PNG save, bmphost's default beside Pillow %s's default save (median of %d, %s):" %
          (Image.__version__, RUNS, time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))
    good = True
    with tempfile.TemporaryDirectory(dir=files) as scratch:
        if os.path.exists(PHOTO):
            photo = os.path.join(scratch, "photo.ppm")
            Image.open(PHOTO).convert("RGB").save(photo)
            good &= measure(bmphost, "photograph %s" % os.path.basename(PHOTO), photo, scratch)
        else:
            print("  photograph: %s is not on this machine (set VORI7_PHOTO)" % PHOTO)
        good &= measure(bmphost, "4000 x 3000 screenshot-like (flat)", os.path.join(files, "flat-rgb24.bmp"), scratch)
        good &= measure(bmphost, "4000 x 3000 natural", os.path.join(files, "natural-rgb24.bmp"), scratch)
    if not good:
        print("bmphost writes a PNG slower or larger than Pillow", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
