// A decoder of the test's own for the files the module writes, independent of the module's
// reader: it turns a file into RGB pixels and reports every place where the file departs from
// what a written file must be (its length, the end fill, zero row fill and pads, the code
// stream's conventions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TempFile.h"
#include "TestHost.h"

struct DecodedBmp {
    std::vector<std::string> problems;  // empty for a well-formed file
    int32_t width = 0;
    int32_t height = 0;
    uint16_t depth = 0;
    uint32_t compression = 0;
    bool isOS2 = false;
    uint32_t bitsOffset = 0;
    uint32_t colorsUsed = 0;          // biClrUsed as written; 0 for OS/2 files
    std::vector<uint8_t> palette;     // red, green, blue per entry
    std::vector<uint8_t> rgb;         // top row first, red, green, blue per pixel
    // Codes that Pillow 9.4 reads wrongly: an RLE4 absolute run whose evening zero pixel lies
    // past the last column (spills into the next row), a delta (its operands are read twice
    // over), an end of line at column 0 (taken as none), an end of bitmap before the last
    // pixel (refused as too little data).
    bool pillowMisreads = false;
    // ImageMagick 6.9 loses the top row of an RLE4 image one pixel wide, whose every run
    // reaches past the last column.
    bool magickMisreads = false;
    size_t endFill = 0;  // bytes after the rows or the end-of-bitmap code
};

DecodedBmp decodeWrittenBmp(const Bytes& file);

// The host's image as RGB pixels, top row first: bitmap bits set are black, grayscale levels
// grey, indexed entries through the host's palette.
std::vector<uint8_t> hostImageRgb(const HostImage& image);

// The problems of a decoded file joined for a failure message.
std::string problemText(const DecodedBmp& decoded);
