#include "read/RleDecoder.h"

#include <cstring>

#include "entry/ResultCodes.h"
#include "format/RleCodes.h"
#include "io/FilePrimitives.h"
#include "read/RowReaders.h"

namespace {

// What the decoder does next on the row it paints.
enum RleState {
    rleTakeCode,  // read the next two-byte code
    rleRowDone,   // end of line, or a delta to a later row: the codes that follow are another row's
    rleStopped,   // end of bitmap, or a failed read: the stream is over
};

// The row being painted; the column cursor is `rleX`.
struct RleRow {
    uint8_t* pixels;
    int16_t bound;   // columns at or past it are dropped: lineBytes, held to the cursor's 16 bits
    bool nibbles;    // RLE4: four bits a pixel, two pixels a byte
    uint8_t factor;  // RLE4: a pixel v is stored as v × factor
};

// Every image column lies below the bound: widths are at most 32767.
int16_t columnBound(int32_t lineBytes) {
    return static_cast<int16_t>(lineBytes < INT16_MAX ? lineBytes : INT16_MAX);
}

RleState stopStream(ModuleGlobals* globals) {
    globals->rleLine = rleStreamEnded;
    return rleStopped;
}

// One byte of the stream; false when the read failed. Codes are taken only while `result` is
// 0, since the first failure stops the stream, so `result` tells this read's outcome.
bool takeByte(ModuleGlobals* globals, uint8_t* byte) {
    *byte = readByte(globals);
    return globals->result == errNone;
}

// Stores a pixel at the cursor and moves the cursor on. The cursor stops at the bound, and a
// pixel there would lie past the stripe row: it is dropped, and the codes go on being read.
void putPixel(ModuleGlobals* globals, const RleRow& row, uint8_t value) {
    if (globals->rleX < row.bound) {
        row.pixels[globals->rleX] = value;
        ++globals->rleX;
    }
}

void putNibble(ModuleGlobals* globals, const RleRow& row, uint8_t nibble) {
    putPixel(globals, row, static_cast<uint8_t>(nibble * row.factor));
}

// Encoded run: `count` copies of the value, or for RLE4 its high and low halves alternately.
RleState putRun(ModuleGlobals* globals, const RleRow& row, uint8_t count, uint8_t value) {
    for (int32_t i = 0; i < count; ++i) {
        if (row.nibbles) {
            putNibble(globals, row, static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F));
        } else {
            putPixel(globals, row, value);
        }
    }
    return rleTakeCode;
}

// Absolute run of `count` pixels given one by one (RLE4: two a byte, the high half first),
// then one pad byte when the data bytes are odd in number, so that every code is even.
RleState takeAbsoluteRun(ModuleGlobals* globals, const RleRow& row, uint8_t count) {
    const int32_t dataBytes = row.nibbles ? (count + 1) / 2 : count;
    uint8_t data = 0;
    for (int32_t i = 0; i < dataBytes; ++i) {
        if (!takeByte(globals, &data)) {
            return stopStream(globals);
        }
        if (!row.nibbles) {
            putPixel(globals, row, data);
            continue;
        }
        putNibble(globals, row, static_cast<uint8_t>(data >> 4));
        if (2 * i + 1 < count) {
            putNibble(globals, row, static_cast<uint8_t>(data & 0x0F));
        }
    }
    if (dataBytes % 2 == 1 && !takeByte(globals, &data)) {
        return stopStream(globals);
    }
    return rleTakeCode;
}

// Delta: dx columns along, dy rows up. A move to a later row ends this row; the codes resume
// there at the column reached, and the rows passed over stay 0.
RleState takeDelta(ModuleGlobals* globals, const RleRow& row) {
    uint8_t dx = 0;
    uint8_t dy = 0;
    if (!takeByte(globals, &dx) || !takeByte(globals, &dy)) {
        return stopStream(globals);
    }
    const int32_t column = globals->rleX + dx;
    globals->rleX = static_cast<int16_t>(column < row.bound ? column : row.bound);
    if (dy == 0) {
        return rleTakeCode;
    }
    globals->rleCarryX = globals->rleX;
    // rleLine already names the row after this one. Held below the 16-bit limit, which no
    // row reaches: a move that far ends the stream.
    const int32_t line = globals->rleLine + dy - 1;
    globals->rleLine = static_cast<int16_t>(line < rleStreamEnded ? line : rleStreamEnded);
    return rleRowDone;
}

RleState takeCode(ModuleGlobals* globals, const RleRow& row) {
    uint8_t count = 0;
    uint8_t value = 0;
    if (!takeByte(globals, &count) || !takeByte(globals, &value)) {
        return stopStream(globals);
    }
    if (count != rleEscape) {
        return putRun(globals, row, count, value);
    }
    switch (value) {
        case rleEndOfLine:
            return rleRowDone;
        case rleEndOfBitmap:
            return stopStream(globals);
        case rleDelta:
            return takeDelta(globals, row);
        default:
            return takeAbsoluteRun(globals, row, value);
    }
}

// Every pixel that no code paints is 0; a row that the codes do not name takes none.
void decodeRleRow(ModuleGlobals* globals, const RleRow& row) {
    std::memset(row.pixels, 0, static_cast<size_t>(globals->lineBytes));
    if (globals->fileRow != globals->rleLine) {
        return;
    }
    globals->rleX = globals->rleCarryX;
    globals->rleCarryX = 0;
    ++globals->rleLine;
    RleState state = rleTakeCode;
    while (state == rleTakeCode) {
        state = takeCode(globals, row);
    }
}

}  // namespace

void decodeRle8Row(ModuleGlobals* globals, const BmpInfo*, uint8_t* row) {
    const RleRow target = {row, columnBound(globals->lineBytes), false, 1};
    decodeRleRow(globals, target);
}

void decodeRle4Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row) {
    const RleRow target = {row, columnBound(globals->lineBytes), true, nibbleFactor(info)};
    decodeRleRow(globals, target);
}
