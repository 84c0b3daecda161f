#!/usr/bin/python3
"""The RLE corpus: RLE8 and RLE4 files as other encoders write them, beside the module's own and
the uncompressed file of the same picture, opened through the module in one run.

usage: /usr/bin/python3 bench/rle-corpus.py BUILD_DIR FILES_DIR [RUNS]

BUILD_DIR holds bin/bmpdriver, bin/bmphost, bin/peer_open, bin/rle_decode, bin/rle4_runs and
bin/gd_rle8; FILES_DIR the files of `bmpdriver make` (the screenshot-like picture is its flat
one). The corpus goes to FILES_DIR/rle-corpus. Pictures, each 4000 x 3000:
  photograph  a real photograph (VORI7_BENCH_PHOTO, by default a JPEG of the Rust toolchain's
              documentation, 720 x 477) scaled up and dithered (Floyd-Steinberg) to 256 and to
              16 colours; left out where there is none;
  screenshot  the benchmark's flat picture: windows, bars and text in 16 colours;
  gradient    a smooth diagonal gradient in 256 and in 16 colours, not dithered.
Encoders: ImageMagick and GraphicsMagick (RLE8, runs only), libgd (RLE8, runs and short absolute
runs), bench/Rle4Runs.c (RLE4, runs only), the module (RLE8 and RLE4, through bmphost). Every
file's compression is checked, and its pixels, read through the module, against the
uncompressed file's.

The first table: each RLE open (bmpdriver, median of RUNS in the process, the middle of ROUNDS
processes) beside the open of the uncompressed file of the same picture and depth and read() of
the RLE file (each taken as often, in turn with it), and ImageMagick's read
(its command less the same on a 1 x 1 file); the targets: an RLE open within 3 times the
uncompressed open, or within 2.5 times read() where that is more, and at least 15 times as fast
as ImageMagick. The second: the decoder alone on each stream (bin/rle_decode), with each
painter named, against the code-by-code reading.
"""
import os
import statistics
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

MAGICK = "/usr/bin/convert-im6.q16"
GM = "/usr/bin/gm"
DEFAULT_PHOTO = ("/root/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/share/doc/rust/html/"
                 "embedded-book/assets/f3.jpg")
SIZE = "4000x3000"
RATIO_TARGET = 3.0
READ_TARGET = 2.5
MAGICK_TARGET = 15.0
# Processes for each of the RLE open, the uncompressed open and read(), taken in turn: within one
# process the figures hold steady, but the uncompressed open and read() are memory copies, and
# from one process to the next on a shared machine they moved by up to 1.9 times (1.45 to 2.76
# ms for one file within minutes), which one process each let into the bound.
ROUNDS = 3
PAINTERS = ["none", "chosen", "short", "medium", "mixed", "groups", "any", "wide", "words"]


def run(command, **options):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=peers.MAGICK_ENV,
                   **options)


def compression(path):
    with open(path, "rb") as f:
        header = f.read(54)
    return struct.unpack_from("<HI", header, 28)


def make_sources(folder, files):
    """Palette PNGs of every picture and depth."""
    photo = os.environ.get("VORI7_BENCH_PHOTO", DEFAULT_PHOTO)
    if not os.path.exists(photo):
        print("rle-corpus: no photograph at %s (VORI7_BENCH_PHOTO names one); the corpus goes without" % photo)
    sources = {}
    for colours, depth in ((256, 8), (16, 4)):
        target = os.path.join(folder, "photograph-%d.png" % depth)
        if os.path.exists(photo) and not os.path.exists(target):
            run([MAGICK, photo, "-resize", SIZE + "!", "-dither", "FloydSteinberg", "-colors", str(colours),
                 "PNG8:" + target])
        if os.path.exists(target):
            sources[("photograph", depth)] = target
        target = os.path.join(folder, "gradient-%d.png" % depth)
        if not os.path.exists(target):
            run([MAGICK, "-size", SIZE, "-define", "gradient:angle=30", "gradient:#183058-#f4d890",
                 "+dither", "-colors", str(colours), "PNG8:" + target])
        sources[("gradient", depth)] = target
        target = os.path.join(folder, "screenshot-%d.png" % depth)
        if not os.path.exists(target):
            flat = os.path.join(files, "flat-index%d.bmp" % depth)
            run([MAGICK, flat, "PNG8:" + target])
        sources[("screenshot", depth)] = target
    return sources


def make_corpus(build, folder, sources):
    """(picture, depth, encoder, RLE file, uncompressed file) for every file of the corpus."""
    bmphost = os.path.join(build, "bin", "bmphost")
    corpus = []
    for (picture, depth), source in sorted(sources.items()):
        plain = os.path.join(folder, "%s-%d-uncompressed.bmp" % (picture, depth))
        # A palette of 16 entries or fewer, where the PNG's may list more than it uses.
        colours = ["--depth", str(depth), "--colors", str(1 << depth), "--quiet"]
        run([bmphost, "convert", source, plain] + colours)
        encoders = {"module": [bmphost, "convert", source, "{out}", "--rle"] + colours}
        if depth == 8:
            encoders["ImageMagick"] = [MAGICK, source, "-compress", "RLE", "BMP3:{out}"]
            encoders["GraphicsMagick"] = [GM, "convert", source, "-compress", "RLE", "BMP3:{out}"]
            encoders["libgd"] = [os.path.join(build, "bin", "gd_rle8"), source, "{out}"]
        else:
            encoders["runs-only"] = [os.path.join(build, "bin", "rle4_runs"), plain, "{out}"]
        for encoder, command in sorted(encoders.items()):
            out = os.path.join(folder, "%s-%d-%s.bmp" % (picture, depth, encoder))
            run([part.replace("{out}", out) for part in command])
            bits, kind = compression(out)
            if (bits, kind) != (depth, 1 if depth == 8 else 2):
                print("%s: %s wrote %d bits, compression %d; left out" % (picture, encoder, bits, kind))
                continue
            corpus.append((picture, depth, encoder, out, plain))
    return corpus


def same_pixels(build, a, b, folder):
    """Whether the module reads the two files to the same colours."""
    bmphost = os.path.join(build, "bin", "bmphost")
    images = []
    for i, path in enumerate((a, b)):
        target = os.path.join(folder, "check-%d.ppm" % i)
        run([bmphost, "convert", path, target, "--quiet"])
        with open(target, "rb") as f:
            images.append(f.read())
        os.remove(target)
    return images[0] == images[1]


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, files = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 9
    folder = os.path.join(files, "rle-corpus")
    os.makedirs(folder, exist_ok=True)
    corpus = make_corpus(build, folder, make_sources(folder, files))
    driver = os.path.join(build, "bin", "bmpdriver")
    peer_open = os.path.join(build, "bin", "peer_open")

    rows = []
    met = 0
    for picture, depth, encoder, path, plain in corpus:
        if not same_pixels(build, path, plain, folder):
            rows.append(["%s %d-bit" % (picture, depth), encoder, "pixels differ from the uncompressed file"]
                        + [""] * 9)
            continue
        pixels = 4000 * 3000
        per_pixel = (os.path.getsize(path) - struct.unpack_from("<I", open(path, "rb").read(14), 10)[0]) / pixels
        # The three figures of a bound taken in turn, ROUNDS times, each the middle of its rounds.
        rounds = [[peers.program_ms(command, runs) for command in
                   ([driver, "open", path, str(runs)], [driver, "open", plain, str(runs)],
                    [peer_open, "read", path, str(runs)])] for _ in range(ROUNDS)]
        module, uncompressed, read = (statistics.median(figures) for figures in zip(*rounds))
        tiny = peers.tiny_like(path, folder)
        try:
            magick = peers.magick_ms(lambda p: [p, "null:"], path, tiny, runs)
        except subprocess.CalledProcessError:
            magick = None  # it refuses some valid RLE files (docs/compatibility.md): no figure to compare
        bound = max(RATIO_TARGET * uncompressed, READ_TARGET * read)
        ok = module <= bound and (magick is None or magick >= MAGICK_TARGET * module)
        met += ok
        rows.append(["%s %d-bit" % (picture, depth), encoder, "%.2f" % per_pixel, peers.cell(module),
                     peers.cell(uncompressed), "%.2f" % (module / uncompressed), peers.cell(read),
                     "%.2f" % (module / read), peers.difference_cell(magick), peers.ratio(magick, module, True),
                     "%.1f" % bound, "met" if ok else "not met"])
    peers.print_table("RLE corpus, opening (ms, medians of %d in the process, the middle of %d processes taken in "
                      "turn with those of the other two figures; ratios: RLE open / uncompressed open, "
                      "RLE open / read() of the RLE file, ImageMagick / RLE open; bound: the larger of %.1f x the "
                      "uncompressed open and %.1f x read(); target: the RLE open within the bound and ImageMagick "
                      "at least %.0f x slower)" % (runs, ROUNDS, RATIO_TARGET, READ_TARGET, MAGICK_TARGET),
                      ["picture", "encoder", "bytes a pixel", "RLE open", "uncompressed open", "ratio", "read()",
                       "RLE/read", "ImageMagick", "ratio", "bound", "target"], rows)
    print("\nTargets met on %d of %d files" % (met, len(corpus)))

    decode = os.path.join(build, "bin", "rle_decode")
    rows = []
    for picture, depth, encoder, path, plain in corpus:
        out = subprocess.run([decode, path, str(runs)], check=True, capture_output=True, text=True).stdout
        figures = {}
        for line in out.splitlines():
            parts = line.split()
            figures[parts[0]] = (float(parts[1]), len(parts) > 2)
        none = figures["none"][0]
        cells = []
        for painter in PAINTERS:
            ms, differs = figures[painter]
            cells.append(("%.2f" % ms) + ("" if painter == "none" else " (%.2f)" % (ms / none))
                         + (" differs" if differs else ""))
        rows.append(["%s %d-bit" % (picture, depth), encoder] + cells)
    peers.print_table("RLE corpus, the decoder alone (ms, medians of %d; in brackets, the painter's time over the "
                      "code-by-code reading's, none; chosen: the decoder's own choice; a painter that is not for "
                      "the depth or the processor leaves the codes to the code-by-code reading)" % runs,
                      ["picture", "encoder"] + PAINTERS, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
