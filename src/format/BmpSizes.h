// Sizes that follow from a BMP file's depth and width, shared by reading and writing.
#pragma once

#include <cstdint>

// Bytes of the file header and of the two image headers; the palette follows the image header.
const int32_t fileHeaderBytes = 14;
const int32_t os2HeaderBytes = 12;
const int32_t windowsHeaderBytes = 40;
const int32_t os2PaletteOffset = fileHeaderBytes + os2HeaderBytes;
const int32_t windowsPaletteOffset = fileHeaderBytes + windowsHeaderBytes;
const int32_t os2EntryBytes = 3;      // blue, green, red
const int32_t windowsEntryBytes = 4;  // blue, green, red, 0

// The stripe buffer holds whole rows up to this many bytes, or one row that is longer.
const uint32_t stripeBufferLimit = 0x10000;

// The last file position a host can name: it holds file sizes and positions in signed 32
// bits, as the platform's seek does.
const int64_t largestFileOffset = INT32_MAX;

// Bits of a row brought up to a multiple of 32, in bytes, in signed 32-bit arithmetic.
int32_t diskRowSize(int32_t depth, int32_t width);
// Bytes of one row in the stripe buffer: one byte per pixel brought up to a multiple of 4 for
// 4-bit images, the disk row size otherwise.
int32_t stripeRowSize(int32_t depth, int32_t width);
// Palette entries of a full palette: 2, 16 or 256; none for 24 bits.
int32_t fullPaletteSize(int32_t depth);
// Whole rows that fit the stripe buffer, at least 1; lineBytes must not be 0.
int16_t stripeRowsFor(int32_t height, int32_t lineBytes);
// Where row `row` of a top-down file's pixel data begins, in 64 bits, or -1 when that lies
// past largestFileOffset, where no seek reaches.
int64_t topDownRowOffset(uint32_t bitsOffset, int32_t row, int32_t rowBytes);
