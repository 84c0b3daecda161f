#include "write/RowWriters.h"

#include <cstring>

#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"
#include "write/PackNibbles.h"
#include "write/RleEncoders.h"
#include "write/SaveSetup.h"

namespace {

// A raw row goes out in one write straight from the stripe. The bytes past the last pixel
// (and the unused low bits of a 1-bit row's last byte) are cleared in place first, so that
// the file never carries what the buffer happened to hold: the stripe is the module's own
// buffer, and the host fills it afresh for every band.
void writeRawRow(ModuleGlobals* globals, uint8_t* row, const BmpInfo* info) {
    const int32_t pixelBits = info->biWidth * info->biBitCount;
    const int32_t pixelBytes = (pixelBits + 7) / 8;
    const int32_t spareBits = pixelBytes * 8 - pixelBits;
    if (spareBits != 0) {
        row[pixelBytes - 1] = static_cast<uint8_t>(row[pixelBytes - 1] & (0xFF << spareBits));
    }
    std::memset(row + pixelBytes, 0, static_cast<size_t>(globals->lineBytes - pixelBytes));
    writeBlock(globals, row, globals->lineBytes);
}

// A 4-bit pixel as packed: values a nibble cannot hold become `black`, the first black entry.
uint8_t packedNibble(uint8_t value, uint8_t black) {
    return value < 16 ? value : black;
}

// Pairs of pixels into the pack buffer, the left one in the high four bits, then one write.
// Columns past the image are fill, written as 0 without being read.
void writePackedRow(ModuleGlobals* globals, const uint8_t* row, const BmpInfo* info) {
    // Held in locals: a store into the pack buffer could otherwise change the globals, so the
    // loop would read them again for every byte. blackIndex is below 16 whenever the layout
    // counted entries; the mask keeps a value left from an earlier image inside its nibble.
    uint8_t* const packed = globals->packPtr;
    const int32_t rowBytes = globals->diskRowBytes;
    const uint8_t black = static_cast<uint8_t>(globals->blackIndex & 0x0F);
    const int32_t width = info->biWidth;
    const int32_t pairs = width / 2;
    // Values above 15 take the black substitute, pair by pair from the first step that holds one.
    int32_t k = packNibbles(packed, row, pairs);
    for (; k < pairs; ++k) {
        packed[k] = static_cast<uint8_t>(packedNibble(row[2 * k], black) << 4 | packedNibble(row[2 * k + 1], black));
    }
    int32_t filled = pairs;
    if (width % 2 == 1) {
        packed[filled++] = static_cast<uint8_t>(packedNibble(row[width - 1], black) << 4);
    }
    std::memset(packed + filled, 0, static_cast<size_t>(rowBytes - filled));
    writeBlock(globals, packed, rowBytes);
}

}  // namespace

void writeImageRow(ModuleGlobals* globals, uint8_t* row) {
    const BmpInfo* info = savedInfo(globals);
    const uint32_t width = static_cast<uint32_t>(info->biWidth);
    switch (info->biCompression) {
        case compressRle8:
            encodeRle8Row(globals, row, width, true);
            break;
        case compressRle4:
            encodeRle4Row(globals, row, width, true);
            break;
        default:
            if (info->biBitCount == 4) {
                writePackedRow(globals, row, info);
            } else {
                writeRawRow(globals, row, info);
            }
            break;
    }
}
