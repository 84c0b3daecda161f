#include "write/RowWriters.h"

#include <cstring>

#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"
#include "platform/VectorLoops.h"
#include "write/RleEncoders.h"
#include "write/SaveStart.h"

namespace {

// A raw row goes out in one write straight from the stripe. The bytes past the last pixel
// (and the unused low bits of a 1-bit row's last byte) are cleared in place first, so that
// the file never carries what the buffer happened to hold: the stripe is the module's own
// buffer, and the host fills it afresh for every band.
void writeRawRow(ModuleGlobals* globals, uint8_t* row, const BmpInfo* info) {
    const int32_t pixelBits = info->biWidth * info->biBitCount;
    const int32_t pixelBytes = (pixelBits + 7) / 8;
    const int32_t spareBits = pixelBytes * 8 - pixelBits;
    if (spareBits != 0) {
        row[pixelBytes - 1] = static_cast<uint8_t>(row[pixelBytes - 1] & (0xFF << spareBits));
    }
    std::memset(row + pixelBytes, 0, static_cast<size_t>(globals->lineBytes - pixelBytes));
    writeBlock(globals, row, globals->lineBytes);
}

// A 4-bit pixel as packed: values a nibble cannot hold become `black`, the first black entry.
uint8_t packedNibble(uint8_t value, uint8_t black) {
    return value < 16 ? value : black;
}

#if defined(vectorLoopRuns)
// Thirty-two pixels a step into sixteen packed bytes, each 16-bit lane's pair joined in its low
// byte, up to the first step in which some pixel needs the black substitute. Reads stop at the
// last whole pair, writes at the last whole step. Returns the packed bytes done.
VECTOR_LOOP int32_t packThirtyTwoAtATime(uint8_t* packed, const uint8_t* row, int32_t pairs) {
    const __m128i high4 = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    int32_t k = 0;
    for (; k + 16 <= pairs; k += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * k));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * k + 16));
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

// Pairs of pixels into the pack buffer, the left one in the high four bits, then one write.
// Columns past the image are fill, written as 0 without being read.
void writePackedRow(ModuleGlobals* globals, const uint8_t* row, const BmpInfo* info) {
    // Held in locals: a store into the pack buffer could otherwise change the globals, so the
    // loop would read them again for every byte. blackIndex is below 16 whenever the layout
    // counted entries; the mask keeps a value left from an earlier image inside its nibble.
    uint8_t* const packed = globals->packPtr;
    const int32_t rowBytes = globals->diskRowBytes;
    const uint8_t black = static_cast<uint8_t>(globals->blackIndex & 0x0F);
    const int32_t width = info->biWidth;
    const int32_t pairs = width / 2;
    int32_t k = 0;
#if defined(vectorLoopRuns)
    if (vectorLoopRuns()) {
        k = packThirtyTwoAtATime(packed, row, pairs);
    }
#endif
#if !defined(__SSE2__)
    // Without vector registers the byte loop below stays a byte loop: four pixels at a time
    // instead (after the vector steps, or all where the processor has none), as one word, up
    // to the first four of which one needs the black substitute.
    for (; k + 2 <= pairs; k += 2) {
        const uint32_t four = row[2 * k] | static_cast<uint32_t>(row[2 * k + 1]) << 8 |
                              static_cast<uint32_t>(row[2 * k + 2]) << 16 | static_cast<uint32_t>(row[2 * k + 3]) << 24;
        if ((four & 0xF0F0F0F0u) != 0) {
            break;
        }
        const uint32_t joined = four << 4 | four >> 8;  // pixel pairs in bytes 0 and 2
        packed[k] = static_cast<uint8_t>(joined);
        packed[k + 1] = static_cast<uint8_t>(joined >> 16);
    }
#endif
    for (; k < pairs; ++k) {
        packed[k] = static_cast<uint8_t>(packedNibble(row[2 * k], black) << 4 | packedNibble(row[2 * k + 1], black));
    }
    int32_t filled = pairs;
    if (width % 2 == 1) {
        packed[filled++] = static_cast<uint8_t>(packedNibble(row[width - 1], black) << 4);
    }
    std::memset(packed + filled, 0, static_cast<size_t>(rowBytes - filled));
    writeBlock(globals, packed, rowBytes);
}

}  // namespace

void writeImageRow(ModuleGlobals* globals, uint8_t* row) {
    const BmpInfo* info = savedInfo(globals);
    const uint32_t width = static_cast<uint32_t>(info->biWidth);
    switch (info->biCompression) {
        case compressRle8:
            encodeRle8Row(globals, row, width, true);
            break;
        case compressRle4:
            encodeRle4Row(globals, row, width, true);
            break;
        default:
            if (info->biBitCount == 4) {
                writePackedRow(globals, row, info);
            } else {
                writeRawRow(globals, row, info);
            }
            break;
    }
}
