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

// The row being painted. Its cursor lives here while the codes are taken and goes back to
// `rleX` once the row is done: a store into the row could change the globals, so a cursor
// kept there would be stored and read again for every pixel.
struct RleRow {
    uint8_t* pixels;
    int32_t bound;   // columns at or past it are dropped: lineBytes, held to the cursor's 16 bits
    bool nibbles;    // RLE4: four bits a pixel, two pixels a byte
    uint8_t factor;  // RLE4: a pixel v is stored as v × factor
    int32_t column;  // the cursor; it stops at the bound
};

// Every image column lies below the bound: widths are at most 32767.
int32_t columnBound(int32_t lineBytes) {
    return lineBytes < INT16_MAX ? lineBytes : INT16_MAX;
}

RleState stopStream(ModuleGlobals* globals) {
    globals->rleLine = rleStreamEnded;
    return rleStopped;
}

// Codes are taken only while `result` is 0, since the first failure stops the stream, so
// `result` tells the outcome of the read just made.
bool readFailed(const ModuleGlobals* globals) {
    return globals->result != errNone;
}

// Two bytes of the stream in order (a code, or a delta's dx and dy); false when a read
// failed, and the second is not read after a first that failed.
bool takeBytePair(ModuleGlobals* globals, uint8_t* first, uint8_t* second) {
    *first = readByte(globals);
    if (readFailed(globals)) {
        return false;
    }
    *second = readByte(globals);
    return !readFailed(globals);
}

// Pixels of a code of `count` that land in the row: those below the bound. The rest are
// dropped, and the cursor stops at the bound.
int32_t pixelsInRow(const RleRow& row, int32_t count) {
    const int32_t room = row.bound - row.column;
    return count < room ? count : room;
}

// Encoded run: `count` copies of the value, or for RLE4 its high and low halves alternately.
RleState putRun(RleRow& row, uint8_t count, uint8_t value) {
    uint8_t* const out = row.pixels + row.column;
    const int32_t pixels = pixelsInRow(row, count);
    if (row.nibbles) {
        const uint8_t high = static_cast<uint8_t>((value >> 4) * row.factor);
        const uint8_t low = static_cast<uint8_t>((value & 0x0F) * row.factor);
        for (int32_t i = 0; i < pixels; ++i) {
            out[i] = i % 2 == 0 ? high : low;
        }
    } else {
        std::memset(out, value, static_cast<size_t>(pixels));
    }
    row.column += pixels;
    return rleTakeCode;
}

// Absolute run of `count` pixels given one by one (RLE4: two a byte, the high half first),
// then one pad byte when the data bytes are odd in number, so that every code is even. The
// data and its pad come in one read. A short read moves only the bytes that arrive, so the
// rest of `data` stays 0, as do the row's pixels from the cursor on, which no code has painted
// yet: painting the whole run leaves the row as a byte by byte reading that stopped at the
// failure would. The cursor then moves past the whole run; nothing reads it once the stream
// is over.
RleState takeAbsoluteRun(ModuleGlobals* globals, RleRow& row, uint8_t count) {
    const int32_t dataBytes = row.nibbles ? (count + 1) / 2 : count;
    const int32_t blockBytes = dataBytes + dataBytes % 2;
    uint8_t data[rleLongestCount + 1] = {};  // 255 data bytes and a pad, the longest absolute run
    readBlock(globals, data, blockBytes);
    uint8_t* const out = row.pixels + row.column;
    const int32_t pixels = pixelsInRow(row, count);
    if (row.nibbles) {
        for (int32_t i = 0; i < pixels; ++i) {
            const uint8_t packed = data[i / 2];
            out[i] = static_cast<uint8_t>((i % 2 == 0 ? packed >> 4 : packed & 0x0F) * row.factor);
        }
    } else {
        std::memcpy(out, data, static_cast<size_t>(pixels));
    }
    row.column += pixels;
    return readFailed(globals) ? stopStream(globals) : rleTakeCode;
}

// Delta: dx columns along, dy rows up. A move to a later row ends this row; the codes resume
// there at the column reached, and the rows passed over stay 0.
RleState takeDelta(ModuleGlobals* globals, RleRow& row) {
    uint8_t dx = 0;
    uint8_t dy = 0;
    if (!takeBytePair(globals, &dx, &dy)) {
        return stopStream(globals);
    }
    row.column += pixelsInRow(row, dx);
    if (dy == 0) {
        return rleTakeCode;
    }
    globals->rleCarryX = static_cast<int16_t>(row.column);
    // rleLine already names the row after this one. Held below the 16-bit limit, which no
    // row reaches: a move that far ends the stream.
    const int32_t line = globals->rleLine + dy - 1;
    globals->rleLine = static_cast<int16_t>(line < rleStreamEnded ? line : rleStreamEnded);
    return rleRowDone;
}

RleState takeCode(ModuleGlobals* globals, RleRow& row) {
    uint8_t count = 0;
    uint8_t value = 0;
    if (!takeBytePair(globals, &count, &value)) {
        return stopStream(globals);
    }
    if (count != rleEscape) {
        return putRun(row, count, value);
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
void decodeRleRow(ModuleGlobals* globals, RleRow& row) {
    std::memset(row.pixels, 0, static_cast<size_t>(globals->lineBytes));
    if (globals->fileRow != globals->rleLine) {
        return;
    }
    row.column = globals->rleCarryX;
    globals->rleCarryX = 0;
    ++globals->rleLine;
    RleState state = rleTakeCode;
    while (state == rleTakeCode) {
        state = takeCode(globals, row);
    }
    globals->rleX = static_cast<int16_t>(row.column);
}

}  // namespace

void decodeRle8Row(ModuleGlobals* globals, const BmpInfo*, uint8_t* row) {
    RleRow target = {row, columnBound(globals->lineBytes), false, 1, 0};
    decodeRleRow(globals, target);
}

void decodeRle4Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row) {
    RleRow target = {row, columnBound(globals->lineBytes), true, nibbleFactor(info), 0};
    decodeRleRow(globals, target);
}
