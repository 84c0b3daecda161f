#include "read/RleDecoder.h"

#include <cstring>

#include "base/ResultCodes.h"
#include "format/RleCodes.h"
#include "io/FilePrimitives.h"
#include "read/RlePainters.h"
#include "read/UnpackNibbles.h"

namespace {

// Where the decoder stands in the grammar of the stream.
enum RleState {
    rlePainting,        // hand the held codes to the row's painters, each while its margins hold
    rleTakingCode,      // take one two-byte code and tell what it is
    rleTakingRun,       // an encoded run: `count` copies of `value`
    rleTakingAbsolute,  // an absolute run of `value` pixels given one by one, and its pad
    rleTakingDelta,     // a move of dx columns and dy rows, whose two bytes follow
    rleRowDone,         // end of line, or a delta to a later row: the codes that follow are another row's
    rleStreamDone,      // end of bitmap, or a failed read: no code is taken again
};

// The painter that tests name for every row; by default each row's codes choose.
RlePainterKind namedPainter = rlePaintByCodes;

// The row being painted. Its cursor lives here while the codes are taken and goes back to
// `rleX` once the row is done: a store into the row could change the globals, so a cursor
// kept there would be stored and read again for every pixel.
struct RleRow {
    uint8_t* pixels;
    int32_t bound;      // columns at or past it are dropped: lineBytes, held to the cursor's 16 bits
    bool nibbles;       // RLE4: four bits a pixel, two pixels a byte
    uint8_t factor;     // RLE4: a pixel v is stored as v × factor
    int32_t column;     // the cursor; it stops at the bound
    bool chosen;        // the painters below are chosen
    // The painters, tried in turn: one for the row's codes, then two with shorter load margins
    // that take on near the held bytes' end; null where none.
    const RlePainter* painters[3];
};

// Every image column lies below the bound: widths are at most 32767.
int32_t columnBound(int32_t lineBytes) {
    return lineBytes < INT16_MAX ? lineBytes : INT16_MAX;
}

// Codes are taken only while `result` is 0, since the first failure stops the stream, so
// `result` tells the outcome of the read just made.
bool readFailed(const ModuleGlobals* globals) {
    return globals->result != errNone;
}

// Two bytes of the stream in order (a code, or a delta's dx and dy), from the read-ahead when
// it holds them; false when a read failed, and the second is not read after a first that
// failed.
bool takeBytePair(ModuleGlobals* globals, uint8_t* first, uint8_t* second) {
    const uint8_t* held = takeHeldBytes(globals, rleCodeBytes);
    if (held != nullptr) {
        *first = held[0];
        *second = held[1];
        return true;
    }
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

// `count` bytes of the 8-byte pattern from `out`, exactly, in words: the fills of single codes
// are short, and a library fill or a string store takes longer to start than such a fill takes.
void fillExactly(uint8_t* out, int32_t count, uint64_t pattern) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::memcpy(out + i, &pattern, sizeof pattern);
    }
    for (; i < count; ++i) {
        out[i] = static_cast<uint8_t>(pattern >> (8 * (i % 8)));
    }
}

// An RLE8 run's value in every byte, an RLE4 run's two halves alternately, the high one first.
void putRun(RleRow& row, uint8_t count, uint8_t value) {
    const uint64_t high = static_cast<uint8_t>((value >> 4) * row.factor);
    const uint64_t low = static_cast<uint8_t>((value & 0x0F) * row.factor);
    const uint64_t pattern = row.nibbles ? (high | low << 8) * 0x0001000100010001ULL : value * 0x0101010101010101ULL;
    const int32_t pixels = pixelsInRow(row, count);
    fillExactly(row.pixels + row.column, pixels, pattern);
    row.column += pixels;
}

// The data and its pad are taken from the read-ahead when it holds them all, else in one read.
// A short read moves only the bytes that arrive, so the rest of the copy stays 0, as do the
// row's pixels from the cursor on, which no code has painted yet: painting the whole run
// leaves the row as a byte by byte reading that stopped at the failure would.
RleState takeAbsoluteRun(ModuleGlobals* globals, RleRow& row, uint8_t count) {
    const int32_t blockBytes = rleAbsoluteRunBytes(row.nibbles, count);
    const uint8_t* data = takeHeldBytes(globals, static_cast<uint32_t>(blockBytes));
    uint8_t copy[rleLongestCount + 1];  // 255 data bytes and a pad, the longest absolute run
    if (data == nullptr) {
        std::memset(copy, 0, static_cast<size_t>(blockBytes));
        readBlock(globals, copy, blockBytes);
        data = copy;
    }
    uint8_t* const out = row.pixels + row.column;
    const int32_t pixels = pixelsInRow(row, count);
    if (row.nibbles) {
        unpackNibbles(out, data, pixels, row.factor);
    } else {
        std::memcpy(out, data, static_cast<size_t>(pixels));
    }
    row.column += pixels;
    return readFailed(globals) ? rleStreamDone : rlePainting;
}

// A move to a later row ends this row; the codes resume there at the column reached, and the
// rows passed over stay 0.
RleState takeDelta(ModuleGlobals* globals, RleRow& row) {
    uint8_t dx = 0;
    uint8_t dy = 0;
    if (!takeBytePair(globals, &dx, &dy)) {
        return rleStreamDone;
    }
    const int32_t skipped = pixelsInRow(row, dx);
    fillExactly(row.pixels + row.column, skipped, 0);
    row.column += skipped;
    if (dy == 0) {
        return rlePainting;
    }
    globals->rleCarryX = static_cast<int16_t>(row.column);
    // rleLine already names the row after this one. Held below the 16-bit limit, which no
    // row reaches: a move that far ends the stream.
    const int32_t line = globals->rleLine + dy - 1;
    globals->rleLine = static_cast<int16_t>(line < rleStreamEnded ? line : rleStreamEnded);
    return rleRowDone;
}

// The row's painters: those the tests name, or one for what its first codes are, chosen once
// the read-ahead holds a sample of them, and the medium and the short one after it.
void choosePainters(RleRow& row, const uint8_t* next, const uint8_t* end) {
    if (namedPainter != rlePaintByCodes) {
        row.painters[0] = rlePainter(namedPainter, row.nibbles);
        row.chosen = true;
        return;
    }
    const RlePainter* const tail = rlePainter(rlePaintShortCodes, row.nibbles);
    row.painters[1] = rlePainter(rlePaintMediumCodes, row.nibbles);
    row.painters[2] = tail;
    if (end - next < rleSampleBytes) {
        row.painters[0] = tail;
        return;
    }
    row.painters[0] = rlePainter(rlePainterForCodes(next, end, row.nibbles), row.nibbles);
    row.chosen = true;
}

// Rows' ends: a painter stops its store margin short of the bound, and the codes after that
// would be taken one by one (in a photograph 4000 pixels wide, its last 256 columns, a
// sixteenth of its codes). The same painter paints them into a scratch row instead, whose room
// past the bound holds every store a code there makes, and the pixels below the bound are
// copied into the row.
const int32_t scratchRowBytes = 2 * rleLargestStoreMargin;
static_assert(scratchRowBytes >= (rleLargestStoreMargin - 1) + rleLargestStoreMargin,
              "a code in the bound's last column, less than a store margin past the scratch row's start, "
              "stores within it");

// The painter's codes from the cursor on: in place where the row leaves it its store margin,
// else into `scratch`, from which the pixels below the bound go into the row. The codes that
// cross the bound paint no further, as when they are taken one by one: the cursor stops there.
void paintSpan(const RlePainter* painter, const uint8_t*& next, const uint8_t* end, RleRow& row, uint8_t* scratch) {
    const int32_t room = row.bound - row.column;
    // In the scratch row a code may start in any column below the bound: less than a store
    // margin from the scratch row's start, with its stores within scratchRowBytes.
    uint8_t* const out = room >= painter->storeMargin ? row.pixels + row.column : scratch;
    RleSpan span = {next, end - painter->loadMargin, out, out + room - (out == scratch ? 1 : painter->storeMargin),
                    row.factor};
    painter->paint(&span);
    next = span.next;
    const int32_t painted = static_cast<int32_t>(span.out - out);
    if (out == scratch) {
        std::memcpy(row.pixels + row.column, scratch, static_cast<size_t>(painted < room ? painted : room));
    }
    row.column += painted < room ? painted : room;
}

// Each painter is handed the held codes only where its load margin holds: that is all the room
// it checks for, with the store margin that paintSpan gives it. The painters with shorter load
// margins take on where those before leave off near the held bytes' end.
void paintHeldCodes(ModuleGlobals* globals, RleRow& row) {
    const uint8_t* next = nullptr;
    const uint8_t* const end = heldBytes(globals, &next);
    if (!row.chosen) {
        choosePainters(row, next, end);
    }
    uint8_t scratch[scratchRowBytes];
    for (const RlePainter* painter : row.painters) {
        if (painter == nullptr || end - next < painter->loadMargin) {
            continue;
        }
        paintSpan(painter, next, end, row, scratch);
        // Stopped at its store margin: the rest of the row through the scratch row.
        if (end - next >= painter->loadMargin && row.column < row.bound &&
            row.bound - row.column < painter->storeMargin) {
            paintSpan(painter, next, end, row, scratch);
        }
        // Stopped before a code it does not take, which is the state machine's, or at the bound:
        // the painters after it take on only where its load margin leaves it.
        if (end - next >= painter->loadMargin) {
            break;
        }
    }
    takeHeldUpTo(globals, next);
}

// The grammar of the stream, for one row: every code of the row is taken here, by a painter
// or one by one. Every pixel that no code paints is 0: the columns before the cursor's start,
// those a delta passes over and those after the last code are cleared as the codes reach them,
// and a row that the codes do not name is cleared whole.
void decodeRleRow(ModuleGlobals* globals, RleRow& row) {
    if (globals->fileRow != globals->rleLine) {
        std::memset(row.pixels, 0, static_cast<size_t>(globals->lineBytes));
        return;
    }
    row.column = globals->rleCarryX;
    std::memset(row.pixels, 0, static_cast<size_t>(row.column));
    globals->rleCarryX = 0;
    ++globals->rleLine;
    uint8_t count = 0;
    uint8_t value = 0;
    RleState state = rlePainting;
    while (state != rleRowDone && state != rleStreamDone) {
        switch (state) {
            case rlePainting:
                paintHeldCodes(globals, row);
                state = rleTakingCode;
                break;
            case rleTakingCode:
                if (!takeBytePair(globals, &count, &value)) {
                    state = rleStreamDone;
                } else if (count != rleEscape) {
                    state = rleTakingRun;
                } else if (value == rleEndOfLine) {
                    state = rleRowDone;
                } else if (value == rleEndOfBitmap) {
                    state = rleStreamDone;
                } else if (value == rleDelta) {
                    state = rleTakingDelta;
                } else {
                    state = rleTakingAbsolute;
                }
                break;
            case rleTakingRun:
                putRun(row, count, value);
                state = rlePainting;
                break;
            case rleTakingAbsolute:
                state = takeAbsoluteRun(globals, row, value);
                break;
            case rleTakingDelta:
                state = takeDelta(globals, row);
                break;
            case rleRowDone:
            case rleStreamDone:
                break;
        }
    }
    if (state == rleStreamDone) {
        globals->rleLine = rleStreamEnded;
    }
    std::memset(row.pixels + row.column, 0, static_cast<size_t>(globals->lineBytes - row.column));
    globals->rleX = row.column;
}

}  // namespace

void decodeRle8Row(ModuleGlobals* globals, const BmpInfo*, uint8_t* row) {
    RleRow target = {row, columnBound(globals->lineBytes), false, 1, 0, false, {nullptr, nullptr, nullptr}};
    decodeRleRow(globals, target);
}

void decodeRle4Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row) {
    RleRow target = {row, columnBound(globals->lineBytes), true, nibbleFactor(info), 0, false, {nullptr, nullptr, nullptr}};
    decodeRleRow(globals, target);
}

void nameRlePainter(RlePainterKind kind) {
    namedPainter = kind;
}
