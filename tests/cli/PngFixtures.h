// PNG files of every kind bmphost reads, written through libpng from their samples, and the
// fields of a PNG file that bmphost wrote: its header, pHYs chunk and compression level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CliFiles.h"

struct PngFixture {
    int width = 0;
    int height = 0;
    int colourType = 0;              // PNG's: 0 gray, 2 RGB, 3 palette, 4 gray and alpha, 6 RGBA
    int depth = 8;                   // bits per sample: 1, 2, 4, 8 or 16
    std::vector<uint16_t> samples;   // row by row, pixel by pixel, sample by sample
    std::vector<Rgb> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette file
    int transparentGray = -1;           // tRNS of a gray file
    uint32_t pixelsPerMetre = 0;        // pHYs, the same both ways; 0: none
    bool interlaced = false;
};

Bytes pngFileOf(const PngFixture& fixture);

struct PngHeader {
    int width = 0;
    int height = 0;
    int depth = 0;
    int colourType = -1;
    int paletteEntries = 0;       // PLTE's
    int64_t pixelsPerMetreX = -1;  // pHYs in metres; -1: none
    int compressionLevel = -1;     // the FLEVEL of the first IDAT's zlib header: 0 fastest to 3 best
};

// The chunks of a PNG file; an empty header when it is not one.
PngHeader pngHeaderOf(const Bytes& file);

// The file with the first chunk of that type changed: with `breakCrc` its CRC spoiled,
// otherwise its data byte at `flipAt` inverted and the CRC made right again.
Bytes withChunkChanged(Bytes file, const char* type, bool breakCrc, size_t flipAt = 0);
