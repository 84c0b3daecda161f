/*
 * Prints the program's help, version and error messages, and decides which stream each goes to.
 * Help and version text go to standard output, while errors go to standard error, so they stay
 * apart from a picture or JSON written to standard output. Nothing here parses arguments or ends
 * the process: callers choose the text and pass on the exit status.
 */
#include "Usage.h"

#include <cstdio>

#include "ExitStatus.h"

// The text is printf's format string, here and in the two helps below, so a literal percent sign
// added to it must be doubled. The signal numbers in the last lines follow from 128 + N: SIGINT is
// 2 and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129.
void printMainHelp() {
    std::printf(
        "usage: bmphost info [--json] [--module PATH] FILE...\n"
        "       bmphost convert IN OUT [options]\n"
        "       bmphost convert IN... DIR --to KIND [-j N] [options]\n"
        "       bmphost COMMAND --help\n"
        "       bmphost [COMMAND] --version\n"
        "\n"
        "Opens and saves images through the VORI7 BMP module, loaded the way a host loads it.\n"
        "\n"
        "  info      what the module tells a host when it opens each file, or why it refuses it\n"
        "  convert   converts between BMP (always through the module), PNG and PNM\n"
        "\n"
        "Exit status: 0 success, 1 a file refused, damaged or not written, 2 bad usage,\n"
        "128 + N stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n");
}

// The options are described here but handled by runInfo, which gets the arguments from main, so a
// change to an option has to be made in both places. The usage line is also repeated in
// printMainHelp and must stay the same there.
void printInfoHelp() {
    std::printf(
        "usage: bmphost info [--json] [--module PATH] FILE...\n"
        "\n"
        "Opens each file through the module and prints what it tells a host: platform, header\n"
        "size, width, height and row order, depth, compression, palette entries, resolution\n"
        "and the offset of the pixel data. A file the module refuses is named on standard error\n"
        "with the module's code and the reason; the exit status is then 1.\n"
        "\n"
        "  --json          one JSON array, an object per file: the same fields, numbers as\n"
        "                  numbers, and for a refused file the code's name and the reason\n"
        "  --module PATH   the module to load (default: VORI7 beside bmphost)\n");
}

// Two forms share this text: one IN to one OUT, and many IN to a folder, where --to names the kind
// because DIR has no extension to tell it by. The default colour counts are the most a palette of
// that depth can index: 1 bit gives 2, 4 bits give 16, 8 bits give 256. Defaults and ranges are
// written out by hand, so they don't follow a change in the code that applies them.
void printConvertHelp() {
    std::printf(
        "usage: bmphost convert IN OUT [--os2|--windows] [--depth 1|4|8|24] [--rle]\n"
        "                              [--mode bitmap|gray|indexed|rgb] [--dialog] [--module PATH]\n"
        "                              [--colors N] [--dither] [--quiet]\n"
        "                              [--background COLOUR] [--png-level 0-9] [--]\n"
        "       bmphost convert IN... DIR --to bmp|png|pnm|ppm|pgm|pbm [-j N] [options]\n"
        "\n"
        "IN's kind is told by its first bytes: BMP (through the module), PNG or PNM; OUT's by\n"
        "its extension: .bmp (also .rle, .dib), .png, or .pbm, .pgm, .ppm, .pnm. A prefix\n"
        "forces the kind: bmp:, png:, pnm:, ppm:, pgm: or pbm: (png:picture.dat). IN - reads\n"
        "standard input; OUT KIND:- writes standard output (bmp:-) and prints no report.\n"
        "OUT may be null:, which decodes IN and discards it.\n"
        "A save goes to a temporary file beside OUT, which replaces OUT only when it succeeded;\n"
        "a symbolic link OUT keeps pointing at its file, which keeps its mode. After -- every\n"
        "argument is a file.\n"
        "With an existing folder DIR last and --to KIND, each IN becomes DIR/NAME.EXT, each\n"
        "converted by a bmphost process of its own; a file that fails stops no other.\n"
        "\n"
        "  -j N            conversions at a time into DIR (default: the machine's cores)\n"
        "  --quiet, -q     print nothing but errors\n"
        "  --mode MODE     the image's mode before it is saved (default: as IN opens); an RGB\n"
        "                  image of at most 256 colours becomes indexed with --mode indexed\n"
        "  --colors N      an indexed image of at most N colours, 2 to 256, chosen by\n"
        "                  libimagequant for any picture (default 256; 16 with --depth 4,\n"
        "                  2 with --depth 1); a picture of no more colours keeps them exactly\n"
        "  --dither        the same, with the colours dithered (Floyd-Steinberg)\n"
        "PNG only:\n"
        "  --background C  what transparent pixels of a PNG IN are composited over: #RRGGBB,\n"
        "                  white or black (default white)\n"
        "  --png-level N   zlib's level for a PNG OUT, 0 to 9 (default 1, the fastest)\n"
        "BMP output only; the choices go to the module, whose rules decide the file (the depth\n"
        "follows the mode and the palette entries in use, RLE only at 4 and 8 bits on Windows):\n"
        "  --windows       a Windows file, 40-byte header (the default)\n"
        "  --os2           an OS/2 file, 12-byte header\n"
        "  --depth BITS    1, 4, 8 or 24 (default 24: as deep as the image needs)\n"
        "  --rle           RLE4 or RLE8 compression\n"
        "  --dialog        the module's own options dialog picks instead (Windows build)\n"
        "  --module PATH   the module to load (default: VORI7 beside bmphost)\n");
}

// BMPHOST_VERSION has to be a C string, since %s prints it.
void printVersion() {
    std::printf("bmphost %s\n", BMPHOST_VERSION);
}

// Returning the status lets a caller report and leave in one statement, as main does. An empty
// command points to the main help, "Try 'bmphost --help'"; "convert" gives "Try 'bmphost convert
// --help'". The space is added to the command, not to the format, so the empty case has no double
// space.
int usageError(const std::string& command, const std::string& problem) {
    // The string built for `command + " "` lives until the whole fprintf statement ends, so its
    // c_str() is still valid while it is printed.
    std::fprintf(stderr, "bmphost: %s\nTry 'bmphost %s--help'.\n", problem.c_str(),
                 command.empty() ? "" : (command + " ").c_str());
    return exitUsage;
}

// Returns no status, so a caller can report one file, go on to the next and settle the exit status
// itself.
void fileError(const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "bmphost: %s: %s\n", file.c_str(), problem.c_str());
}
