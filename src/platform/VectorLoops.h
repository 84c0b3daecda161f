// Loops over 16-byte SSE2 registers and 32-byte AVX ones, each instruction set named once: a
// loop is marked SSE2_LOOP or AVX_LOOP and runs only where sse2Runs() or avxRuns() answers
// true. SSE2_LOOPS is defined where SSE2 loops can be built at all (x86); elsewhere neither
// kind exists and the plain loops run. The 32-bit build is made for processors without SSE2,
// so there an SSE2 loop is compiled for SSE2 alone and runs only where the processor reports
// it; the 64-bit build always has SSE2. AVX is asked for at run time in both builds.
#pragma once

#if defined(__SSE2__) || defined(__i386__)
#define SSE2_LOOPS
#include <emmintrin.h>
#endif

#if defined(__SSE2__)
#define SSE2_LOOP
inline bool sse2Runs() {
    return true;
}
#elif defined(__i386__)
#define SSE2_LOOP __attribute__((target("sse2")))
inline bool sse2Runs() {
    return __builtin_cpu_supports("sse2");
}
#endif

#if defined(SSE2_LOOPS)
// Built for AVX and run only where the processor has it and the system saves its registers.
// Asked once, when the program or library is loaded; the check's own table is filled first,
// whatever the order of loading.
#define AVX_LOOP __attribute__((target("avx")))
inline const bool avxAtLoad = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
inline bool avxRuns() {
    return avxAtLoad;
}
#endif
