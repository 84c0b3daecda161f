// Counting by masks. From a unit at which a step of the write starts, the write codes the units
// as pieces: a run, a stretch of four or more equal units as long as it goes, becomes encoded
// runs of at most `longest` units, two bytes each; a gap, the units between two runs, becomes
// absolute runs of `longest` units and a last one of the rest, 2 + g + (g odd) bytes for g
// units, where one or two units go out as runs of one, two bytes a unit. So a piece's bytes
// follow from its kind and length, and a block's pieces are counted from bit masks: pieces by
// their ends, gap units by their number, odd gaps by the parity of their ends and starts.
// A run longer than `longest` whose last 1 to 3 units begin a literal with the gap after them
// ends where those units begin, and counting starts afresh there. The last units of the row
// are left to the write's steps: there a group of four ending the row stays in the literal
// before it, and fewer than four equal units are a run.
#include "write/RleMaskCount.h"

#include "platform/VectorLoops.h"

namespace {

#if defined(SSE2_LOOPS)

// A mask of units as wide as a general register: bit i stands for unit base + i.
#if UINTPTR_MAX > 0xFFFFFFFFu
typedef uint64_t UnitMask;
#else
typedef uint32_t UnitMask;
#endif
const int32_t maskUnits = 8 * sizeof(UnitMask);
const UnitMask allUnits = ~static_cast<UnitMask>(0);
const UnitMask evenUnits = allUnits / 3;  // 0x55...: bits 0, 2, 4, ...

int32_t lowestSet(UnitMask mask) {
    return sizeof(UnitMask) == 8 ? __builtin_ctzll(mask) : __builtin_ctz(static_cast<uint32_t>(mask));
}

int32_t highestSet(UnitMask mask) {
    return sizeof(UnitMask) == 8 ? 63 - __builtin_clzll(mask) : 31 - __builtin_clz(static_cast<uint32_t>(mask));
}

// Bits set in `once` and `again`, and twice those in `twice`: one instruction each in code
// built for the processor's bit count, else a routine of the compiler's library.
__attribute__((always_inline)) inline int32_t weightedBits(UnitMask once, UnitMask again, UnitMask twice) {
    if (sizeof(UnitMask) == 8) {
        return __builtin_popcountll(once) + __builtin_popcountll(again) + 2 * __builtin_popcountll(twice);
    }
    return __builtin_popcount(static_cast<uint32_t>(once)) + __builtin_popcount(static_cast<uint32_t>(again)) +
           2 * __builtin_popcount(static_cast<uint32_t>(twice));
}

// Bit i set where unit i equals unit i + 1, for units 0 to maskUnits of `data`.
SSE2_LOOP UnitMask equalBytes(const uint8_t* data) {
    UnitMask equal = 0;
    for (int32_t block = 0; block < maskUnits / 16; ++block) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * block));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * block + 1));
        const UnitMask same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
        equal |= same << (16 * block);
    }
    return equal;
}

// Eight pairs of pixels from `at` against the next eight: a 16-bit lane of ones where both
// pixels are equal in their low four bits, the ones an RLE4 pair keeps.
SSE2_LOOP __m128i equalPairLanes(const uint8_t* at) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
    const __m128i differ = _mm_and_si128(_mm_xor_si128(here, next), _mm_set1_epi8(0x0F));
    return _mm_cmpeq_epi16(differ, _mm_setzero_si128());
}

// The same for units that are pairs of pixels, unit i being pixels 2i and 2i + 1 of `pixels`,
// so that the RLE4 count needs no packed row.
SSE2_LOOP UnitMask equalPairs(const uint8_t* pixels) {
    UnitMask equal = 0;
    for (int32_t block = 0; block < maskUnits / 16; ++block) {
        const uint8_t* at = pixels + 32 * block;
        const __m128i lanes = _mm_packs_epi16(equalPairLanes(at), equalPairLanes(at + 16));
        const UnitMask same = static_cast<uint32_t>(_mm_movemask_epi8(lanes));
        equal |= same << (16 * block);
    }
    return equal;
}

// Units base to base + maskUnits of `data`: bytes, or pairs of pixels.
template <bool pixelPairs>
SSE2_LOOP UnitMask equalNeighbours(const uint8_t* data, int32_t base) {
    return pixelPairs ? equalPairs(data + 2 * base) : equalBytes(data + base);
}

// The extra bytes of a piece longer than `longest` beyond 2 + its gap units, where it is not
// a run whose last part is 1 to 3 units; `gap` is all ones for a gap, zero for a run.
int32_t longPieceBytes(int32_t length, int32_t longest, int32_t gap) {
    const int32_t whole = length / longest;
    const int32_t rest = length - whole * longest;
    // A gap: absolute runs of `longest` (odd) units, 3 bytes each beside their units, then the
    // rest as a gap of its own, which costs nothing where there is no rest.
    const int32_t gapBytes = 3 * whole + (rest & 1) - 2 * (rest == 1) - 2 * (rest == 0);
    const int32_t runBytes = 2 * (whole + (rest != 0)) - 2;
    return runBytes ^ ((runBytes ^ gapBytes) & gap);
}

// Blocks of maskUnits units from unit 0, while the neighbours of two blocks lie in the data.
// `low` and `high` hold the equal neighbours of the block at `base` and of the next; a block
// counts the pieces that end in it, so a piece's length is known when it is counted.
template <bool pixelPairs>
SSE2_LOOP __attribute__((always_inline)) inline int32_t countBlocks(const uint8_t* data, int32_t units,
                                                                      int32_t longest, int32_t* stop) {
    int32_t bytes = 0;
    int32_t base = 0;
    int32_t start = 0;  // first unit of the piece that holds unit `base`
    UnitMask groupsBefore = 0;
    UnitMask low = equalNeighbours<pixelPairs>(data, 0);
    UnitMask high = equalNeighbours<pixelPairs>(data, maskUnits);
    bool nextInRun = false;
    for (;;) {
        // Bit i: units i to i + 3 are equal, a group of four; a unit lies in a run where a
        // group covers it, from this block or from the last three units of the one before.
        const UnitMask groups = low & (low >> 1 | high << (maskUnits - 1)) & (low >> 2 | high << (maskUnits - 2));
        const UnitMask inRuns = groups | groups << 1 | groups << 2 | groups << 3 | groupsBefore >> (maskUnits - 3) |
                                groupsBefore >> (maskUnits - 2) | groupsBefore >> (maskUnits - 1);
        nextInRun = (groups >> (maskUnits - 3)) != 0 || (high & high >> 1 & high >> 2 & 1) != 0;
        const UnitMask inRunsAfter = inRuns >> 1 | static_cast<UnitMask>(nextInRun) << (maskUnits - 1);
        const UnitMask gaps = ~inRuns;
        // Bit i: unit i ends its piece, where a gap meets a run or a run a run of other units.
        const UnitMask ends = (inRuns ^ inRunsAfter) | (inRuns & ~low);
        if (ends == 0) {
            // The block is one piece, so `gaps` is all ones (a byte a unit) or none.
            bytes += static_cast<int32_t>(gaps & maskUnits);
        } else {
            // The piece that holds `base` may have begun blocks before: its length from `start`.
            const int32_t firstEnd = base + lowestSet(ends);
            const int32_t length = firstEnd - start + 1;
            const int32_t firstGap = -static_cast<int32_t>(gaps & 1);
            if (length > longest) {
                const int32_t rest = length % longest;
                if (firstGap == 0 && rest >= 1 && rest <= 3) {
                    bytes += 2 * (length / longest);
                    base = firstEnd + 1 - rest;
                    start = base;
                    groupsBefore = 0;
                    if (base + 2 * maskUnits + 1 > units) {
                        break;
                    }
                    low = equalNeighbours<pixelPairs>(data, base);
                    high = equalNeighbours<pixelPairs>(data, base + maskUnits);
                    continue;
                }
                bytes += 2 + longPieceBytes(length, longest, firstGap);
            } else {
                bytes += 2 + (firstGap & ((length & 1) - 2 * (length == 1)));
            }
            // The other pieces end in the block and begin after its first end. A gap is odd
            // where its start and end have the same parity: adding a gap's start bit clears
            // the gap, so the gaps that start on an even bit are those the sum clears.
            const UnitMask later = ends & (ends - 1);
            const UnitMask gapStarts = gaps & ends << 1;
            const UnitMask evenStarted = gaps & ~(gaps + (gapStarts & evenUnits));
            const UnitMask oddGapEnds = gaps & later & ~(evenStarted ^ evenUnits);
            const UnitMask singles = gapStarts & later;
            bytes += weightedBits(gaps, oddGapEnds, later & ~singles);
            start = base + highestSet(ends) + 1;
        }
        groupsBefore = groups;
        base += maskUnits;
        if (base + 2 * maskUnits + 1 > units) {
            break;
        }
        low = high;
        high = equalNeighbours<pixelPairs>(data, base + maskUnits);
    }
    // The piece that holds `base` goes to the write's steps, its gap units counted above too.
    if (!nextInRun) {
        bytes -= base - start;
    }
    *stop = start;
    return bytes;
}

// countBlocks built twice: as the processor's bit count is there or not.
template <bool pixelPairs>
SSE2_LOOP int32_t countBlocksWithoutBitCount(const uint8_t* data, int32_t units, int32_t longest, int32_t* stop) {
    return countBlocks<pixelPairs>(data, units, longest, stop);
}

template <bool pixelPairs>
SSE2_LOOP __attribute__((target("popcnt"))) int32_t countBlocksWithBitCount(const uint8_t* data, int32_t units,
                                                                                int32_t longest, int32_t* stop) {
    return countBlocks<pixelPairs>(data, units, longest, stop);
}

typedef int32_t (*BlockCounter)(const uint8_t* data, int32_t units, int32_t longest, int32_t* stop);

// By whether the processor counts bits, then by whether units are pixel pairs.
const BlockCounter blockCounters[2][2] = {
    {countBlocksWithoutBitCount<false>, countBlocksWithoutBitCount<true>},
    {countBlocksWithBitCount<false>, countBlocksWithBitCount<true>},
};

#endif

}  // namespace

int32_t countByMasks(const uint8_t* data, int32_t units, bool pixelPairs, int32_t longest, int32_t* stop) {
#if defined(SSE2_LOOPS)
    // The first block's neighbours need units up to 2 * maskUnits.
    if (2 * maskUnits + 1 <= units && sse2Runs()) {
        const bool bitCount = __builtin_cpu_supports("popcnt");
        return blockCounters[bitCount][pixelPairs](data, units, longest, stop);
    }
#else
    (void)pixelPairs;
#endif
    *stop = 0;
    return 0;
}
