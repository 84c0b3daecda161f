#!/usr/bin/python3
"""File system calls per open and save through the module: strace -c -f on bmpdriver, less
the calls of the same program that only loads the module.

usage: /usr/bin/python3 bench/syscalls.py BUILD_DIR FILES_DIR

The budget the module is held to: one call per 64 KiB of the file, or per band where a band
(the rows of one 64 KiB stripe) takes less of the file, plus 16 for the start and finish
phases. Reads, writes, seeks and the rest all count.

Beside it, the least the file-position rule allows: at every return the file stands exactly
after the bytes the module has used, and nothing read ahead outlives the call, since the host
may move its file between calls. An RLE band's end is known only from its codes, so its bytes
cannot be read exactly: each band takes a read ahead per 64 KiB of its codes and a seek back
over what the last read took past the band's end, plus the 16 of the budget. Apart from these
stand the native build's end checks: its read goes on until the count or the end of the file,
as the Windows call returns, so a read ahead that meets the end asks once more and gets
nothing, a call the Windows build does not make.
"""
import os
import re
import subprocess
import sys
import tempfile

PICTURES = ["natural", "flat"]
KINDS = ["rgb24", "index8", "index4", "bitmap1", "rle8", "rle4"]
COUNTED = ["read", "write", "lseek", "openat", "close", "fstat", "newfstatat"]
STRIPE_BYTES = 65536
CALL_BYTES = 65536
CONSTANT_CALLS = 16
ROWS, COLS = 3000, 4000
BITS = {"rgb24": 24, "index8": 8, "index4": 4, "bitmap1": 1, "rle8": 8, "rle4": 4}


def buffer_bytes():
    """The module's file buffer, from its header; None before there was one."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "base", "ModuleGlobals.h")
    try:
        with open(header) as text:
            found = re.search(r"fileBufferBytes\s*=\s*(\d+)", text.read())
            return int(found.group(1)) if found else None
    except OSError:
        return None


def counts(command):
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        subprocess.run(["strace", "-c", "-f", "-o", log.name] + command, check=True,
                       stdout=subprocess.DEVNULL)
        table = {}
        for line in open(log.name):
            fields = line.split()
            if len(fields) >= 5 and fields[-1] in COUNTED and fields[3].isdigit():
                table[fields[-1]] = int(fields[3])
        return table


def band_rows(kind):
    """Rows of a band: those that fit one 64 KiB stripe, whose 4-bit rows hold a byte a pixel."""
    line = (COLS + 3) // 4 * 4 if BITS[kind] == 4 else (BITS[kind] * COLS + 31) // 32 * 4
    return max(1, STRIPE_BYTES // line)


def bands(kind):
    return (ROWS + band_rows(kind) - 1) // band_rows(kind)


def rle_band_bytes(path, kind):
    """The bytes of each band's codes in an RLE file: a band ends with the code that takes the
    stream past its last row."""
    with open(path, "rb") as source:
        data = source.read()
    at = int.from_bytes(data[10:14], "little")
    rows_per_band = band_rows(kind)
    row, start, sizes = 0, at, []
    while at + 1 < len(data) and len(sizes) < bands(kind):
        count, value = data[at], data[at + 1]
        at += 2
        if count == 0 and value == 0:
            row += 1
        elif count == 0 and value == 1:
            break
        elif count == 0 and value == 2:
            row += data[at + 1]
            at += 2
        elif count == 0:
            taken = value if kind == "rle8" else (value + 1) // 2
            at += taken + (taken & 1)
        while row >= (len(sizes) + 1) * rows_per_band and len(sizes) < bands(kind) - 1:
            sizes.append(at - start)
            start = at
    sizes.append(at - start)
    return sizes


def least_rle_open_calls(path, kind):
    sizes = rle_band_bytes(path, kind)
    reads = sum(max(1, -(-size // CALL_BYTES)) for size in sizes)
    return reads + len(sizes) + CONSTANT_CALLS


def end_checks(command, path):
    """Reads of the file at `path` that got nothing: the native read's look at the file's end."""
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        subprocess.run(["strace", "-f", "-e", "trace=openat,read", "-o", log.name] + command, check=True,
                       stdout=subprocess.DEVNULL)
        handle, empty = None, 0
        for line in open(log.name):
            opened = re.search(r'openat\(.*"%s".*\) = (\d+)' % re.escape(path), line)
            if opened:
                handle = opened.group(1)
            elif handle is not None and re.search(r'read\(%s, "", \d+\) += 0$' % handle, line.strip()):
                empty += 1
        return empty


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    driver = os.path.join(sys.argv[1], "bin", "bmpdriver")
    files = sys.argv[2]
    base = counts([driver, "idle"])
    size = buffer_bytes()
    print("\nFile system calls per operation (strace -c -f, less loading the module); file buffer: %s"
          % ("%d bytes" % size if size else "none"))
    print("| operation | file bytes | read | write | lseek | other | total | bands | budget | rule's least | end checks | |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as scratch:
        for operation in ["open", "save"]:
            for picture in PICTURES:
                for kind in KINDS:
                    path = os.path.join(files, "%s-%s.bmp" % (picture, kind))
                    if operation == "open":
                        seen = counts([driver, "open", path])
                        measured = path
                    else:
                        measured = os.path.join(scratch, "out.bmp")
                        seen = counts([driver, "save", picture, kind, measured])
                    calls = {name: seen.get(name, 0) - base.get(name, 0) for name in COUNTED}
                    other = sum(calls[name] for name in COUNTED if name not in ("read", "write", "lseek"))
                    total = sum(calls.values())
                    length = os.path.getsize(measured)
                    budget = max(-(-length // CALL_BYTES), bands(kind)) + CONSTANT_CALLS
                    least, checks = budget, 0
                    if operation == "open" and kind.startswith("rle"):
                        least = least_rle_open_calls(path, kind)
                        checks = end_checks([driver, "open", path], path)
                    verdict = ("met" if total <= budget else
                               "at the rule's least" if total - checks <= least else "over")
                    print("| %s %s %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d | %s |" % (
                        operation, picture, kind, length, calls["read"], calls["write"], calls["lseek"], other,
                        total, bands(kind), budget, least, checks, verdict))
    return 0


if __name__ == "__main__":
    sys.exit(main())
