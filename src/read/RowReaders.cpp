#include "read/RowReaders.h"

#include <cstring>

#include "io/FilePrimitives.h"
#include "read/RleDecoder.h"
#include "read/UnpackNibbles.h"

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
        // A row that the file cuts short would keep what the pack buffer held, which is an
        // earlier row or nothing, by how many rows the read-ahead served: its missing pixels
        // are 0 at every buffer size instead.
        std::memset(globals->packPtr, 0, static_cast<size_t>(globals->diskRowBytes));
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
