#include "StripeCopy.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif
#include "base/ResultCodes.h"
#include "platform/CopyBytes.h"

namespace {

// The rows and columns of the area that lie inside the image, as half-open ranges.
struct Clip {
    int rowFirst;
    int rowEnd;
    int colFirst;
    int colEnd;
    int planeFirst;
    int planeLast;
};

bool clipArea(const StripeLayout& layout, const HostImage& image, Clip* clip) {
    // An image without storage for all its rows takes no rows.
    if (image.pixels.size() < static_cast<size_t>(image.rowBytes()) * static_cast<size_t>(std::max<int>(image.rows, 0))) {
        return false;
    }
    clip->rowFirst = std::max<int>(layout.area.top, 0);
    clip->rowEnd = std::min<int>(layout.area.bottom, image.rows);
    clip->colFirst = std::max<int>(layout.area.left, 0);
    clip->colEnd = std::min<int>(layout.area.right, image.cols);
    clip->planeFirst = 0;
    clip->planeLast = 0;
    if (image.mode == modeRGB) {
        clip->planeFirst = std::max<int>(layout.firstPlane, 0);
        clip->planeLast = std::min<int>(layout.lastPlane, 2);
    }
    return clip->rowFirst < clip->rowEnd && clip->colFirst < clip->colEnd && clip->planeFirst <= clip->planeLast;
}

int64_t rowOffset(const StripeLayout& layout, int row) {
    return static_cast<int64_t>(row - layout.area.top) * layout.lineStep;
}

int64_t sampleOffset(const StripeLayout& layout, const HostImage& image, int col, int plane) {
    const int64_t pixel = static_cast<int64_t>(col - layout.area.left) * layout.pixelStep;
    return image.mode == modeRGB ? pixel + static_cast<int64_t>(layout.planeOrder[plane]) * layout.planeStep : pixel;
}

size_t imageIndex(const HostImage& image, int row, int col, int plane) {
    const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(image.rowBytes());
    return image.mode == modeRGB ? rowStart + static_cast<size_t>(col) * 3 + static_cast<size_t>(plane)
                                 : rowStart + static_cast<size_t>(col);
}

// Which way a sample goes follows from which side is read-only: from the stripe into the image
// when a file is opened, from the image into the stripe when one is saved.
void moveBytes(const uint8_t* stripe, uint8_t* image, uint32_t count) {
    copyBytes(image, stripe, count);
}

void moveBytes(uint8_t* stripe, const uint8_t* image, uint32_t count) {
    copyBytes(stripe, image, count);
}

void moveByte(const uint8_t* stripe, uint8_t* image) {
    *image = *stripe;
}

void moveByte(uint8_t* stripe, const uint8_t* image) {
    *stripe = *image;
}

// A row of RGB pixels with all three planes: red, green and blue of pixel c lie c * step past
// their first samples in the stripe and at c * 3 + plane in the image. They move pixel by pixel,
// red, green, blue, the order of the per-sample loop, so where samples share a stripe byte the
// same one is written last.
template <typename StripeByte, typename ImageByte>
void moveRgbRow(StripeByte* red, StripeByte* green, StripeByte* blue, ImageByte* image, int64_t count, int64_t step) {
    for (int64_t col = 0; col < count; ++col) {
        moveByte(red + col * step, image + col * 3);
        moveByte(green + col * step, image + col * 3 + 1);
        moveByte(blue + col * step, image + col * 3 + 2);
    }
}

// Pixels whose three samples lie side by side in both, in the stripe in the reverse of the
// image's order (a file's blue, green, red): each triple moves with its outer bytes swapped,
// which is its own inverse, so one loop serves both ways. The compiler does not vectorise the
// byte loop: five pixels at a time by one byte shuffle where the processor has one (SSSE3,
// asked at run time), else four as three little-endian words, the rest one by one.
#if defined(__x86_64__) || defined(__i386__)
#define byteShuffleRuns() __builtin_cpu_supports("ssse3")
// Five pixels per 16 bytes, each sample's byte picked by one shuffle; the sixteenth byte is the
// next store's first. The last stores stop short of the row's end. Pointers and a 32-bit count:
// a 64-bit index takes two of the 32-bit build's few registers and spills to the stack in every
// step. Returns the pixels moved.
__attribute__((target("ssse3"))) int32_t swapOuterFiveAtATime(const uint8_t* from, uint8_t* to, int32_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    // A step reads 16 bytes, a pixel past its five: the last step ends before the last pixel.
    const int32_t steps = count > 5 ? (count - 1) / 5 : 0;
    const uint8_t* const end = from + steps * 15;
    for (; from != end; from += 15, to += 15) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(samples, order));
    }
    return steps * 5;
}
#endif

uint32_t loadWord(const uint8_t* from) {
    uint32_t word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

void storeWord(uint8_t* to, uint32_t word) {
    std::memcpy(to, &word, sizeof word);
}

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
// The bytes of two 16-byte windows that two shuffles pick, side by side in one register.
__attribute__((target("ssse3"))) inline __m128i pickSamples(const uint8_t* a, const uint8_t* b, __m128i maskA,
                                                            __m128i maskB) {
    const __m128i windowA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i windowB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return _mm_or_si128(_mm_shuffle_epi8(windowA, maskA), _mm_shuffle_epi8(windowB, maskB));
}

// Sixteen pixels per step into 16-byte aligned image memory, stored past the cache: an opened
// image is written once, and a large one does not fit the cache, so loading its lines before
// each store would double its traffic. An output register's samples come from 18 bytes of the stripe,
// picked by two shuffles of two overlapping loads within the step's 48 bytes. Returns the
// pixels moved from `from`, which `to` starts at a pixel boundary aligned to 16 bytes.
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

void moveReversedTriples(const uint8_t* stripe, uint8_t* image, int32_t count) {
#if defined(byteShuffleRuns)
    // From 64 pixels: up to 15 go before the first aligned step, and a shorter row has few steps.
    if (count >= 64 && byteShuffleRuns()) {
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

void moveReversedTriples(uint8_t* stripe, const uint8_t* image, int32_t count) {
    swapOuterOfTriples(image, stripe, count);
}

// Moves every byte sample of the clipped area between the stripe and the image's pixels: a whole
// row at once where its samples lie side by side in both, a loop per row for RGB pixels, one
// sample at a time for partial plane ranges. The offsets of a row are worked out once, so a
// large image moves at the speed of a real host's copy loop.
template <typename StripeByte, typename ImageByte>
void moveSamples(const StripeLayout& layout, const HostImage& image, const Clip& clip, StripeByte* stripe,
                 ImageByte* pixels) {
    const int samples = image.mode == modeRGB ? 3 : 1;
    const int64_t imageRowBytes = image.rowBytes();
    const int32_t count = clip.colEnd - clip.colFirst;
    int64_t planeOffset[3] = {0, 0, 0};
    for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
        planeOffset[plane] = sampleOffset(layout, image, clip.colFirst, plane);
    }
    const bool allPlanes = samples == 3 && clip.planeFirst == 0 && clip.planeLast == 2;
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const int64_t stripeRow = rowOffset(layout, row);
        ImageByte* const imageRow = pixels + row * imageRowBytes + static_cast<int64_t>(clip.colFirst) * samples;
        if (samples == 1 && layout.pixelStep == 1) {
            moveBytes(stripe + (stripeRow + planeOffset[0]), imageRow, static_cast<uint32_t>(count));
        } else if (allPlanes) {
            StripeByte* const red = stripe + (stripeRow + planeOffset[0]);
            StripeByte* const green = stripe + (stripeRow + planeOffset[1]);
            StripeByte* const blue = stripe + (stripeRow + planeOffset[2]);
            if (layout.pixelStep == 3 && green == red - 1 && blue == red - 2) {
                moveReversedTriples(blue, imageRow, count);  // the usual layout of a BMP stripe
            } else if (layout.pixelStep == 3) {
                moveRgbRow(red, green, blue, imageRow, count, 3);  // the usual step, fixed for the compiler
            } else {
                moveRgbRow(red, green, blue, imageRow, count, layout.pixelStep);
            }
        } else {
            for (int64_t col = 0; col < count; ++col) {
                for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
                    moveByte(stripe + (stripeRow + planeOffset[plane] + col * layout.pixelStep),
                             imageRow + (col * samples + plane));
                }
            }
        }
    }
}

// Bitmap rows that start at the image's left edge in both: their bytes hold the same eight
// columns, so every byte whose columns all lie in the area moves whole.
bool alignedBits(const StripeLayout& layout, const Clip& clip) {
    return layout.area.left == 0 && clip.colFirst == 0;
}

uint8_t bitMask(int bit) {
    return static_cast<uint8_t>(0x80 >> (bit % 8));
}

}  // namespace

StripeLayout stripeLayoutOf(const FormatParamBlock& block) {
    StripeLayout layout;
    layout.area = block.area;
    layout.firstPlane = block.firstPlane;
    layout.lastPlane = block.lastPlane;
    layout.pixelStep = block.pixelStep;
    layout.lineStep = block.lineStep;
    layout.planeStep = block.planeStep;
    std::memcpy(layout.planeOrder, block.planeOrder, sizeof layout.planeOrder);
    return layout;
}

bool stripeSpan(const StripeLayout& layout, const HostImage& image, int64_t* lowest, int64_t* end) {
    Clip clip;
    if (!clipArea(layout, image, &clip)) {
        return false;
    }
    // Every offset is linear in row, column and plane, so the extremes lie at the corners.
    const int64_t rowA = rowOffset(layout, clip.rowFirst);
    const int64_t rowB = rowOffset(layout, clip.rowEnd - 1);
    int64_t low = std::min(rowA, rowB);
    int64_t high = std::max(rowA, rowB);
    if (image.mode == modeBitmap) {
        low += (clip.colFirst - layout.area.left) / 8;
        high += (clip.colEnd - 1 - layout.area.left) / 8;
    } else {
        int64_t sampleLow = INT64_MAX;
        int64_t sampleHigh = INT64_MIN;
        for (int col : {clip.colFirst, clip.colEnd - 1}) {
            for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
                sampleLow = std::min(sampleLow, sampleOffset(layout, image, col, plane));
                sampleHigh = std::max(sampleHigh, sampleOffset(layout, image, col, plane));
            }
        }
        low += sampleLow;
        high += sampleHigh;
    }
    *lowest = low;
    *end = high + 1;
    return true;
}

void copyStripeToImage(const StripeLayout& layout, const uint8_t* pixels, HostImage* image) {
    Clip clip;
    if (!clipArea(layout, *image, &clip)) {
        return;
    }
    if (image->mode != modeBitmap) {
        moveSamples(layout, *image, clip, pixels, image->pixels.data());
        return;
    }
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const uint8_t* source = pixels + rowOffset(layout, row);
        int col = clip.colFirst;
        if (alignedBits(layout, clip)) {
            const int whole = clip.colEnd / 8;
            copyBytes(&image->pixels[imageIndex(*image, row, 0, 0)], source, static_cast<uint32_t>(whole));
            col = whole * 8;
        }
        for (; col < clip.colEnd; ++col) {
            const int bit = col - layout.area.left;
            uint8_t& target = image->pixels[imageIndex(*image, row, col / 8, 0)];
            if (source[bit / 8] & bitMask(bit)) {
                target = static_cast<uint8_t>(target | bitMask(col));
            } else {
                target = static_cast<uint8_t>(target & ~bitMask(col));
            }
        }
    }
}

void fillStripeFromImage(const StripeLayout& layout, const HostImage& image, uint8_t* pixels) {
    Clip clip;
    if (!clipArea(layout, image, &clip)) {
        return;
    }
    if (image.mode != modeBitmap) {
        moveSamples(layout, image, clip, pixels, image.pixels.data());
        return;
    }
    const int firstByte = (clip.colFirst - layout.area.left) / 8;
    const int lastByte = (clip.colEnd - 1 - layout.area.left) / 8;
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        uint8_t* target = pixels + rowOffset(layout, row);
        int byte = firstByte;
        if (alignedBits(layout, clip)) {
            byte = clip.colEnd / 8;
            copyBytes(target, &image.pixels[imageIndex(image, row, 0, 0)], static_cast<uint32_t>(byte));
        }
        for (; byte <= lastByte; ++byte) {
            uint8_t value = 0;
            for (int bit = byte * 8; bit < byte * 8 + 8; ++bit) {
                const int col = layout.area.left + bit;
                if (col >= clip.colFirst && col < clip.colEnd &&
                    (image.pixels[imageIndex(image, row, col / 8, 0)] & bitMask(col))) {
                    value = static_cast<uint8_t>(value | bitMask(bit));
                }
            }
            target[byte] = value;
        }
    }
}
