#include "read/RowReaders.h"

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

// Uncompressed 4-bit rows: one packed file row into the pack buffer, then one byte per pixel,
// the high four bits first. lineBytes / 2 never exceeds the pack buffer: a packed row holds
// the width rounded up to 8 pixels, the stripe row the width rounded up to 4.
void readNibbleRow(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row) {
    readBlock(globals, globals->packPtr, globals->diskRowBytes);
    const uint8_t factor = nibbleFactor(info);
    // Held in locals: a store into the row could otherwise change the globals, so the loop
    // would read them again for every byte.
    const uint8_t* const pack = globals->packPtr;
    const int32_t pairs = globals->lineBytes / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        const uint8_t packed = pack[i];
        row[2 * i] = static_cast<uint8_t>((packed >> 4) * factor);
        row[2 * i + 1] = static_cast<uint8_t>((packed & 0x0F) * factor);
    }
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

uint8_t nibbleFactor(const BmpInfo* info) {
    return info->biClrUsed == 0 ? 17 : 1;
}
