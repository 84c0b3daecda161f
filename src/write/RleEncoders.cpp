// The run-length encoders, in the order they code a row: find the stretch of the row that
// holds codable pixels, move the stream to the row, code the stretch as runs, note where the
// stream stands. A unit is one pixel in RLE8 and one pair of pixels (a packed byte) in RLE4.
#include "write/RleEncoders.h"

#include <cstring>

#include "format/RleCodes.h"
#include "io/FilePrimitives.h"
#include "platform/VectorLoops.h"
#include "write/PackNibbles.h"
#include "write/RleMaskCount.h"

namespace {

int32_t smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// ---- The codes ----

// Where the codes of one row go: counted always, written to the file in writing mode.
struct RleOutput {
    ModuleGlobals* globals;
    bool writing;
    uint16_t count;
};

// A two-byte code: an encoded run, end of line or end of bitmap. Codes go out whole: two code
// bytes in one word write, a delta in one double word, so a row costs one file call per code.
void emitCode(RleOutput* out, uint8_t first, uint8_t second) {
    out->count = static_cast<uint16_t>(out->count + 2);
    if (out->writing) {
        writeWord(out->globals, first | static_cast<uint32_t>(second) << 8);
    }
}

// A delta of dx columns and dy rows.
void emitDelta(RleOutput* out, uint8_t dx, uint8_t dy) {
    out->count = static_cast<uint16_t>(out->count + 4);
    if (out->writing) {
        writeDword(out->globals, rleEscape | static_cast<uint32_t>(rleDelta) << 8 | static_cast<uint32_t>(dx) << 16 |
                                     static_cast<uint32_t>(dy) << 24);
    }
}

// An absolute run of 3 to 255 units: escape, pixel count, the data in one write, and a zero pad
// when the data has an odd number of bytes.
void emitAbsolute(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
    const bool padded = (units & 1) != 0;
    emitCode(out, rleEscape, static_cast<uint8_t>(units * pixelsPerUnit));
    out->count = static_cast<uint16_t>(out->count + units + (padded ? 1 : 0));
    if (out->writing) {
        writeBlock(out->globals, data, units);
        if (padded) {
            writeByte(out->globals, 0);
        }
    }
}

// ---- 1. Find the stretch ----

// Bounds of a row's codable pixels: `first` the first non-zero pixel, `end` the column after
// the last one.
struct RleStretch {
    int32_t first;
    int32_t end;
};

// False when every pixel is 0.
bool findStretch(const uint8_t* row, int32_t width, RleStretch* stretch) {
    int32_t first = 0;
    while (first < width && row[first] == 0) {
        ++first;
    }
    if (first == width) {
        return false;
    }
    int32_t end = width;
    while (row[end - 1] == 0) {  // stops at `first` at the latest, which is non-zero
        --end;
    }
    stretch->first = first;
    stretch->end = end;
    return true;
}

// ---- 2. Move the stream to the row ----

// Produces the ends of line and deltas from where the stream stands to the row `fileRow`,
// whose first non-zero pixel is at `first`; afterwards `rleY` is that row and `rleX` and
// `rleEndX` the column at which coding starts (at most `first`).
// The stream never moves left: a row that starts left of where the stream stands is reached
// through an end of line. Deltas take as much of both moves as they can; zero pixels closer
// than four columns are cheaper coded than passed over, unless a delta is needed for the rows
// anyway.
void moveStreamToRow(RleOutput* out, int32_t first) {
    ModuleGlobals* globals = out->globals;
    globals->rleX = first;
    if (globals->rleEndX > first) {
        emitCode(out, rleEscape, rleEndOfLine);
        globals->rleY = static_cast<int16_t>(globals->rleY + 1);
        globals->rleEndX = 0;
    }
    while (globals->rleY + 1 < globals->fileRow || first - globals->rleEndX >= 4 ||
           (globals->rleY < globals->fileRow && globals->rleEndX < first)) {
        const int32_t dx = smaller(first - globals->rleEndX, rleLongestCount);
        const int32_t dy = smaller(globals->fileRow - globals->rleY, rleLongestCount);
        emitDelta(out, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy));
        globals->rleY = static_cast<int16_t>(globals->rleY + dy);
        globals->rleEndX += dx;
    }
    if (globals->rleY < globals->fileRow) {
        emitCode(out, rleEscape, rleEndOfLine);
        globals->rleEndX = 0;
    }
    globals->rleY = globals->fileRow;
    globals->rleX = globals->rleEndX;
}

// ---- 3. Code the stretch ----

// Both targets are little-endian: the lowest byte of a word loaded from memory is the first.
uint64_t loadWord(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Bytes in the word, counted from the lowest, before the lowest set bit; the word is non-zero.
int32_t bytesBelowFirstSet(uint64_t word) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return __builtin_ctzll(word) / 8;
#else
    // One half, chosen without a branch: a 64-bit bit scan is a library call in 32-bit code.
    const uint32_t low = static_cast<uint32_t>(word);
    const uint32_t half = low != 0 ? low : static_cast<uint32_t>(word >> 32);
    return __builtin_ctz(half) / 8 + (low != 0 ? 0 : 4);
#endif
}

// The top bit of every byte of the word that is 0, and no other bit.
uint64_t zeroBytes(uint64_t word) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & low7) + low7) | word | low7);
}

// Units from `at` on that equal data[at], counted up to `reach` units from `at`, which lie
// inside the data, the first `same` of them known to equal it: eight at a time while eight
// more lie inside the reach.
int32_t runLength(const uint8_t* data, int32_t at, int32_t reach, int32_t same) {
    const uint8_t value = data[at];
    const uint64_t repeated = value * 0x0101010101010101ull;
    while (same + 8 <= reach) {
        const uint64_t differs = loadWord(data + at + same) ^ repeated;
        if (differs != 0) {
            return same + bytesBelowFirstSet(differs);
        }
        same += 8;
    }
    while (same < reach && data[at + same] == value) {
        ++same;
    }
    return same;
}

// Four equal units from `at`, the least that starts an encoded run; the caller keeps at + 3
// inside the data.
bool fourEqual(const uint8_t* data, int32_t at) {
    // One comparison of the four bytes against the first one repeated, where three
    // data-dependent branches would mostly mispredict.
    uint32_t four;
    std::memcpy(&four, data + at, sizeof four);
    return four == data[at] * 0x01010101u;
}

// A literal stretch of `units` units: too short for an absolute run, it goes out as encoded
// runs of one unit each.
void emitLiteral(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
    if (units >= rleShortestAbsolute) {
        emitAbsolute(out, data, units, pixelsPerUnit);
        return;
    }
    for (int32_t i = 0; i < units; ++i) {
        emitCode(out, static_cast<uint8_t>(pixelsPerUnit), data[i]);
    }
}

// Units of the literal stretch at the start of `data` (`left` units remain): it ends where
// four equal units begin, looked for only while the group starts at least five units before
// the end of a window of `longest` + 4 units, so the window sees past what one absolute run
// can hold; the stretch is then capped at `longest`.
// No group starts at units 1 to `from` - 1.
int32_t literalLength(const uint8_t* data, int32_t left, int32_t longest, int32_t from) {
    const int32_t window = smaller(left, longest + 4);
    const int32_t lastStart = window - 5;
    int32_t k = from;
    // Six starts at a time from two words, units k to k + 8, while they lie inside the data:
    // byte i of `pairs` marks unit k + i equal to the next, and four equal units start where
    // three such marks follow each other.
    while (k <= lastStart && k + 9 <= left) {
        const uint64_t pairs = zeroBytes(loadWord(data + k) ^ loadWord(data + k + 1));
        const uint64_t groups = pairs & pairs >> 8 & pairs >> 16;
        if (groups != 0) {
            const int32_t start = k + bytesBelowFirstSet(groups);
            return smaller(start <= lastStart ? start : window, longest);
        }
        k += 6;
    }
    for (; k <= lastStart; ++k) {
        if (fourEqual(data, k)) {
            return smaller(k, longest);
        }
    }
    return smaller(window, longest);
}

// The write scans by SSE2 registers where the processor has them and the module's code is built
// without them, as in the 32-bit build: there a 64-bit word is a pair of 32-bit registers. In
// the 64-bit build the word scans measured as fast, and stay.
#if defined(SSE2_LOOPS) && !defined(__SSE2__)
#define RLE_SCANS_SSE2
#endif

#if defined(RLE_SCANS_SSE2)
// runLength sixteen units at a time from one comparison with the value repeated, the rest as
// runLength does.
SSE2_LOOP int32_t runLengthSse2(const uint8_t* data, int32_t at, int32_t reach) {
    // From a general register: a byte stored and loaded back as a register's worth stalls.
    const __m128i repeated = _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(data[at] * 0x01010101u)), 0);
    int32_t same = 1;
    // A loop, not unrolled: unrolled whole, each step's register went through the stack.
#pragma GCC unroll 1
    while (same + 16 <= reach) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + same));
        const uint32_t equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(units, repeated)));
        if (equal != 0xFFFF) {
            return same + __builtin_ctz(~equal);
        }
        same += 16;
    }
    return runLength(data, at, reach, same);
}

// literalLength fourteen starts at a time from units k to k + 16 while they lie inside the
// data: bit i of `pairs` marks unit k + i equal to the next, the rest as literalLength does.
SSE2_LOOP int32_t literalLengthSse2(const uint8_t* data, int32_t left, int32_t longest) {
    const int32_t window = smaller(left, longest + 4);
    const int32_t lastStart = window - 5;
    int32_t k = 1;
    while (k <= lastStart && k + 17 <= left) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k + 1));
        const uint32_t pairs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
        const uint32_t groups = pairs & pairs >> 1 & pairs >> 2;
        if (groups != 0) {
            const int32_t start = k + __builtin_ctz(groups);
            return smaller(start <= lastStart ? start : window, longest);
        }
        k += 14;
    }
    return literalLength(data, left, longest, k);
}
#endif

// A run's length and a literal stretch's end, by SSE2 registers or by words.
template <bool sse2>
__attribute__((always_inline)) inline int32_t runLengthBy(const uint8_t* data, int32_t at, int32_t reach) {
#if defined(RLE_SCANS_SSE2)
    if constexpr (sse2) {
        return runLengthSse2(data, at, reach);
    }
#endif
    return runLength(data, at, reach, 1);
}

template <bool sse2>
__attribute__((always_inline)) inline int32_t literalLengthBy(const uint8_t* data, int32_t left, int32_t longest) {
#if defined(RLE_SCANS_SSE2)
    if constexpr (sse2) {
        return literalLengthSse2(data, left, longest);
    }
#endif
    return literalLength(data, left, longest, 1);
}

// Codes the run or literal stretch that starts at unit x of `units`, `longest` units at most,
// and returns its units. Inline in the writing loop, which takes one step a run.
template <bool sse2>
__attribute__((always_inline)) inline int32_t codeRun(RleOutput* out, const uint8_t* data, int32_t x, int32_t units,
                                                      int32_t longest, int32_t pixelsPerUnit) {
    const int32_t left = units - x;
    const int32_t reach = smaller(left, longest);
    const int32_t same = runLengthBy<sse2>(data, x, reach);
    // Four equal units start a run; fewer make one only where they end the stretch.
    if (same >= 4 || same == reach) {
        emitCode(out, static_cast<uint8_t>(same * pixelsPerUnit), data[x]);
        return same;
    }
    const int32_t taken = reach < 4 ? reach : literalLengthBy<sse2>(data + x, left, longest);
    emitLiteral(out, data + x, taken, pixelsPerUnit);
    return taken;
}

// Codes `units` units of `data` as encoded and absolute runs, `pixelsPerUnit` pixels each,
// advancing `rleX` by the pixels coded.
template <bool sse2>
__attribute__((always_inline)) inline void encodeRunsBy(RleOutput* out, const uint8_t* data, int32_t units,
                                                        int32_t pixelsPerUnit) {
    // Counts in the codes are pixels and never exceed 255.
    const int32_t longest = rleLongestCount / pixelsPerUnit;
    for (int32_t x = 0; x < units;) {
        x += codeRun<sse2>(out, data, x, units, longest, pixelsPerUnit);
    }
    out->globals->rleX += units * pixelsPerUnit;
}

// The loop whole in SSE2 code, its scanners inlined: called from code built without SSE2, a
// scanner of its own would cost a call a run.
#if defined(RLE_SCANS_SSE2)
SSE2_LOOP __attribute__((flatten)) void encodeRunsSse2(RleOutput* out, const uint8_t* data, int32_t units,
                                                              int32_t pixelsPerUnit) {
    encodeRunsBy<true>(out, data, units, pixelsPerUnit);
}
#endif

// The same, by SSE2 registers or by words; the choice is made once a row, and both code the
// same runs.
void encodeRuns(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
#if defined(RLE_SCANS_SSE2)
    if (sse2Runs()) {
        encodeRunsSse2(out, data, units, pixelsPerUnit);
        return;
    }
#endif
    encodeRunsBy<false>(out, data, units, pixelsPerUnit);
}

// RLE4 codes pixel pairs: packs pixels start to end - 1 in pairs over the start of the row,
// the left pixel in the high four bits; byte j overwrites only pixels already packed. When the
// stretch is odd the last pair is completed with a zero pixel that is never read: it may lie
// past the image's last column. Returns the number of bytes.
int32_t packPairs(uint8_t* row, int32_t start, int32_t end) {
    const int32_t whole = (end - start) / 2;
    // Pixels above 15 keep their low four bits, pair by pair from the first step that holds one.
    int32_t j = packNibbles(row, row + start, whole);
    for (; j < whole; ++j) {
        const int32_t left = start + 2 * j;
        row[j] = static_cast<uint8_t>((row[left] & 0x0F) << 4 | (row[left + 1] & 0x0F));
    }
    if ((end - start) % 2 == 0) {
        return whole;
    }
    row[whole] = static_cast<uint8_t>((row[end - 1] & 0x0F) << 4);
    return whole + 1;
}

// Counts what encodeRuns codes from unit x on, the units after those counted by masks: the
// write's steps from x depend on the units from x alone.
void countRunsFrom(RleOutput* out, const uint8_t* data, int32_t x, int32_t units, int32_t pixelsPerUnit) {
    encodeRuns(out, data + x, units - x, pixelsPerUnit);
    out->globals->rleX += x * pixelsPerUnit;
}

// Counts what encodeRuns codes, in counting mode: by masks a block of units at a time where
// the processor allows, then the rest with encodeRuns' steps.
void countRuns(RleOutput* out, const uint8_t* data, int32_t units) {
    int32_t x = 0;
    out->count = static_cast<uint16_t>(out->count + countByMasks(data, units, false, rleLongestCount, &x));
    countRunsFrom(out, data, x, units, 1);
}

// The same for RLE4: pixels start to end - 1 counted by masks of their pairs, and only the
// pairs that encodeRuns' steps take packed.
void countPairRuns(RleOutput* out, uint8_t* row, int32_t start, int32_t end) {
    int32_t x = 0;
    const int32_t counted = countByMasks(row + start, (end - start) / 2, true, rleLongestCount / 2, &x);
    out->count = static_cast<uint16_t>(out->count + counted);
    const int32_t pairs = x + packPairs(row + x, start + x, end - x);
    countRunsFrom(out, row, x, pairs, 2);
}

// ---- 4. Note where the stream stands ----

// The next row's moves start from the column after the last one coded.
void noteStreamEnd(ModuleGlobals* globals) {
    globals->rleEndX = globals->rleX;
}

}  // namespace

uint16_t encodeRle8Row(ModuleGlobals* globals, const uint8_t* row, uint32_t width, bool write) {
    RleOutput out = {globals, write, 0};
    RleStretch stretch;
    if (!findStretch(row, static_cast<int32_t>(width), &stretch)) {
        return 0;  // an empty row: the next coded row's moves cross it
    }
    moveStreamToRow(&out, stretch.first);
    const int32_t start = globals->rleX;
    if (write) {
        encodeRuns(&out, row + start, stretch.end - start, 1);
    } else {
        countRuns(&out, row + start, stretch.end - start);
    }
    noteStreamEnd(globals);
    return out.count;
}

uint16_t encodeRle4Row(ModuleGlobals* globals, uint8_t* row, uint32_t width, bool write) {
    RleOutput out = {globals, write, 0};
    RleStretch stretch;
    if (!findStretch(row, static_cast<int32_t>(width), &stretch)) {
        return 0;  // an empty row: the next coded row's moves cross it
    }
    moveStreamToRow(&out, stretch.first);
    if (write) {
        encodeRuns(&out, row, packPairs(row, globals->rleX, stretch.end), 2);
    } else {
        countPairRuns(&out, row, globals->rleX, stretch.end);
    }
    noteStreamEnd(globals);
    return out.count;
}
