// Loops over 16-byte SSE2 registers and 32-byte AVX ones. The 32-bit build is made for
// processors without SSE2, so there an SSE2 loop is compiled for SSE2 alone and runs only where
// the processor reports it; the 64-bit build always has SSE2. AVX loops are asked for at run
// time in both builds.
#pragma once

#if defined(__SSE2__) || defined(__i386__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
#define VECTOR_LOOP
#define vectorLoopRuns() true
#elif defined(__i386__)
#define VECTOR_LOOP __attribute__((target("sse2")))
#define vectorLoopRuns() __builtin_cpu_supports("sse2")
#endif

#if defined(__SSE2__) || defined(__i386__)
// Loops over 32-byte AVX registers, built for them and run only where the processor has AVX and
// the system saves its registers. Asked once, when the program or library is loaded; the
// check's own table is filled first, whatever the order of loading.
#define WIDE_VECTOR_LOOP __attribute__((target("avx")))
inline const bool wideVectorsRun = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#endif
