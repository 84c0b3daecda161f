// Fast paths of the RLE decoders. A painter paints runs and absolute runs that the read-ahead
// holds, from a cursor into the row, and stops before any other code and before any code it is
// not built for. It checks no bound as it goes: the decoder hands it the held codes only where
// they and the row leave it its two margins, and it starts a code only while they still do.
//   loadMargin:  the most bytes it loads from the first byte of the code it is on; the code's
//                own bytes lie within them, so every code it starts is held whole.
//   storeMargin: the most bytes it stores from the cursor; every pixel of the codes it paints
//                in one step lies within them, so a cursor that far below the row's bound
//                paints nothing past the bound and stores nothing past the row.
// Bytes it stores past the pixels it paints are painted over by the codes that follow, or
// cleared with the rest of the row.
#pragma once

#include <cstdint>

// The codes and the row handed to a painter. On return `next` and `out` stand after the last
// code it painted.
struct RleSpan {
    const uint8_t* next;      // the code it is on
    const uint8_t* lastCode;  // the last place a code may start: the held bytes' end less loadMargin
    uint8_t* out;             // the cursor
    uint8_t* lastOut;         // the last place the cursor may be at a code: the bound less storeMargin
    uint8_t factor;           // RLE4: a pixel v is stored as v × factor
};

// No painter's store margin is larger.
const int32_t rleLargestStoreMargin = 256;

struct RlePainter {
    void (*paint)(RleSpan* span);
    int32_t loadMargin;
    int32_t storeMargin;
};

// The painters by what they are built for. The decoder picks one from the codes it holds;
// tests may name one instead.
enum RlePainterKind {
    rlePaintNone,        // the decoder's own code-by-code reading alone
    rlePaintShortCodes,  // runs and absolute runs of at most 16 pixels, one 16-byte store each
    rlePaintMediumCodes, // runs and absolute runs of at most 64 pixels, in 16-byte stores
    rlePaintMixedCodes,  // RLE8 runs and absolute runs, those of at most 16 pixels without a branch between
    rlePaintRunGroups,   // runs up to eight at a time where they paint 16 pixels or fewer (RLE8), 240 (RLE4) (AVX)
    rlePaintAnyCodes,    // every run and absolute run, in 16-byte steps
    rlePaintWideAnyCodes, // every RLE8 run and absolute run, in 32-byte steps (AVX)
    rlePaintWords,       // every run and absolute run in 32-bit words, for processors without SSE2
    rlePaintByCodes,     // tests: no painter named, the decoder picks
};

// The painter of that kind for the depth on this processor, or null where there is none.
const RlePainter* rlePainter(RlePainterKind kind, bool nibbles);

// Held bytes that the choice of a row's painter looks at: its first codes, up to this many.
const int32_t rleSampleBytes = 64;

// The painter for the codes held in [next, end), from what its first codes are: long codes (a
// screenshot, or a picture an encoder wrote with long absolute runs), short runs and absolute
// runs mixed, or short runs alone (a dithered picture written without absolute runs); one this
// processor runs.
RlePainterKind rlePainterForCodes(const uint8_t* next, const uint8_t* end, bool nibbles);
