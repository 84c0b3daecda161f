// Packing 4-bit pixels, the host's one a byte, into two a byte as a 4-bit file row holds them:
// the way from the host to the file, shared by the packed rows of uncompressed files and the
// pairs of the RLE4 encoder (read/UnpackNibbles.h goes the other way).
#pragma once

#include <cstdint>

// Packs pairs of `pixels` into `packed`, the left pixel in the high four bits, many pairs a
// step (sixteen in SSE2 registers where the processor has them, else two in a word), up to the
// first step in which a pixel exceeds 15: the callers have their own rules for those. `packed`
// may be `pixels` itself or lie below it. Returns the pairs packed.
int32_t packNibbles(uint8_t* packed, const uint8_t* pixels, int32_t pairs);
