// The copy of rows between buffers: from the read-ahead into the stripe, from the stripe into
// the gathered writes, and the host's copies between the stripe and its image. On 32-bit
// Windows memcpy is a call into the C library, whose loop over 16-byte registers is what the
// module can do itself, less the call. Measured under Wine: blocks below a kilobyte copy in
// about two thirds of its time in the module's own SSE2 loop, longer ones in about two thirds
// of it with the processor's string copy where the processor reports that copy fast. So there
// a long block goes to the string copy where it is fast, one of 16 bytes or more through SSE2
// registers where the processor has them, the rest to memcpy. Elsewhere the library's memcpy
// makes the same choices itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/VectorLoops.h"

#if defined(_WIN32) && defined(__i386__)
#include <cpuid.h>
#endif

#if defined(vectorLoopRuns)
// `count` bytes, at least 16, from `from` to `to`, which do not overlap: 64 bytes a step, then
// 16, then the last 16 bytes of the block, which may cover some that a step has written.
VECTOR_LOOP inline void copyBytesInVectors(uint8_t* to, const uint8_t* from, uint32_t count) {
    const uint8_t* const lastStep = from + count - 16;
    const uint8_t* const end = from + count;
    for (; end - from >= 64; from += 64, to += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 48), d);
    }
    for (; from < lastStep; from += 16, to += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    to += lastStep - from;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastStep)));
}
#endif

#if defined(_WIN32) && defined(__i386__)
// Blocks from this size on go to the string copy where it is fast.
const uint32_t stringCopyBytes = 1024;

// CPUID leaf 7, EBX bit 9: the processor's REP MOVSB is as fast as a vector loop on long
// blocks. Asked once, when the program or library is loaded.
inline bool stringCopyIsFast() {
    unsigned int eax, ebx, ecx, edx;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & (1u << 9)) != 0;
}
inline const bool fastStringCopy = stringCopyIsFast();
#endif

// memcpy's contract: the blocks do not overlap.
inline void copyBytes(void* to, const void* from, uint32_t count) {
#if defined(_WIN32) && defined(__i386__)
    if (count >= stringCopyBytes && fastStringCopy) {
        asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
        return;
    }
    if (count >= 16 && vectorLoopRuns()) {
        copyBytesInVectors(static_cast<uint8_t*>(to), static_cast<const uint8_t*>(from), count);
        return;
    }
#endif
    std::memcpy(to, from, count);
}
