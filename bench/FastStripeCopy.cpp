#include "FastStripeCopy.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "base/ResultCodes.h"
#include "platform/CopyBytes.h"

namespace {

uint32_t loadWord(const uint8_t* from) {
    uint32_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

void storeWord(uint8_t* to, uint32_t word) {
    std::memcpy(to, &word, sizeof word);
}

// Pixels whose three samples lie side by side in both, in the stripe in the reverse of the
// image's order (a file's blue, green, red): each triple moves with its outer bytes swapped,
// which is its own inverse, so one loop serves both ways. The compiler does not vectorise the
// byte loop: five pixels at a time by one byte shuffle where the processor has one (SSSE3,
// asked at run time), else four as three little-endian words, the rest one by one.
#if defined(__x86_64__) || defined(__i386__)
#define byteShuffleRuns() __builtin_cpu_supports("ssse3")

// A shuffle step moves five pixels (15 bytes) but loads and stores 16: the byte past them, the
// next pixel's first, is read and written again by the step or the loop after. So the steps
// end at least a pixel before the row's end.
const int32_t shufflePixels = 5;
const int32_t shuffleBytesPast = 1;

// Pointers and a 32-bit count: a 64-bit index takes two of the 32-bit build's few registers and
// spills to the stack in every step. Returns the pixels moved.
__attribute__((target("ssse3"))) int32_t swapOuterFiveAtATime(const uint8_t* from, uint8_t* to, int32_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    const int32_t steps = count > 0 ? (count * 3 - shuffleBytesPast) / (shufflePixels * 3) : 0;
    const uint8_t* const end = from + steps * shufflePixels * 3;
    for (; from != end; from += shufflePixels * 3, to += shufflePixels * 3) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(samples, order));
    }
    return steps * shufflePixels;
}
#endif

void swapOuterOfTriples(const uint8_t* from, uint8_t* to, int32_t count) {
    int32_t col = 0;
#if defined(byteShuffleRuns)
    if (byteShuffleRuns()) {
        col = swapOuterFiveAtATime(from, to, count);
    }
#endif
    for (; col + 4 <= count; col += 4) {
        const uint32_t a = loadWord(from + col * 3);  // b0 g0 r0 b1
        const uint32_t b = loadWord(from + col * 3 + 4);  // g1 r1 b2 g2
        const uint32_t c = loadWord(from + col * 3 + 8);  // r2 b3 g3 r3
        storeWord(to + col * 3, ((a >> 16) & 0xFF) | (a & 0xFF00) | ((a & 0xFF) << 16) | ((b & 0xFF00) << 16));
        storeWord(to + col * 3 + 4, (b & 0xFF) | ((a >> 24) << 8) | ((c & 0xFF) << 16) | (b & 0xFF000000u));
        storeWord(to + col * 3 + 8, ((b >> 16) & 0xFF) | ((c >> 24) << 8) | (c & 0xFF0000) | ((c & 0xFF00) << 16));
    }
    for (; col < count; ++col) {
        to[col * 3] = from[col * 3 + 2];
        to[col * 3 + 1] = from[col * 3 + 1];
        to[col * 3 + 2] = from[col * 3];
    }
}

#if defined(byteShuffleRuns)
// Streamed steps run on rows of this many pixels or more: up to 15 go before the first aligned
// step, and a shorter row has few steps.
const int32_t streamedRowPixels = 64;

// The bytes of two 16-byte windows that two shuffles pick, side by side in one register.
__attribute__((target("ssse3"))) inline __m128i pickSamples(const uint8_t* a, const uint8_t* b, __m128i maskA,
                                                            __m128i maskB) {
    const __m128i windowA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i windowB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return _mm_or_si128(_mm_shuffle_epi8(windowA, maskA), _mm_shuffle_epi8(windowB, maskB));
}

// Sixteen pixels per step into 16-byte aligned image memory, stored past the cache: an opened
// image is written once, and a large one does not fit the cache, so loading its lines before
// each store would double its traffic. An output register's samples come from 18 bytes of the
// stripe, picked by two shuffles of two overlapping loads within the step's 48 bytes (the last
// load ends at the step's last byte). Returns the pixels moved from `from`, which `to` starts
// at a pixel boundary aligned to 16 bytes.
__attribute__((target("ssse3"))) int32_t streamSwappedSixteens(const uint8_t* from, uint8_t* to, int32_t count) {
    const __m128i firstA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i firstB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15);
    const __m128i secondA = _mm_setr_epi8(1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1, -1);
    const __m128i secondB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15, 14);
    const __m128i thirdA = _mm_setr_epi8(0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1, -1, 15);
    const __m128i thirdB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 15, 14, -1);
    const int32_t steps = count / 16;
    const uint8_t* const end = from + steps * 48;
    for (; from != end; from += 48, to += 48) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), pickSamples(from, from + 2, firstA, firstB));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), pickSamples(from + 15, from + 17, secondA, secondB));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), pickSamples(from + 30, from + 32, thirdA, thirdB));
    }
    _mm_sfence();  // streamed stores are ordered apart from others: make them visible before the rest
    return steps * 16;
}
#endif

void openReversedTriples(const uint8_t* stripe, uint8_t* image, int32_t count) {
#if defined(byteShuffleRuns)
    if (count >= streamedRowPixels && byteShuffleRuns()) {
        // The first pixel whose image address is a multiple of 16: 3 * 11 is 1 modulo 16.
        const int32_t head = static_cast<int32_t>((16 - (reinterpret_cast<uintptr_t>(image) & 15)) * 11 % 16);
        swapOuterOfTriples(stripe, image, head);
        const int32_t moved = head + streamSwappedSixteens(stripe + head * 3, image + head * 3, count - head);
        swapOuterOfTriples(stripe + moved * 3, image + moved * 3, count - moved);
        return;
    }
#endif
    swapOuterOfTriples(stripe, image, count);
}

// The layouts moved here a row at a time.
enum RowMove { rowOfBytes, rowOfReversedTriples, rowLeftToPlainMoves };

RowMove rowMoveOf(const StripeLayout& layout, const HostImage& image, const StripeClip& clip) {
    if (image.mode != modeRGB) {
        return layout.pixelStep == 1 ? rowOfBytes : rowLeftToPlainMoves;
    }
    const bool allPlanes = clip.planeFirst == 0 && clip.planeLast == 2;
    // Blue, green, red on consecutive bytes, wherever the blue lies in the pixel.
    const int32_t red = layout.planeOrder[0] * layout.planeStep;
    const bool reversed = layout.planeOrder[1] * layout.planeStep == red - 1 && layout.planeOrder[2] * layout.planeStep == red - 2;
    return allPlanes && layout.pixelStep == 3 && reversed ? rowOfReversedTriples : rowLeftToPlainMoves;
}

// Bitmap rows that start at the image's left edge in both: their bytes hold the same eight
// columns, so every byte whose columns all lie in the area moves whole.
bool alignedBits(const StripeLayout& layout, const StripeClip& clip) {
    return layout.area.left == 0 && clip.colFirst == 0;
}

}  // namespace

void fastCopyStripeToImage(const StripeLayout& layout, const uint8_t* pixels, HostImage* image) {
    StripeClip clip;
    if (!clipStripeArea(layout, *image, &clip)) {
        return;
    }
    if (image->mode == modeBitmap) {
        if (alignedBits(layout, clip)) {
            const int whole = clip.colEnd / 8;
            for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
                copyBytes(&image->pixels[imageSampleIndex(*image, row, 0, 0)], pixels + stripeRowOffset(layout, row),
                          static_cast<uint32_t>(whole));
            }
            clip.colFirst = whole * 8;
        }
        if (clip.colFirst < clip.colEnd) {
            copyStripeClip(layout, clip, pixels, image);
        }
        return;
    }
    const RowMove move = rowMoveOf(layout, *image, clip);
    if (move == rowLeftToPlainMoves) {
        copyStripeClip(layout, clip, pixels, image);
        return;
    }
    const int32_t count = clip.colEnd - clip.colFirst;
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const uint8_t* const stripeRow = pixels + stripeRowOffset(layout, row);
        uint8_t* const imageRow = &image->pixels[imageSampleIndex(*image, row, clip.colFirst, 0)];
        if (move == rowOfBytes) {
            copyBytes(imageRow, stripeRow + stripeSampleOffset(layout, *image, clip.colFirst, 0),
                      static_cast<uint32_t>(count));
        } else {
            openReversedTriples(stripeRow + stripeSampleOffset(layout, *image, clip.colFirst, 2), imageRow, count);
        }
    }
}

void fastFillStripeFromImage(const StripeLayout& layout, const HostImage& image, uint8_t* pixels) {
    StripeClip clip;
    if (!clipStripeArea(layout, image, &clip)) {
        return;
    }
    if (image.mode == modeBitmap) {
        if (alignedBits(layout, clip)) {
            const int whole = clip.colEnd / 8;
            for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
                copyBytes(pixels + stripeRowOffset(layout, row), &image.pixels[imageSampleIndex(image, row, 0, 0)],
                          static_cast<uint32_t>(whole));
            }
            clip.colFirst = whole * 8;
        }
        if (clip.colFirst < clip.colEnd) {
            fillStripeClip(layout, clip, image, pixels);
        }
        return;
    }
    const RowMove move = rowMoveOf(layout, image, clip);
    if (move == rowLeftToPlainMoves) {
        fillStripeClip(layout, clip, image, pixels);
        return;
    }
    const int32_t count = clip.colEnd - clip.colFirst;
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        uint8_t* const stripeRow = pixels + stripeRowOffset(layout, row);
        const uint8_t* const imageRow = &image.pixels[imageSampleIndex(image, row, clip.colFirst, 0)];
        if (move == rowOfBytes) {
            copyBytes(stripeRow + stripeSampleOffset(layout, image, clip.colFirst, 0), imageRow,
                      static_cast<uint32_t>(count));
        } else {
            swapOuterOfTriples(imageRow, stripeRow + stripeSampleOffset(layout, image, clip.colFirst, 2), count);
        }
    }
}
