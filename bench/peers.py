#!/usr/bin/python3
"""Side by side: the module against Pillow, stb_image and ImageMagick on the same files, in the
same run, each timed inside its own process (median of several runs after one untimed run).

usage: /usr/bin/python3 bench/peers.py BUILD_DIR FILES_DIR [RUNS]

BUILD_DIR holds bin/bmpdriver and bin/peer_open; FILES_DIR the files of `bmpdriver make`.
A ratio is the peer's time over the module's: above 1 the module is faster. ImageMagick runs on
one thread, and its time is that of the command less that of the same command on a 1 x 1 image
of the same kind, which takes out the start of the program. A peer that misreads a file (its
pixels differ from those of the same picture uncompressed) is not timed on it.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

PICTURES = ["natural", "flat"]
KINDS = ["rgb24", "index8", "index4", "bitmap1", "rle8", "rle4"]
UNCOMPRESSED_TWIN = {"rle8": "index8", "rle4": "index4"}
MAGICK = "/usr/bin/convert"
MAGICK_ENV = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
SLOW_MS = 1000.0  # a peer slower than this on its untimed run is timed once


def median_ms(run, runs):
    start = time.perf_counter()
    run()
    first = (time.perf_counter() - start) * 1e3
    if first > SLOW_MS:
        return first
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def program_ms(command, runs):
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
    return None if out[0] == "unreadable" else float(out[0])


def magick_ms(arguments_for, source, tiny, runs):
    """The command's time on source less its time on tiny: what the image itself costs."""
    def timed(path):
        command = [MAGICK] + arguments_for(path)
        return median_ms(lambda: subprocess.run(command, check=True, env=MAGICK_ENV,
                                                stdout=subprocess.DEVNULL), runs)
    return timed(source) - timed(tiny)


def pillow_open(path):
    with Image.open(path) as image:
        image.load()
        return image.copy()


def pillow_reads(path, twin):
    """Whether Pillow's pixels of a compressed file are those of its uncompressed twin."""
    try:
        return pillow_open(path).convert("RGB").tobytes() == pillow_open(twin).convert("RGB").tobytes()
    except Exception:
        return False


def tiny_like(path, folder):
    """A 1 x 1 file of the same mode and format as path."""
    image = pillow_open(path) if not path.endswith("rle8.bmp") and not path.endswith("rle4.bmp") else None
    tiny = os.path.join(folder, "tiny-" + os.path.basename(path))
    if image is None:
        # 1 x 1 RLE8: one run and the end of bitmap, with a grey palette.
        palette = b"".join(bytes([i, i, i, 0]) for i in range(256))
        codes = bytes([1, 7, 0, 1])
        offset = 14 + 40 + len(palette)
        data = (b"BM" + (offset + len(codes)).to_bytes(4, "little") + bytes(4) + offset.to_bytes(4, "little")
                + (40).to_bytes(4, "little") + (1).to_bytes(4, "little") + (1).to_bytes(4, "little")
                + (1).to_bytes(2, "little") + (8).to_bytes(2, "little") + (1).to_bytes(4, "little")
                + bytes(20) + palette + codes)
        with open(tiny, "wb") as out:
            out.write(data)
    else:
        image.crop((0, 0, 1, 1)).save(tiny)
    return tiny


# Differences of two process times below this are noise: no ratio is drawn from them.
RESOLUTION_MS = 1.0


def ratio(peer, module, difference=False):
    if peer is None or (difference and peer < RESOLUTION_MS):
        return "—"
    return "%.2f" % (peer / module)


def cell(ms):
    return "—" if ms is None else "%.2f" % ms if ms < 10 else "%.1f" % ms


def difference_cell(ms):
    """A time that is the difference of two process times."""
    return "—" if ms is None else "< %.0f" % RESOLUTION_MS if ms < RESOLUTION_MS else cell(ms)


def print_table(title, header, rows):
    print("\n" + title)
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, files = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    driver = os.path.join(build, "bin", "bmpdriver")
    peer_open = os.path.join(build, "bin", "peer_open")
    # Saves go to memory where the system has it: the figure is then each program's own work,
    # not the disk's writeback, which varies from run to run by more than the programs differ.
    memory = "/dev/shm" if os.path.isdir("/dev/shm") else None
    scratch = tempfile.mkdtemp(prefix="vori7-peers-", dir=memory)

    open_rows = []
    for picture in PICTURES:
        for kind in KINDS:
            path = os.path.join(files, "%s-%s.bmp" % (picture, kind))
            module = program_ms([driver, "open", path, str(runs)], runs)
            dropping = program_ms([driver, "open-dropping", path, str(runs)], runs)
            read = program_ms([peer_open, "read", path, str(runs)], runs)
            stb = program_ms([peer_open, "stb", path, str(runs)], runs)
            twin = UNCOMPRESSED_TWIN.get(kind)
            pillow = None
            if twin is None or pillow_reads(path, os.path.join(files, "%s-%s.bmp" % (picture, twin))):
                pillow = median_ms(lambda: pillow_open(path), runs)
            tiny = tiny_like(path, scratch)
            magick = magick_ms(lambda p: [p, "null:"], path, tiny, runs)
            open_rows.append(["%s %s" % (picture, kind), cell(module), cell(read), "%.2f" % (module / read),
                              cell(dropping), "%.2f" % (dropping / read),
                              cell(pillow), ratio(pillow, module), cell(stb), ratio(stb, module),
                              difference_cell(magick), ratio(magick, module, True)])
    print_table("Opening (ms; ratio = peer / module, above 1 the module is faster; read ratio = module / read(); "
                "dropping: the module's open with a host that copies no band out, its reading alone)",
                ["file", "module", "read()", "module/read", "dropping", "dropping/read", "Pillow", "ratio",
                 "stb_image", "ratio",
                 "ImageMagick", "ratio"], open_rows)

    save_rows = []
    sizes = []
    for picture in PICTURES:
        for kind in KINDS:
            out = os.path.join(scratch, "module-%s-%s.bmp" % (picture, kind))
            module = float(subprocess.run([driver, "save", picture, kind, out, str(runs)], check=True,
                                          capture_output=True, text=True).stdout.split()[0])
            written = float(subprocess.run([driver, "write", picture, kind, out, str(runs)], check=True,
                                           capture_output=True, text=True).stdout.split()[0])
            estimate = float(subprocess.run([driver, "estimate", picture, kind, str(runs)], check=True,
                                            capture_output=True, text=True).stdout.split()[0])
            floor = program_ms([peer_open, "write", out, str(runs), os.path.join(scratch, "floor.bmp")], runs)
            source = os.path.join(files, "%s-%s.bmp" % (picture, UNCOMPRESSED_TWIN.get(kind, kind)))
            pillow = None
            if kind not in UNCOMPRESSED_TWIN:
                image = pillow_open(source)
                target = os.path.join(scratch, "pillow-%s-%s.bmp" % (picture, kind))
                pillow = median_ms(lambda: image.save(target, "BMP"), runs)
            magick = None
            if kind in ("rgb24", "index8", "bitmap1", "rle8"):
                png = os.path.join(scratch, "%s-%s.png" % (picture, kind))
                pillow_open(source).save(png)
                tiny = os.path.join(scratch, "tiny-%s-%s.png" % (picture, kind))
                pillow_open(source).crop((0, 0, 1, 1)).save(tiny)
                target = os.path.join(scratch, "magick-%s-%s.bmp" % (picture, kind))
                compress = ["-compress", "RLE"] if kind == "rle8" else []
                write = magick_ms(lambda p: [p] + compress + ["BMP3:" + target], png, tiny, runs)
                decode = magick_ms(lambda p: [p, "null:"], png, tiny, runs)
                magick = write - decode
                subprocess.run([MAGICK, png] + compress + ["BMP3:" + target], check=True, env=MAGICK_ENV)
                if kind == "rle8":
                    sizes.append([picture, str(os.path.getsize(out)), str(os.path.getsize(target)),
                                  str(os.path.getsize(source)),
                                  "%.2f" % (os.path.getsize(target) / os.path.getsize(out))])
            save_rows.append(["%s %s" % (picture, kind), cell(module), cell(written), cell(estimate),
                              "%.2f" % (estimate / module), cell(floor), "%.2f" % (module / floor),
                              cell(pillow), ratio(pillow, module),
                              difference_cell(magick), ratio(magick, module, True)])
    print_table("Saving (ms; the module's time is options, estimate and write, as a host saves, and beside it "
                "options and write alone, and options and estimate alone with their share of the save; "
                "write(): the saved file's bytes written whole into a new file in one call, the floor; "
                "ImageMagick's is its PNG-to-BMP command less decoding the PNG; ratios against the whole save)",
                ["image", "module", "module without estimate", "estimate", "estimate/save", "write()",
                 "module/write", "Pillow", "ratio",
                 "ImageMagick", "ratio"],
                save_rows)
    print_table("RLE8 file sizes (bytes)", ["picture", "module", "ImageMagick", "uncompressed", "ImageMagick/module"],
                sizes)
    shutil.rmtree(scratch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
