// The copy of rows between buffers: from the read-ahead into the stripe, from the stripe into
// the gathered writes, and the host's copies between the stripe and its image. On 32-bit
// Windows memcpy is a call into the C library, whose loop over 16-byte registers is what the
// module can do itself, less the call. Under Wine the module's own loops copy short blocks in
// less time than that call, and the processor's string copy, where the processor reports it
// fast, copies long ones in less; AVX registers take half the SSE2 loop's steps on a row of a
// few hundred bytes (docs/performance.md, "Where the time goes", has the figures). So
// there a long block goes to the string copy where it is fast, one of 32 bytes or more through
// AVX registers where they run, one of 16 bytes or more through SSE2 registers where the
// processor has them, the rest to memcpy. Elsewhere the library's memcpy makes the same
// choices itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/VectorLoops.h"

#if defined(_WIN32) && defined(__i386__)
#include <cpuid.h>
#endif

#if defined(SSE2_LOOPS)
// `count` bytes, at least `width`, from `from` to `to`, which do not overlap: four registers of
// `width` bytes a step, then one, then the last register's worth of the block, which may cover
// some bytes that a step has written. Inlined into a routine compiled for the registers.
template <ptrdiff_t width>
__attribute__((always_inline)) inline void copyBytesBy(uint8_t* to, const uint8_t* from, uint32_t count) {
    // A register loaded from and stored to any address.
    typedef long long Lanes __attribute__((vector_size(width), aligned(1), may_alias));
    const uint8_t* const lastStep = from + count - width;
    const uint8_t* const end = from + count;
    for (; end - from >= 4 * width; from += 4 * width, to += 4 * width) {
        const Lanes a = *reinterpret_cast<const Lanes*>(from);
        const Lanes b = *reinterpret_cast<const Lanes*>(from + width);
        const Lanes c = *reinterpret_cast<const Lanes*>(from + 2 * width);
        const Lanes d = *reinterpret_cast<const Lanes*>(from + 3 * width);
        *reinterpret_cast<Lanes*>(to) = a;
        *reinterpret_cast<Lanes*>(to + width) = b;
        *reinterpret_cast<Lanes*>(to + 2 * width) = c;
        *reinterpret_cast<Lanes*>(to + 3 * width) = d;
    }
    for (; from < lastStep; from += width, to += width) {
        *reinterpret_cast<Lanes*>(to) = *reinterpret_cast<const Lanes*>(from);
    }
    to += lastStep - from;
    *reinterpret_cast<Lanes*>(to) = *reinterpret_cast<const Lanes*>(lastStep);
}

// Through 16-byte SSE2 registers.
SSE2_LOOP inline void copyBytesSse2(uint8_t* to, const uint8_t* from, uint32_t count) {
    copyBytesBy<16>(to, from, count);
}
#endif

#if defined(_WIN32) && defined(__i386__)
// Through 32-byte AVX registers, where the processor and the system have them: a row of a few
// hundred bytes then takes half the steps.
AVX_LOOP inline void copyBytesAvx(uint8_t* to, const uint8_t* from, uint32_t count) {
    copyBytesBy<32>(to, from, count);
}
#endif

#if defined(_WIN32) && defined(__i386__)
// Blocks from this size on go to the string copy where it is fast.
const uint32_t stringCopyBytes = 1024;

// CPUID leaf 7, EBX bit 9: the processor's REP MOVSB is as fast as an SSE2 or AVX loop on long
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
    if (count >= 32 && avxRuns()) {
        copyBytesAvx(static_cast<uint8_t*>(to), static_cast<const uint8_t*>(from), count);
        return;
    }
    if (count >= 16 && sse2Runs()) {
        copyBytesSse2(static_cast<uint8_t*>(to), static_cast<const uint8_t*>(from), count);
        return;
    }
#endif
    std::memcpy(to, from, count);
}
