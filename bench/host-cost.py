#!/usr/bin/python3
"""The command-line host's own cost beside the module's: `bmphost convert FILE null:` timed as a
whole process, less the same command on a 1 x 1 file (the program's start, loading the module),
next to `bmpdriver open FILE`, the module's open timed inside its process. What is left of the
first after the second is bmphost's own work on the image.

usage: /usr/bin/python3 bench/host-cost.py BUILD_DIR FILES_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

PICTURES = ["natural", "flat"]
KINDS = ["rgb24", "index8", "index4", "bitmap1", "rle8", "rle4"]


def process_ms(command, runs):
    """Median wall time of the command, after one untimed run."""
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def tiny_bmp(path):
    """A 24-bit file of one pixel, bottom-up, 40-byte header."""
    pixels = bytes([10, 20, 30, 0])
    offset = 14 + 40
    with open(path, "wb") as out:
        out.write(b"BM" + (offset + len(pixels)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
                  + (40).to_bytes(4, "little") + (1).to_bytes(4, "little") + (1).to_bytes(4, "little")
                  + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4)
                  + len(pixels).to_bytes(4, "little") + bytes(16) + pixels)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, files = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    host = os.path.join(build, "bin", "bmphost")
    driver = os.path.join(build, "bin", "bmpdriver")
    with tempfile.TemporaryDirectory() as scratch:
        tiny = os.path.join(scratch, "tiny.bmp")
        tiny_bmp(tiny)
        start = process_ms([host, "convert", tiny, "null:"], runs)
        print("\n*bmphost convert FILE null: (ms; whole process, median of %d, less %.1f ms on a 1 x 1 file) "
              "beside the module's open inside bmpdriver*" % (runs, start))
        print("| file | bmphost | module | bmphost less module |")
        print("|---|---|---|---|")
        for picture in PICTURES:
            for kind in KINDS:
                path = os.path.join(files, "%s-%s.bmp" % (picture, kind))
                whole = process_ms([host, "convert", path, "null:"], runs) - start
                module = float(subprocess.run([driver, "open", path, str(runs)], check=True, capture_output=True,
                                              text=True).stdout.split()[0])
                print("| %s %s | %.1f | %.1f | %.1f |" % (picture, kind, whole, module, whole - module))
    return 0


if __name__ == "__main__":
    sys.exit(main())
