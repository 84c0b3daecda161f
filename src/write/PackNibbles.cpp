#include "write/PackNibbles.h"

#include "platform/VectorLoops.h"

namespace {

#if defined(SSE2_LOOPS)
// Thirty-two pixels a step into sixteen packed bytes, each 16-bit lane's pair joined in its low
// byte. A step reads its pixels before it stores, and stores below every pixel a later step
// reads, so `packed` may overlap `pixels` from below.
SSE2_LOOP int32_t packPairsSse2(uint8_t* packed, const uint8_t* pixels, int32_t pairs) {
    const __m128i high4 = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    int32_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 2 * k));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 2 * k + 16));
        const __m128i outside = _mm_and_si128(_mm_or_si128(first, second), high4);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) != 0xFFFF) {
            break;
        }
        const __m128i firstPairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(first, 4), _mm_srli_epi16(first, 8)), lowByte);
        const __m128i secondPairs = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(second, 4), _mm_srli_epi16(second, 8)), lowByte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + k), _mm_packus_epi16(firstPairs, secondPairs));
    }
    return k;
}
#endif

}  // namespace

int32_t packNibbles(uint8_t* packed, const uint8_t* pixels, int32_t pairs) {
    int32_t k = 0;
#if defined(SSE2_LOOPS)
    if (sse2Runs()) {
        k = packPairsSse2(packed, pixels, pairs);
    }
#endif
#if !defined(__SSE2__)
    // Without SSE2 a byte loop stays a byte loop: four pixels at a time instead
    // (after the SSE2 steps, or all where the processor has none), as one word.
    for (; k + 2 <= pairs; k += 2) {
        const uint32_t four = pixels[2 * k] | static_cast<uint32_t>(pixels[2 * k + 1]) << 8 |
                              static_cast<uint32_t>(pixels[2 * k + 2]) << 16 |
                              static_cast<uint32_t>(pixels[2 * k + 3]) << 24;
        if ((four & 0xF0F0F0F0u) != 0) {
            break;
        }
        const uint32_t joined = four << 4 | four >> 8;  // pixel pairs in bytes 0 and 2
        packed[k] = static_cast<uint8_t>(joined);
        packed[k + 1] = static_cast<uint8_t>(joined >> 16);
    }
#endif
    return k;
}
