#include "read/RowReaders.h"

#include <cstring>

#include "io/FilePrimitives.h"
#include "read/RleDecoder.h"

namespace {

// 8-bit and 24-bit rows: the file's bytes are the stripe row.
void readRawRow(ModuleGlobals* globals, const BmpInfo*, uint8_t* row) {
    readBlock(globals, row, globals->lineBytes);
}

// 1-bit rows: the file's bytes, complemented when the palette's two entries were swapped.
void readBitmapRow(ModuleGlobals* globals, const BmpInfo*, uint8_t* row) {
    readBlock(globals, row, globals->lineBytes);
    if (globals->invertBits == 1) {
        for (int32_t i = 0; i < globals->lineBytes; ++i) {
            row[i] = static_cast<uint8_t>(~row[i]);
        }
    }
}

// Uncompressed 4-bit rows: one packed file row, then one byte per pixel, the high four bits
// first. A row that the read-ahead holds is unpacked from there, any other is read into the
// pack buffer. lineBytes / 2 never exceeds a packed row: that holds the width rounded up to 8
// pixels, the stripe row the width rounded up to 4.
void readNibbleRow(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row) {
    const uint8_t* packed = takeHeldBytes(globals, static_cast<uint32_t>(globals->diskRowBytes));
    if (packed == nullptr) {
        readBlock(globals, globals->packPtr, globals->diskRowBytes);
        packed = globals->packPtr;
    }
    unpackNibbles(row, packed, globals->lineBytes, nibbleFactor(info));
}

struct RowReaderEntry {
    uint16_t depth;
    uint32_t compression;
    RowReader read;
};

// Every other pair is refused when the file is opened: decoding it as one of these would
// give garbage.
const RowReaderEntry rowReaders[] = {
    {1, compressNone, readBitmapRow}, {4, compressNone, readNibbleRow}, {4, compressRle4, decodeRle4Row},
    {8, compressNone, readRawRow},    {8, compressRle8, decodeRle8Row}, {24, compressNone, readRawRow},
};

}  // namespace

RowReader rowReaderFor(uint16_t depth, uint32_t compression) {
    for (const RowReaderEntry& entry : rowReaders) {
        if (entry.depth == depth && entry.compression == compression) {
            return entry.read;
        }
    }
    return nullptr;
}

void unpackNibbles(uint8_t* row, const uint8_t* packed, int32_t count, uint8_t factor) {
    const int32_t pairs = count / 2;
    int32_t i = 0;
#if !defined(__SSE2__)
    // Without vector registers the byte loop below stays a byte loop: two packed bytes at a
    // time instead, spread into the four bytes of a word (no pixel exceeds 255 after the
    // factor, so the multiply carries nothing from byte to byte), stored little-endian.
    for (; i + 2 <= pairs; i += 2) {
        const uint32_t spread = packed[i] | static_cast<uint32_t>(packed[i + 1]) << 16;
        const uint32_t pixels = (((spread >> 4) & 0x000F000Fu) | ((spread & 0x000F000Fu) << 8)) * factor;
        const uint8_t bytes[4] = {static_cast<uint8_t>(pixels), static_cast<uint8_t>(pixels >> 8),
                                  static_cast<uint8_t>(pixels >> 16), static_cast<uint8_t>(pixels >> 24)};
        std::memcpy(row + 2 * i, bytes, sizeof bytes);
    }
#endif
    for (; i < pairs; ++i) {
        const uint8_t both = packed[i];
        row[2 * i] = static_cast<uint8_t>((both >> 4) * factor);
        row[2 * i + 1] = static_cast<uint8_t>((both & 0x0F) * factor);
    }
    if (count % 2 == 1) {
        row[count - 1] = static_cast<uint8_t>((packed[pairs] >> 4) * factor);
    }
}

uint8_t nibbleFactor(const BmpInfo* info) {
    return info->biClrUsed == 0 ? 17 : 1;
}
