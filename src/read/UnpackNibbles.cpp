#include "read/UnpackNibbles.h"

#include <cstring>

#include "platform/VectorLoops.h"

namespace {

#if defined(SSE2_LOOPS)
// Sixteen packed bytes a step, their high and low halves interleaved into 32 pixels, each
// multiplied by the factor in 16-bit lanes (no pixel exceeds 255 after it, so nothing carries
// from one byte into the next). Reads and writes stop at the last whole step. Returns the
// packed bytes done.
SSE2_LOOP int32_t unpackPairsSse2(uint8_t* row, const uint8_t* packed, int32_t pairs, uint8_t factor) {
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i scale = _mm_set1_epi16(factor);
    int32_t i = 0;
    for (; i + 16 <= pairs; i += 16) {
        const __m128i both = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + i));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(both, 4), low4);
        const __m128i low = _mm_and_si128(both, low4);
        const __m128i first = _mm_mullo_epi16(_mm_unpacklo_epi8(high, low), scale);
        const __m128i second = _mm_mullo_epi16(_mm_unpackhi_epi8(high, low), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * i), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * i + 16), second);
    }
    return i;
}
#endif

}  // namespace

void unpackNibbles(uint8_t* row, const uint8_t* packed, int32_t count, uint8_t factor) {
    const int32_t pairs = count / 2;
    int32_t i = 0;
#if defined(SSE2_LOOPS)
    if (sse2Runs()) {
        i = unpackPairsSse2(row, packed, pairs, factor);
    }
#endif
#if !defined(__SSE2__)
    // Without SSE2 the byte loop below stays a byte loop: two packed bytes at a
    // time instead (after the SSE2 steps, or all where the processor has none), spread into
    // the four bytes of a word (no pixel exceeds 255 after the factor, so the multiply carries
    // nothing from byte to byte), stored little-endian.
    for (; i + 2 <= pairs; i += 2) {
        const uint32_t spread = packed[i] | static_cast<uint32_t>(packed[i + 1]) << 16;
        const uint32_t pixels = (((spread >> 4) & 0x000F000Fu) | ((spread & 0x000F000Fu) << 8)) * factor;
        const uint8_t bytes[4] = {static_cast<uint8_t>(pixels), static_cast<uint8_t>(pixels >> 8),
                                  static_cast<uint8_t>(pixels >> 16), static_cast<uint8_t>(pixels >> 24)};
        std::memcpy(row + 2 * i, bytes, sizeof bytes);
    }
#endif
    for (; i < pairs; ++i) {
        const uint8_t both = packed[i];
        row[2 * i] = static_cast<uint8_t>((both >> 4) * factor);
        row[2 * i + 1] = static_cast<uint8_t>((both & 0x0F) * factor);
    }
    if (count % 2 == 1) {
        row[count - 1] = static_cast<uint8_t>((packed[pairs] >> 4) * factor);
    }
}

uint8_t nibbleFactor(const BmpInfo* info) {
    return info->biClrUsed == 0 ? 17 : 1;
}
