#include "write/RowWriters.h"

#include <cstring>

#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"
#include "write/RleEncoders.h"
#include "write/SaveLayout.h"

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

// A 4-bit pixel as packed: values a nibble cannot hold become the first black entry, and
// columns past the image are fill, written as 0 without being read.
uint8_t packedNibble(const ModuleGlobals* globals, const uint8_t* row, int32_t column, int32_t width) {
    if (column >= width) {
        return 0;
    }
    const uint8_t value = row[column];
    // blackIndex is below 16 whenever the layout counted entries; the mask keeps a value left
    // from an earlier image inside its nibble.
    return static_cast<uint8_t>((value < 16 ? value : globals->blackIndex) & 0x0F);
}

void writePackedRow(ModuleGlobals* globals, const uint8_t* row, const BmpInfo* info) {
    uint8_t* packed = globals->packPtr;
    for (int32_t k = 0; k < globals->diskRowBytes; ++k) {
        const uint8_t high = packedNibble(globals, row, 2 * k, info->biWidth);
        const uint8_t low = packedNibble(globals, row, 2 * k + 1, info->biWidth);
        packed[k] = static_cast<uint8_t>(high << 4 | low);
    }
    writeBlock(globals, packed, globals->diskRowBytes);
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
