#include "read/RleDecoder.h"

#include <cstring>
#if defined(__SSE2__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "entry/ResultCodes.h"
#include "format/RleCodes.h"
#include "io/FilePrimitives.h"
#include "platform/VectorLoops.h"
#include "read/NibblePixels.h"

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
    int32_t lineBytes;  // the row's bytes: wide stores may run past the cursor up to here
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

// Two bytes of the stream in order (a code, or a delta's dx and dy), from the read-ahead when
// it holds them; false when a read failed, and the second is not read after a first that
// failed.
bool takeBytePair(ModuleGlobals* globals, uint8_t* first, uint8_t* second) {
    const uint8_t* held = takeHeldBytes(globals, 2);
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

// Encoded run: `count` copies of the value, or for RLE4 its high and low halves alternately.
RleState putRun(RleRow& row, uint8_t count, uint8_t value) {
    uint8_t* const out = row.pixels + row.column;
    const int32_t pixels = pixelsInRow(row, count);
    if (row.nibbles) {
        const uint8_t high = static_cast<uint8_t>((value >> 4) * row.factor);
        const uint8_t low = static_cast<uint8_t>((value & 0x0F) * row.factor);
        const int32_t pairs = pixels / 2;
        for (int32_t i = 0; i < pairs; ++i) {
            out[2 * i] = high;
            out[2 * i + 1] = low;
        }
        if (pixels % 2 == 1) {
            out[pixels - 1] = high;
        }
    } else {
        std::memset(out, value, static_cast<size_t>(pixels));
    }
    row.column += pixels;
    return rleTakeCode;
}

// Bytes that an absolute run of `count` pixels takes after its escape: its data (RLE4: two
// pixels a byte) and the pad that keeps every code even.
int32_t absoluteRunBytes(bool nibbles, int32_t count) {
    const int32_t dataBytes = nibbles ? (count + 1) / 2 : count;
    return dataBytes + dataBytes % 2;
}

// The `count` pixels of an absolute run's data.
void putAbsoluteRun(RleRow& row, const uint8_t* data, uint8_t count) {
    uint8_t* const out = row.pixels + row.column;
    const int32_t pixels = pixelsInRow(row, count);
    if (row.nibbles) {
        unpackNibbles(out, data, pixels, row.factor);
    } else {
        std::memcpy(out, data, static_cast<size_t>(pixels));
    }
    row.column += pixels;
}

// Absolute run of `count` pixels given one by one (RLE4: two a byte, the high half first),
// then one pad byte when the data bytes are odd in number, so that every code is even. The
// data and its pad are taken from the read-ahead when it holds them all, else in one read. A
// short read moves only the bytes that arrive, so the rest of the copy stays 0, as do the
// row's pixels from the cursor on, which no code has painted yet: painting the whole run
// leaves the row as a byte by byte reading that stopped at the failure would. The cursor then
// moves past the whole run; nothing reads it once the stream is over.
RleState takeAbsoluteRun(ModuleGlobals* globals, RleRow& row, uint8_t count) {
    const int32_t blockBytes = absoluteRunBytes(row.nibbles, count);
    const uint8_t* data = takeHeldBytes(globals, static_cast<uint32_t>(blockBytes));
    uint8_t copy[rleLongestCount + 1];  // 255 data bytes and a pad, the longest absolute run
    if (data == nullptr) {
        std::memset(copy, 0, static_cast<size_t>(blockBytes));
        readBlock(globals, copy, blockBytes);
        data = copy;
    }
    putAbsoluteRun(row, data, count);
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
    const int32_t skipped = pixelsInRow(row, dx);
    std::memset(row.pixels + row.column, 0, static_cast<size_t>(skipped));
    row.column += skipped;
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

// Stores of 16 bytes: runs and absolute runs are short, and a copy or fill of unknown length
// costs more to start than such a run takes. A wide store runs past the pixels it paints, and
// is made only where the row has that room; the codes that follow, or the clearing of the
// row's rest, overwrite what it leaves.
const int32_t wideBytes = 16;

// Pixels that the stores of a code of `pixels` cover: whole steps of `step`, and at least
// `least`, the stores made whatever the length, so that short codes take no loop.
int32_t storedPixels(int32_t pixels, int32_t step, int32_t least) {
    const int32_t whole = (pixels + step - 1) / step * step;
    return whole > least ? whole : least;
}

#if defined(vectorLoopRuns)
// Pixels of one register step of an absolute run: sixteen data bytes as sixteen pixels (RLE8)
// or, unpacked, as 32 (RLE4).
template <bool nibbles>
constexpr int32_t stepPixels = nibbles ? 2 * wideBytes : wideBytes;

// Pixels that a run and an absolute run paint whatever their length: nearly all runs of a
// photograph and most of its absolute runs fit them, so that their lengths, which vary from
// code to code, seldom decide a branch (a screenshot's runs are longer, and take the loop).
const int32_t leastRun = 2 * wideBytes;
const int32_t leastAbsolute = 8 * wideBytes;

// The most a code paints (255 pixels) in whole stores, and the held bytes that an absolute run
// may take or load.
const int32_t mostStored = 256;
template <bool nibbles>
constexpr int32_t mostDataBytes = nibbles ? mostStored / 2 : mostStored;

// Sixteen data bytes stored as pixels. The high halves are taken by a shift in 16-bit lanes,
// masked to four bits, and the factor multiplies 16-bit lanes (no pixel exceeds 255 after it).
template <bool nibbles>
VECTOR_LOOP inline void paintData(uint8_t* out, const uint8_t* data, __m128i scale) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    if (!nibbles) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return;
    }
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
    const __m128i low = _mm_and_si128(bytes, low4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_mullo_epi16(_mm_unpacklo_epi8(high, low), scale));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + wideBytes), _mm_mullo_epi16(_mm_unpackhi_epi8(high, low), scale));
}

// Sixteen pixels of a run of `value`: the value (RLE8), or its two halves alternately (RLE4),
// built in the register.
template <bool nibbles>
VECTOR_LOOP inline __m128i runPixels(uint8_t value, uint8_t factor) {
    if (!nibbles) {
        return _mm_set1_epi8(static_cast<char>(value));
    }
    const int32_t high = (value >> 4) * factor;
    const int32_t low = (value & 0x0F) * factor;
    return _mm_set1_epi16(static_cast<int16_t>(high | low << 8));
}

// A run's `painting` pixels in whole stores, at least leastRun of them.
VECTOR_LOOP inline void paintRun(uint8_t* out, int32_t painting, __m128i pattern) {
    for (int32_t i = 0; i < leastRun; i += wideBytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pattern);
    }
    for (int32_t i = leastRun; i < painting; i += wideBytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pattern);
    }
}

// An absolute run's `painting` pixels in whole steps, at least leastAbsolute of them.
template <bool nibbles>
VECTOR_LOOP inline void paintAbsolute(uint8_t* out, const uint8_t* data, int32_t painting, __m128i scale) {
    const int32_t step = stepPixels<nibbles>;
    for (int32_t i = 0; i < leastAbsolute / step; ++i) {
        paintData<nibbles>(out + i * step, data + i * wideBytes, scale);
    }
    for (int32_t i = leastAbsolute / step; i * step < painting; ++i) {
        paintData<nibbles>(out + i * step, data + i * wideBytes, scale);
    }
}

// RLE8 codes away from the row's end and the held bytes' end where they are dense, as a
// photograph's are: there a run is followed by an absolute run two times in three at random,
// and a mispredicted branch on which of the two comes costs more than a code takes to paint.
// Each step paints an absolute run if the code is one and nothing if it is a run, by masks
// alone (the bytes after a run's code are stored either way, past the cursor, where the codes
// that follow paint over them), then the run that nearly always follows, by a branch that
// seldom fails. Each code's place follows from the two bytes before it and waits on no choice;
// 32-byte stores keep the steps within what the processor stores in the time. Stops where
// paintHeldCodesInRegisters checks each code, and before any code but a run or an absolute run.
WIDE_VECTOR_LOOP void paintDenseRle8InWideRegisters(ModuleGlobals* globals, RleRow& row) {
    const int32_t wide = 2 * wideBytes;
    const int32_t leastDense = 4 * wide;
    const uint8_t* next = nullptr;
    const uint8_t* const end = heldBytes(globals, &next);
    // A cursor into the row rather than a column, and each code's place taken before its
    // stores: the 32-bit build then keeps the loop's values in its few registers.
    uint8_t* const pixels = row.pixels;
    uint8_t* const safe = pixels + (row.bound - mostStored);
    uint8_t* out = pixels + row.column;
    while (out <= safe && end - next >= 2 + mostStored) {
        const uint8_t count = next[0];
        const uint8_t value = next[1];
        // Read as a big-endian word, an escape other than an absolute run is the only code
        // below 3: one test, seldom taken, where two would branch on the kind of code.
        if ((count << 8 | value) <= rleDelta) {
            break;
        }
        // All ones for an absolute run (its count byte is 0), else 0.
        const intptr_t absolute = (static_cast<intptr_t>(count) - 1) >> (8 * sizeof(intptr_t) - 1);
        const int32_t painting = value & static_cast<int32_t>(absolute);
        const uint8_t* const data = next + 2;
        next += (2 + absoluteRunBytes(false, value)) & absolute;
        for (int32_t i = 0; i < leastDense; i += wide) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)));
        }
        for (int32_t i = leastDense; i < painting; i += wide) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)));
        }
        out += painting;
        if (out > safe || end - next < 2 + mostStored) {
            break;
        }
        const uint8_t runCount = next[0];
        if (runCount == rleEscape) {
            continue;
        }
        const __m256i pattern = _mm256_set1_epi8(static_cast<char>(next[1]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pattern);
        for (int32_t i = wide; i < runCount; i += wide) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pattern);
        }
        next += 2;
        out += runCount;
    }
    takeHeldUpTo(globals, next);
    row.column = static_cast<int32_t>(out - pixels);
}

// Runs and absolute runs that the read-ahead holds whole, painted with 16-byte stores from a
// local cursor over its bytes. Away from the row's end and the held bytes' end every code has
// room for its stores and is held whole, and is painted unchecked. Near them each is checked:
// one whose stores lack room in the row, or its loads in the buffer, is painted exactly, and
// the loop stops before a code held in part, and before any code but a run or an absolute
// run: takeCode takes it. The row's fields are held in locals, since a store into the row
// could change them; one copy of the loop for each kind of stream.
template <bool nibbles>
VECTOR_LOOP void paintHeldCodesInRegisters(ModuleGlobals* globals, RleRow& row) {
    const uint8_t* next = nullptr;
    const uint8_t* const end = heldBytes(globals, &next);
    const uint8_t* const limit = heldLimit(globals);
    uint8_t* const pixels = row.pixels;
    const uint8_t factor = row.factor;
    const __m128i scale = _mm_set1_epi16(factor);
    // Columns from which the widest code stays below the bound.
    const int32_t safeColumn = row.bound - mostStored;
    int32_t column = row.column;
    while (end - next >= 2) {
        while (column <= safeColumn && end - next >= 2 + mostDataBytes<nibbles>) {
            const uint8_t count = next[0];
            const uint8_t value = next[1];
            const uint8_t* const data = next + 2;
            if (count != rleEscape) {
                paintRun(pixels + column, count, runPixels<nibbles>(value, factor));
                next = data;
                column += count;
                continue;
            }
            if (value <= rleDelta) {
                break;
            }
            paintAbsolute<nibbles>(pixels + column, data, value, scale);
            next = data + absoluteRunBytes(nibbles, value);
            column += value;
        }
        if (end - next < 2) {
            break;
        }
        const uint8_t count = next[0];
        const uint8_t value = next[1];
        const uint8_t* const data = next + 2;
        const int32_t room = row.bound - column;
        uint8_t* const out = pixels + column;
        if (count != rleEscape) {
            const int32_t painting = count < room ? count : room;
            if (storedPixels(painting, wideBytes, leastRun) > row.lineBytes - column) {
                row.column = column;
                putRun(row, count, value);
                column = row.column;
            } else {
                paintRun(out, painting, runPixels<nibbles>(value, factor));
                column += painting;
            }
            next = data;
            continue;
        }
        if (value <= rleDelta) {
            break;
        }
        const int32_t blockBytes = absoluteRunBytes(nibbles, value);
        if (end - data < blockBytes) {
            break;
        }
        const int32_t painting = value < room ? value : room;
        const int32_t stored = storedPixels(painting, stepPixels<nibbles>, leastAbsolute);
        if (stored > row.lineBytes - column || limit - data < stored / stepPixels<nibbles> * wideBytes) {
            row.column = column;
            putAbsoluteRun(row, data, value);
            column = row.column;
        } else {
            paintAbsolute<nibbles>(out, data, painting, scale);
            column += painting;
        }
        next = data + blockBytes;
    }
    takeHeldUpTo(globals, next);
    row.column = column;
}
#endif

#if !defined(__SSE2__)
// RLE8 runs longer than this are filled by the library, whose long fills are faster still.
const int32_t longFill = 64;

// Stores made whatever a code's length: most runs and absolute runs fit them, so their
// lengths, which vary from code to code, decide no branch.
const int32_t leastFill = 2 * wideBytes;
const int32_t leastCopy = 4 * wideBytes;

void fillWide(uint8_t* out, int32_t pixels, uint64_t pattern) {
    for (int32_t i = 0; i < leastFill; i += static_cast<int32_t>(sizeof pattern)) {
        std::memcpy(out + i, &pattern, sizeof pattern);
    }
    for (int32_t i = leastFill; i < pixels; i += wideBytes) {
        std::memcpy(out + i, &pattern, sizeof pattern);
        std::memcpy(out + i + sizeof pattern, &pattern, sizeof pattern);
    }
}

void copyWide(uint8_t* out, const uint8_t* data, int32_t pixels) {
    std::memcpy(out, data, leastCopy);
    for (int32_t i = leastCopy; i < pixels; i += wideBytes) {
        std::memcpy(out + i, data + i, wideBytes);
    }
}

// The bytes of a run of `value`: its two halves alternately for RLE4.
uint64_t runPattern(bool nibbles, uint8_t factor, uint8_t value) {
    if (!nibbles) {
        return value * 0x0101010101010101ULL;
    }
    const uint8_t pair[2] = {static_cast<uint8_t>((value >> 4) * factor), static_cast<uint8_t>((value & 0x0F) * factor)};
    uint16_t both = 0;
    std::memcpy(&both, pair, sizeof both);
    return both * 0x0001000100010001ULL;
}

// Runs and absolute runs that the read-ahead holds whole, painted from a local cursor over its
// bytes, where the wide stores have room. Stops before any other code, or one that is held in
// part or lacks that room: takeCode takes it. The row's fields are held in locals, since a
// store into the row could change them; one copy of the loop for each kind of stream.
template <bool nibbles>
void paintHeldCodesInWords(ModuleGlobals* globals, RleRow& row) {
    const uint8_t* next = nullptr;
    const uint8_t* const end = heldBytes(globals, &next);
    const uint8_t* const limit = heldLimit(globals);
    uint8_t* const pixels = row.pixels;
    const int32_t bound = row.bound;
    const int32_t lineBytes = row.lineBytes;
    const uint8_t factor = row.factor;
    int32_t column = row.column;
    while (end - next >= 2) {
        const uint8_t count = next[0];
        const uint8_t value = next[1];
        // An encoded run paints `count` pixels, an absolute run `value`.
        const int32_t painted = count != rleEscape ? count : value;
        const int32_t room = bound - column;
        const int32_t painting = painted < room ? painted : room;
        uint8_t* const out = pixels + column;
        if (count != rleEscape) {
            if (storedPixels(painting, wideBytes, leastFill) > lineBytes - column) {
                break;
            }
            if (!nibbles && painting > longFill) {
                std::memset(out, value, static_cast<size_t>(painting));
            } else {
                fillWide(out, painting, runPattern(nibbles, factor, value));
            }
            next += 2;
        } else if (value > rleDelta) {
            const int32_t blockBytes = absoluteRunBytes(nibbles, value);
            const uint8_t* const data = next + 2;
            if (end - data < blockBytes) {
                break;
            }
            if (nibbles) {
                unpackNibbles(out, data, painting, factor);
            } else {
                const int32_t length = storedPixels(painting, wideBytes, leastCopy);
                if (length > lineBytes - column || limit - data < length) {
                    break;
                }
                copyWide(out, data, painting);
            }
            next = data + blockBytes;
        } else {
            break;
        }
        column += painting;
    }
    takeHeldUpTo(globals, next);
    row.column = column;
}

#endif

// The painting in registers where the processor has them (the 32-bit build asks it), else in
// words.
template <bool nibbles>
void paintHeldCodes(ModuleGlobals* globals, RleRow& row) {
#if defined(vectorLoopRuns)
    if (vectorLoopRuns()) {
        paintHeldCodesInRegisters<nibbles>(globals, row);
        return;
    }
#endif
#if !defined(__SSE2__)
    paintHeldCodesInWords<nibbles>(globals, row);
#endif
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

// Every pixel that no code paints is 0: the columns before the cursor's start, those a delta
// passes over and those after the last code are cleared as the codes reach them, and a row
// that the codes do not name is cleared whole. Built apart for dense RLE8 codes, so that the
// loop of every other stream is compiled as if that one did not exist.
template <bool denseRle8>
void decodeRleRow(ModuleGlobals* globals, RleRow& row) {
    if (globals->fileRow != globals->rleLine) {
        std::memset(row.pixels, 0, static_cast<size_t>(globals->lineBytes));
        return;
    }
    row.column = globals->rleCarryX;
    std::memset(row.pixels, 0, static_cast<size_t>(row.column));
    globals->rleCarryX = 0;
    ++globals->rleLine;
    RleState state = rleTakeCode;
    while (state == rleTakeCode) {
        if (row.nibbles) {
            paintHeldCodes<true>(globals, row);
        } else {
#if defined(vectorLoopRuns)
            if (denseRle8) {
                paintDenseRle8InWideRegisters(globals, row);
            }
#endif
            paintHeldCodes<false>(globals, row);
        }
        state = takeCode(globals, row);
    }
    std::memset(row.pixels + row.column, 0, static_cast<size_t>(globals->lineBytes - row.column));
    globals->rleX = static_cast<int16_t>(row.column);
}

// RLE8 codes of half a byte a pixel or more, where AVX registers run: a photograph's take about
// one, a screenshot's a fifth, and the latter's runs follow runs in patterns that the branch
// of paintHeldCodesInRegisters predicts. The band before tells (the first band has none), since
// a picture's bands seldom differ much; either loop paints the same pixels, so the choice
// changes the time alone.
bool denseCodes(const ModuleGlobals* globals) {
#if defined(vectorLoopRuns)
    const int64_t bandPixels = static_cast<int64_t>(globals->chunkRows) * globals->lineBytes;
    return wideVectorsRun && 2 * static_cast<int64_t>(globals->fileBuffer.lastTaken) >= bandPixels;
#else
    return false;
#endif
}

}  // namespace

void decodeRle8Row(ModuleGlobals* globals, const BmpInfo*, uint8_t* row) {
    RleRow target = {row, columnBound(globals->lineBytes), globals->lineBytes, false, 1, 0};
    if (denseCodes(globals)) {
        decodeRleRow<true>(globals, target);
    } else {
        decodeRleRow<false>(globals, target);
    }
}

void decodeRle4Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row) {
    RleRow target = {row, columnBound(globals->lineBytes), globals->lineBytes, true, nibbleFactor(info), 0};
    decodeRleRow<false>(globals, target);
}
