#include "read/RlePainters.h"

#include <cstring>
#if defined(__SSE2__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "format/RleCodes.h"
#include "platform/VectorLoops.h"
#include "read/UnpackNibbles.h"

namespace {

// The longest code of a stream: an absolute run of 255 pixels and its pad.
constexpr int32_t longestCode(bool nibbles) {
    return rleCodeBytes + rleAbsoluteRunBytes(nibbles, rleLongestCount);
}

// Stores of 16 bytes: the painters' step.
const int32_t wideBytes = 16;

// `bytes` in whole steps of `step`.
constexpr int32_t wholeSteps(int32_t bytes, int32_t step) {
    return (bytes + step - 1) / step * step;
}

// A code of 255 pixels painted in whole 16-byte stores.
const int32_t mostStored = wholeSteps(rleLongestCount, wideBytes);

// Words: every run and absolute run with 8-byte and 16-byte copies, at least leastFill bytes
// a run and leastCopy an absolute run, then whole 16-byte steps: most codes fit the least, so
// their lengths, which vary from code to code, decide no branch. RLE8 runs longer than
// longFill are filled by the library, whose long fills are faster still; RLE4 absolute runs
// are unpacked exactly. Built for every processor: it is the one that runs without SSE2.
const int32_t leastFill = 2 * wideBytes;
const int32_t leastCopy = 4 * wideBytes;
const int32_t longFill = 64;
template <bool nibbles>
constexpr int32_t wordsLoadMargin = rleCodeBytes + (nibbles ? mostStored / 2 : mostStored);
const int32_t wordsStoreMargin = mostStored;
static_assert(wordsLoadMargin<false> >= longestCode(false) && wordsLoadMargin<true> >= longestCode(true),
              "a code the words painter starts is held whole");
static_assert(wordsStoreMargin >= leastCopy && wordsStoreMargin >= leastFill &&
                  wordsStoreMargin >= wholeSteps(rleLongestCount, wideBytes),
              "the words painter's stores of a 255-pixel code stay within its store margin");
static_assert(wordsLoadMargin<false> >= rleCodeBytes + wholeSteps(rleLongestCount, wideBytes),
              "the words painter's copy of a 255-pixel absolute run loads within its load margin");

void fillWide(uint8_t* out, int32_t pixels, uint64_t pattern) {
    for (int32_t i = 0; i < leastFill; i += static_cast<int32_t>(sizeof pattern)) {
        std::memcpy(out + i, &pattern, sizeof pattern);
    }
    for (int32_t i = leastFill; i < pixels; i += wideBytes) {
        std::memcpy(out + i, &pattern, sizeof pattern);
        std::memcpy(out + i + sizeof pattern, &pattern, sizeof pattern);
    }
}

void copyWide(uint8_t* out, const uint8_t* data, int32_t pixels) {
    std::memcpy(out, data, leastCopy);
    for (int32_t i = leastCopy; i < pixels; i += wideBytes) {
        std::memcpy(out + i, data + i, wideBytes);
    }
}

// The bytes of a run of `value`: its two halves alternately for RLE4.
uint64_t runPattern(bool nibbles, uint8_t factor, uint8_t value) {
    if (!nibbles) {
        return value * 0x0101010101010101ULL;
    }
    const uint8_t pair[2] = {static_cast<uint8_t>((value >> 4) * factor), static_cast<uint8_t>((value & 0x0F) * factor)};
    uint16_t both = 0;
    std::memcpy(&both, pair, sizeof both);
    return both * 0x0001000100010001ULL;
}

// The painter's fields are held in locals in every painter: a store into the row could change
// the span's.
template <bool nibbles>
void paintWords(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    const uint8_t factor = span->factor;
    while (next <= lastCode && out <= lastOut) {
        const uint8_t count = next[0];
        const uint8_t value = next[1];
        if (count != rleEscape) {
            if (!nibbles && count > longFill) {
                std::memset(out, value, count);
            } else {
                fillWide(out, count, runPattern(nibbles, factor, value));
            }
            next += rleCodeBytes;
            out += count;
            continue;
        }
        if (value < rleShortestAbsolute) {
            break;
        }
        const uint8_t* const data = next + rleCodeBytes;
        if (nibbles) {
            unpackNibbles(out, data, value, factor);
        } else {
            copyWide(out, data, value);
        }
        next = data + rleAbsoluteRunBytes(nibbles, value);
        out += value;
    }
    span->next = next;
    span->out = out;
}

const RlePainter words8 = {paintWords<false>, wordsLoadMargin<false>, wordsStoreMargin};
const RlePainter words4 = {paintWords<true>, wordsLoadMargin<true>, wordsStoreMargin};

#if defined(SSE2_LOOPS)
// Sixteen pixels of a run of `value`: the value (RLE8), or its two halves alternately (RLE4).
template <bool nibbles>
SSE2_LOOP inline __m128i runPixels(uint8_t value, uint8_t factor) {
    if (!nibbles) {
        return _mm_set1_epi8(static_cast<char>(value));
    }
    const int32_t high = (value >> 4) * factor;
    const int32_t low = (value & 0x0F) * factor;
    return _mm_set1_epi16(static_cast<int16_t>(high | low << 8));
}

// Sixteen pixels of packed 4-bit data: the high halves by a shift in 16-bit lanes, masked to
// four bits, interleaved with the low halves, and the factor multiplied in 16-bit lanes (no
// pixel exceeds 255 after it, so nothing carries into the next byte).
SSE2_LOOP inline __m128i nibblePixels(__m128i bytes, __m128i scale, bool high) {
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i highs = _mm_and_si128(_mm_srli_epi16(bytes, 4), low4);
    const __m128i lows = _mm_and_si128(bytes, low4);
    return _mm_mullo_epi16(high ? _mm_unpackhi_epi8(highs, lows) : _mm_unpacklo_epi8(highs, lows), scale);
}

// Short codes: a run or an absolute run of at most `longest` pixels, painted with 16-byte
// stores, one for the 16 pixels of most codes, an absolute run's data taken with as many loads
// (RLE4: 8 bytes, 16 pixels). Nearly every code of a dithered picture has at most 16; with 64,
// the painter takes on near the held bytes' end from the painters of longer codes, whose load
// margins leave it, and takes most codes of a photograph there.
const int32_t shortPixels = 16;
const int32_t mediumPixels = 64;
template <bool nibbles, int32_t longest>
constexpr int32_t shortLoadMargin = rleCodeBytes + (nibbles ? longest / 2 : longest);
template <int32_t longest>
constexpr int32_t shortStoreMargin = longest;
template <bool nibbles, int32_t longest>
constexpr bool shortMarginsHold =
    longest % wideBytes == 0 &&
    shortLoadMargin<nibbles, longest> >= rleCodeBytes + rleAbsoluteRunBytes(nibbles, longest) &&
    shortLoadMargin<nibbles, longest> >= rleCodeBytes + rleAbsoluteRunBytes(nibbles, longest - 1) &&
    shortStoreMargin<longest> >= longest;
static_assert(shortMarginsHold<false, shortPixels> && shortMarginsHold<true, shortPixels> &&
                  shortMarginsHold<false, mediumPixels> && shortMarginsHold<true, mediumPixels>,
              "a short code is held whole, its loads of whole steps lie within it, and its stores within its pixels");

// One short code at `next`, painted at `out`, both moved past it; false, with nothing painted
// and nothing moved, for any other code.
template <bool nibbles, int32_t longest>
SSE2_LOOP inline bool paintShortCode(const uint8_t*& next, uint8_t*& out, uint8_t factor, __m128i scale) {
    const uint8_t count = next[0];
    const uint8_t value = next[1];
    if (static_cast<uint8_t>(count - 1) < longest) {
        const __m128i pattern = runPixels<nibbles>(value, factor);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pattern);
        for (int32_t i = wideBytes; longest > wideBytes && i < count; i += wideBytes) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pattern);
        }
        next += rleCodeBytes;
        out += count;
        return true;
    }
    if (count != rleEscape || static_cast<uint8_t>(value - rleShortestAbsolute) > longest - rleShortestAbsolute) {
        return false;
    }
    const uint8_t* const data = next + rleCodeBytes;
    int32_t i = 0;
    do {
        const __m128i pixels =
            nibbles ? nibblePixels(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + i / 2)), scale, false)
                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pixels);
        i += wideBytes;
    } while (longest > wideBytes && i < value);
    next = data + rleAbsoluteRunBytes(nibbles, value);
    out += value;
    return true;
}

template <bool nibbles, int32_t longest>
SSE2_LOOP void paintShortCodes(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    const uint8_t factor = span->factor;
    const __m128i scale = _mm_set1_epi16(factor);
    while (next <= lastCode && out <= lastOut && paintShortCode<nibbles, longest>(next, out, factor, scale)) {
    }
    span->next = next;
    span->out = out;
}

const RlePainter shortCodes8 = {paintShortCodes<false, shortPixels>, shortLoadMargin<false, shortPixels>,
                                shortStoreMargin<shortPixels>};
const RlePainter shortCodes4 = {paintShortCodes<true, shortPixels>, shortLoadMargin<true, shortPixels>,
                                shortStoreMargin<shortPixels>};
const RlePainter mediumCodes8 = {paintShortCodes<false, mediumPixels>, shortLoadMargin<false, mediumPixels>,
                                 shortStoreMargin<mediumPixels>};
const RlePainter mediumCodes4 = {paintShortCodes<true, mediumPixels>, shortLoadMargin<true, mediumPixels>,
                                 shortStoreMargin<mediumPixels>};


// Any codes: every run and absolute run in 16-byte steps, a run in whole stores of its
// pattern, at least leastRun pixels, an absolute run in steps of 16 data bytes (RLE4: 32
// pixels), at least leastAbsolute pixels. Nearly all runs of a photograph and most of its
// absolute runs fit the least, so that their lengths seldom decide a branch; a screenshot's
// longer runs take the loop.
const int32_t leastRun = 2 * wideBytes;
const int32_t leastAbsolute = 8 * wideBytes;
template <bool nibbles>
constexpr int32_t stepPixels = nibbles ? 2 * wideBytes : wideBytes;
template <bool nibbles>
constexpr int32_t anyLoadMargin = rleCodeBytes + mostStored / stepPixels<nibbles> * wideBytes;
const int32_t anyStoreMargin = mostStored;
static_assert(anyLoadMargin<false> >= longestCode(false) && anyLoadMargin<true> >= longestCode(true),
              "a code the any-codes painter starts is held whole");
static_assert(anyLoadMargin<false> >= rleCodeBytes + wholeSteps(rleLongestCount, stepPixels<false>) &&
                  anyLoadMargin<true> >= rleCodeBytes + wholeSteps(rleLongestCount, stepPixels<true>) / 2,
              "a 255-pixel absolute run's whole steps load within the any-codes painter's load margin");
static_assert(anyStoreMargin >= wholeSteps(rleLongestCount, stepPixels<false>) &&
                  anyStoreMargin >= wholeSteps(rleLongestCount, stepPixels<true>) && anyStoreMargin >= leastAbsolute &&
                  anyStoreMargin >= leastRun,
              "a 255-pixel code's whole steps store within the any-codes painter's store margin");

// A run's `pixels` in whole stores, at least leastRun of them.
SSE2_LOOP inline void paintRun(uint8_t* out, int32_t pixels, __m128i pattern) {
    for (int32_t i = 0; i < leastRun; i += wideBytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pattern);
    }
    for (int32_t i = leastRun; i < pixels; i += wideBytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pattern);
    }
}

// Sixteen data bytes stored as pixels: 16 (RLE8) or 32 (RLE4).
template <bool nibbles>
SSE2_LOOP inline void paintData(uint8_t* out, const uint8_t* data, __m128i scale) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    if (!nibbles) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), nibblePixels(bytes, scale, false));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + wideBytes), nibblePixels(bytes, scale, true));
}

// An absolute run's `pixels` in whole steps, at least leastAbsolute of them.
template <bool nibbles>
SSE2_LOOP inline void paintAbsolute(uint8_t* out, const uint8_t* data, int32_t pixels, __m128i scale) {
    const int32_t step = stepPixels<nibbles>;
    for (int32_t i = 0; i < leastAbsolute / step; ++i) {
        paintData<nibbles>(out + i * step, data + i * wideBytes, scale);
    }
    for (int32_t i = leastAbsolute / step; i * step < pixels; ++i) {
        paintData<nibbles>(out + i * step, data + i * wideBytes, scale);
    }
}

// One run or absolute run at `next`, painted at `out`, both moved past it; false, with nothing
// painted and nothing moved, for any other code.
template <bool nibbles>
SSE2_LOOP inline bool paintAnyCode(const uint8_t*& next, uint8_t*& out, uint8_t factor, __m128i scale) {
    const uint8_t count = next[0];
    const uint8_t value = next[1];
    if (__builtin_expect(count != rleEscape, 1)) {
        paintRun(out, count, runPixels<nibbles>(value, factor));
        next += rleCodeBytes;
        out += count;
        return true;
    }
    if (value < rleShortestAbsolute) {
        return false;
    }
    paintAbsolute<nibbles>(out, next + rleCodeBytes, value, scale);
    next += rleCodeBytes + rleAbsoluteRunBytes(nibbles, value);
    out += value;
    return true;
}

template <bool nibbles>
SSE2_LOOP void paintAnyCodes(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    const uint8_t factor = span->factor;
    const __m128i scale = _mm_set1_epi16(factor);
    while (next <= lastCode && out <= lastOut && paintAnyCode<nibbles>(next, out, factor, scale)) {
    }
    span->next = next;
    span->out = out;
}

const RlePainter anyCodes8 = {paintAnyCodes<false>, anyLoadMargin<false>, anyStoreMargin};
const RlePainter anyCodes4 = {paintAnyCodes<true>, anyLoadMargin<true>, anyStoreMargin};

// Mixed codes: RLE8 runs and absolute runs of at most 16 pixels in any order, as an encoder
// writes a dithered picture with short absolute runs, each painted with one 16-byte store of
// either the run's value or the data after the code, chosen by a mask: a branch on which of
// the two comes would fail about as often as not. The next code's place is added up from the
// code's two bytes alike. A longer code is taken as the painter of any codes takes it, whose
// margins the mixed painter keeps: a row whose first codes are short may have long ones later.
const int32_t mixedLoadMargin = anyLoadMargin<false>;
const int32_t mixedStoreMargin = anyStoreMargin;

SSE2_LOOP void paintMixedCodes(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    const __m128i scale = _mm_set1_epi16(1);
    while (next <= lastCode && out <= lastOut) {
        const uint32_t count = next[0];
        const uint32_t value = next[1];
        // All ones for an absolute run (its count byte is 0), else 0.
        const uint32_t absolute = 0u - (count == rleEscape);
        const uint32_t pixels = count | (value & absolute);
        // A run or an absolute run of 1 to 16 pixels (an escape below 3 is neither).
        if (pixels - 1 >= static_cast<uint32_t>(shortPixels) || (absolute & (value < rleShortestAbsolute))) {
            if (!paintAnyCode<false>(next, out, 1, scale)) {
                break;
            }
            continue;
        }
        const __m128i choice = _mm_set1_epi8(static_cast<char>(absolute));
        const __m128i data = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + rleCodeBytes));
        const __m128i run = _mm_set1_epi8(static_cast<char>(value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_and_si128(choice, data), _mm_andnot_si128(choice, run)));
        next += rleCodeBytes + ((value + (value & 1)) & absolute);
        out += pixels;
    }
    span->next = next;
    span->out = out;
}

const RlePainter mixedCodes8 = {paintMixedCodes, mixedLoadMargin, mixedStoreMargin};

// Run groups: up to eight RLE8 runs, sixteen bytes of codes, those before any escape among
// them that end within 16 pixels, painted with one byte shuffle and one store, each pixel
// taking the value byte of the run whose span holds it; a code that begins no group is taken
// as the painter of any codes takes it, whose margins the group painter keeps. Where runs of
// one or two pixels follow one another, as in a dithered picture written without absolute
// runs, a group takes the place of as many steps that each wait on the one before. Where all
// eight fit, as they mostly do there, the next group's place is known before this one's counts
// are added up, and waits on nothing.
const int32_t groupRuns = 8;
const int32_t groupLoadMargin = anyLoadMargin<false>;
const int32_t groupStoreMargin = anyStoreMargin;
static_assert(groupLoadMargin >= groupRuns * rleCodeBytes, "a group's codes are held whole");
static_assert(groupStoreMargin >= wideBytes, "a group's one store stays within the store margin");

// The group's pixels from its codes and where each of its runs ends (in 16-bit lanes).
AVX_LOOP inline void paintGroup(uint8_t* out, __m128i codes, __m128i endLanes) {
    // Each pixel's place in the group, counted from 1.
    const __m128i places = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // For each pixel, the runs that end at or before it: the one that holds it is next. Ends
    // past 127 saturate there, which keeps them above every place in the signed compare.
    const __m128i endBytes = _mm_packs_epi16(endLanes, endLanes);
    __m128i run = _mm_setzero_si128();
    for (int32_t i = 0; i < groupRuns; ++i) {
        const __m128i end = _mm_shuffle_epi8(endBytes, _mm_set1_epi8(static_cast<char>(i)));
        run = _mm_sub_epi8(run, _mm_cmpgt_epi8(places, end));
    }
    // Run r's value is byte 2r + 1 of the codes. Past the group's pixels the store means
    // nothing: the shuffle reads the low four bits of any index there.
    const __m128i valueBytes = _mm_add_epi8(_mm_add_epi8(run, run), _mm_set1_epi8(1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(codes, valueBytes));
}

AVX_LOOP void paintRunGroups(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    const __m128i scale = _mm_set1_epi16(1);
    const __m128i countBytes = _mm_set1_epi16(0x00FF);
    const __m128i pastStore = _mm_set1_epi16(wideBytes + 1);
    const uint32_t allRuns = 0xFFFF;  // two mask bits a run
    alignas(16) uint16_t ends[groupRuns];
    while (next <= lastCode && out <= lastOut) {
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
        const __m128i counts = _mm_and_si128(codes, countBytes);
        // Where each run ends: the counts added up.
        __m128i endLanes = _mm_add_epi16(counts, _mm_slli_si128(counts, 2));
        endLanes = _mm_add_epi16(endLanes, _mm_slli_si128(endLanes, 4));
        endLanes = _mm_add_epi16(endLanes, _mm_slli_si128(endLanes, 8));
        // The group: the runs before the first escape or the first run that ends past the store.
        const __m128i inGroup =
            _mm_andnot_si128(_mm_cmpeq_epi16(counts, _mm_setzero_si128()), _mm_cmplt_epi16(endLanes, pastStore));
        const uint32_t laneBits = static_cast<uint32_t>(_mm_movemask_epi8(inGroup));
        _mm_store_si128(reinterpret_cast<__m128i*>(ends), endLanes);
        if (laneBits == allRuns) {
            paintGroup(out, codes, endLanes);
            next += groupRuns * rleCodeBytes;
            out += ends[groupRuns - 1];
            continue;
        }
        const int32_t runs = __builtin_ctz(~laneBits) / 2;
        if (runs == 0) {
            if (!paintAnyCode<false>(next, out, 1, scale)) {
                break;
            }
            continue;
        }
        paintGroup(out, codes, endLanes);
        next += runs * rleCodeBytes;
        out += ends[runs - 1];
    }
    span->next = next;
    span->out = out;
}

const RlePainter runGroups8 = {paintRunGroups, groupLoadMargin, groupStoreMargin};

// Wide any codes: every RLE8 run and absolute run as the painter of any codes paints them, in
// 32-byte AVX stores in place of 16-byte ones, which halves the stores of a screenshot's or a
// gradient's long runs and of a photograph's absolute runs. Its least run and least absolute
// run are whole 32-byte steps, and so are a 255-pixel code's, so it keeps that painter's
// margins.
const int32_t wideAnyBytes = 2 * wideBytes;
const int32_t wideAnyLoadMargin = anyLoadMargin<false>;
const int32_t wideAnyStoreMargin = anyStoreMargin;
static_assert(leastRun % wideAnyBytes == 0 && leastAbsolute % wideAnyBytes == 0 &&
                  wideAnyStoreMargin >= wholeSteps(rleLongestCount, wideAnyBytes) &&
                  wideAnyLoadMargin >= rleCodeBytes + wholeSteps(rleLongestCount, wideAnyBytes),
              "a 255-pixel code's whole 32-byte steps load and store within the wide painter's margins");

AVX_LOOP inline void copyWideStep(uint8_t* out, const uint8_t* data) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data)));
}

AVX_LOOP void paintAnyCodesWide(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    while (next <= lastCode && out <= lastOut) {
        const uint8_t count = next[0];
        const uint8_t value = next[1];
        if (__builtin_expect(count != rleEscape, 1)) {
            const __m256i pattern = _mm256_set1_epi8(static_cast<char>(value));
            for (int32_t i = 0; i < leastRun; i += wideAnyBytes) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pattern);
            }
            for (int32_t i = leastRun; i < count; i += wideAnyBytes) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pattern);
            }
            next += rleCodeBytes;
            out += count;
            continue;
        }
        if (value < rleShortestAbsolute) {
            break;
        }
        const uint8_t* const data = next + rleCodeBytes;
        for (int32_t i = 0; i < leastAbsolute; i += wideAnyBytes) {
            copyWideStep(out + i, data + i);
        }
        for (int32_t i = leastAbsolute; i < value; i += wideAnyBytes) {
            copyWideStep(out + i, data + i);
        }
        next = data + rleAbsoluteRunBytes(false, value);
        out += value;
    }
    span->next = next;
    span->out = out;
}

const RlePainter wideAnyCodes8 = {paintAnyCodesWide, wideAnyLoadMargin, wideAnyStoreMargin};

// RLE4 run groups: up to eight runs, sixteen bytes of codes, those before any escape among
// them that end within groupPixels, their patterns made together in one register and their
// places added up together. Each run is stored with one 16-byte store at its place, in order,
// so that no run's store waits on the one before; a run longer than 16 pixels has the rest of
// its pixels stored first, in steps of 16 from its 17th, and the stores of the runs after it
// then paint over what those put past its end. Where all eight are in the group, as nearly
// always in a dithered picture written with runs alone, the next group's place is known before
// this one's counts are added up. A code that begins no group is taken as the painter of any
// codes takes it, whose margins the group painter keeps.
const int32_t groupPixels = 240;
const int32_t nibbleGroupLoadMargin = anyLoadMargin<true>;
const int32_t nibbleGroupStoreMargin = anyStoreMargin;
static_assert(nibbleGroupLoadMargin >= groupRuns * rleCodeBytes, "a group's codes are held whole");
static_assert(nibbleGroupStoreMargin >= groupPixels + wideBytes,
              "a group's stores, each 16 bytes from a place below the group's end, end within the store margin");

// Sixteen pixels of run i of a group, from the two of each run in `pairs`.
AVX_LOOP inline __m128i groupRunPattern(__m128i pairs, int32_t i) {
    return _mm_shuffle_epi8(pairs, _mm_set1_epi16(static_cast<int16_t>(2 * i | (2 * i + 1) << 8)));
}

// Where run i of a group starts, from the places held two a word.
inline int32_t groupRunStart(const uint32_t* startPairs, int32_t i) {
    return static_cast<uint16_t>(startPairs[i / 2] >> (16 * (i % 2)));
}

// Each lane the sum of the lanes up to it: where each run ends.
AVX_LOOP inline __m128i addedUp(__m128i counts) {
    __m128i ends = _mm_add_epi16(counts, _mm_slli_si128(counts, 2));
    ends = _mm_add_epi16(ends, _mm_slli_si128(ends, 4));
    return _mm_add_epi16(ends, _mm_slli_si128(ends, 8));
}

AVX_LOOP void paintNibbleRunGroups(RleSpan* span) {
    const uint8_t* next = span->next;
    uint8_t* out = span->out;
    const uint8_t* const lastCode = span->lastCode;
    const uint8_t* const lastOut = span->lastOut;
    const uint8_t factor = span->factor;
    const __m128i scale = _mm_set1_epi16(factor);
    // A pixel v as v × factor, by a byte shuffle.
    const __m128i factors = _mm_packus_epi16(_mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), scale),
                                             _mm_mullo_epi16(_mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), scale));
    const __m128i countBytes = _mm_set1_epi16(0x00FF);
    const __m128i pastGroup = _mm_set1_epi16(groupPixels + 1);
    const __m128i shortest = _mm_set1_epi16(shortPixels);
    const __m128i low4 = _mm_set1_epi16(0x000F);
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const uint32_t allRuns = 0xFFFF;  // two mask bits a run
    while (next <= lastCode && out <= lastOut) {
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
        __m128i counts = _mm_and_si128(codes, countBytes);
        __m128i ends = addedUp(counts);
        const __m128i inGroup =
            _mm_andnot_si128(_mm_cmpeq_epi16(counts, _mm_setzero_si128()), _mm_cmplt_epi16(ends, pastGroup));
        const uint32_t laneBits = static_cast<uint32_t>(_mm_movemask_epi8(inGroup));
        const int32_t runs = laneBits == allRuns ? groupRuns : __builtin_ctz(~laneBits) / 2;
        if (runs == 0) {
            if (!paintAnyCode<true>(next, out, factor, scale)) {
                break;
            }
            continue;
        }
        if (runs != groupRuns) {
            // The codes after the group paint nothing: their stores land at its end.
            counts = _mm_and_si128(counts, _mm_cmplt_epi16(lanes, _mm_set1_epi16(static_cast<int16_t>(runs))));
            ends = addedUp(counts);
        }
        const __m128i startLanes = _mm_sub_epi16(ends, counts);
        // Two places a 32-bit word, read out of the register in four moves.
        const uint32_t startPairs[groupRuns / 2] = {static_cast<uint32_t>(_mm_cvtsi128_si32(startLanes)),
                                                    static_cast<uint32_t>(_mm_extract_epi32(startLanes, 1)),
                                                    static_cast<uint32_t>(_mm_extract_epi32(startLanes, 2)),
                                                    static_cast<uint32_t>(_mm_extract_epi32(startLanes, 3))};
        // Each run's two pixels, the high half first, in its two bytes.
        const __m128i values = _mm_srli_epi16(codes, 8);
        const __m128i halves = _mm_or_si128(_mm_srli_epi16(values, 4), _mm_slli_epi16(_mm_and_si128(values, low4), 8));
        const __m128i pairs = _mm_shuffle_epi8(factors, halves);
        // The runs longer than 16 pixels: two mask bits a run.
        uint32_t longRuns = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(counts, shortest)));
        while (longRuns != 0) {
            const int32_t i = __builtin_ctz(longRuns) / 2;
            longRuns &= ~(3u << (2 * i));
            const __m128i pattern = groupRunPattern(pairs, i);
            uint8_t* const run = out + groupRunStart(startPairs, i);
            const int32_t count = next[i * rleCodeBytes];
            for (int32_t j = wideBytes; j < count; j += wideBytes) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(run + j), pattern);
            }
        }
        for (int32_t i = 0; i < groupRuns; ++i) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + groupRunStart(startPairs, i)), groupRunPattern(pairs, i));
        }
        next += runs * rleCodeBytes;
        out += _mm_extract_epi16(ends, groupRuns - 1);
    }
    span->next = next;
    span->out = out;
}

const RlePainter runGroups4 = {paintNibbleRunGroups, nibbleGroupLoadMargin, nibbleGroupStoreMargin};

static_assert(wordsStoreMargin <= rleLargestStoreMargin && anyStoreMargin <= rleLargestStoreMargin &&
                  shortStoreMargin<mediumPixels> <= rleLargestStoreMargin &&
                  mixedStoreMargin <= rleLargestStoreMargin && groupStoreMargin <= rleLargestStoreMargin &&
                  wideAnyStoreMargin <= rleLargestStoreMargin && nibbleGroupStoreMargin <= rleLargestStoreMargin,
              "no painter's store margin is larger than the decoder's scratch row allows for");

static_assert(rleSampleBytes % wideBytes == 0, "the sample is read in whole 16-byte loads");

// Whether the sample's codes are all runs, as rows of a stream written with runs alone are,
// and the count of those longer than the short painters take, which means nothing where they
// are not: the sample walked code by code would give the same, at a branch a code.
SSE2_LOOP bool sampleOfRunsAlone(const uint8_t* next, int32_t* longRuns) {
    const __m128i countBytes = _mm_set1_epi16(0x00FF);
    const __m128i longest = _mm_set1_epi16(shortPixels);
    __m128i escapes = _mm_setzero_si128();
    __m128i longer = _mm_setzero_si128();  // each lane: minus the long runs it met
    for (int32_t i = 0; i < rleSampleBytes; i += wideBytes) {
        const __m128i counts = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next + i)), countBytes);
        escapes = _mm_or_si128(escapes, _mm_cmpeq_epi16(counts, _mm_setzero_si128()));
        longer = _mm_add_epi16(longer, _mm_cmpgt_epi16(counts, longest));
    }
    // The lanes' counts added up: each lane's low byte, at most 4, summed by halves.
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(_mm_sub_epi16(_mm_setzero_si128(), longer), countBytes),
                                      _mm_setzero_si128());
    *longRuns = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    return _mm_movemask_epi8(escapes) == 0;
}

// The painter of any codes for the depth: in 32-byte stores for RLE8 where the processor has them.
RlePainterKind anyCodesPainter(bool nibbles) {
    return !nibbles && avxRuns() ? rlePaintWideAnyCodes : rlePaintAnyCodes;
}

#endif

}  // namespace

const RlePainter* rlePainter(RlePainterKind kind, bool nibbles) {
    if (kind == rlePaintWords) {
        return nibbles ? &words4 : &words8;
    }
#if defined(SSE2_LOOPS)
    if (!sse2Runs()) {
        return nullptr;
    }
    switch (kind) {
        case rlePaintShortCodes:
            return nibbles ? &shortCodes4 : &shortCodes8;
        case rlePaintMediumCodes:
            return nibbles ? &mediumCodes4 : &mediumCodes8;
        case rlePaintAnyCodes:
            return nibbles ? &anyCodes4 : &anyCodes8;
        case rlePaintWideAnyCodes:
            return nibbles || !avxRuns() ? nullptr : &wideAnyCodes8;
        case rlePaintMixedCodes:
            return nibbles ? nullptr : &mixedCodes8;
        case rlePaintRunGroups:
            return !avxRuns() ? nullptr : nibbles ? &runGroups4 : &runGroups8;
        default:
            return nullptr;
    }
#else
    return nullptr;
#endif
}

RlePainterKind rlePainterForCodes(const uint8_t* next, const uint8_t* end, bool nibbles) {
#if defined(SSE2_LOOPS)
    if (!sse2Runs()) {
        return rlePaintWords;
    }
    const RlePainterKind anyCodes = anyCodesPainter(nibbles);
    const int32_t sampleCodes = rleSampleBytes / rleCodeBytes;
    if (end - next < rleSampleBytes) {
        return anyCodes;
    }
    // Runs alone, as a dithered picture written without absolute runs has: RLE4 groups where
    // at most a quarter are longer than 16 pixels, the group painter taking those as the
    // painter of any codes does; RLE8 groups, or without them the short painter, where none is
    // longer, since a few long runs among short ones, as in a screenshot's text, leave too many
    // RLE8 groups short.
    int32_t longRuns = 0;
    if (sampleOfRunsAlone(next, &longRuns)) {
        if (nibbles) {
            return avxRuns() && 4 * longRuns <= sampleCodes ? rlePaintRunGroups : anyCodes;
        }
        return longRuns != 0 ? anyCodes : avxRuns() ? rlePaintRunGroups : rlePaintShortCodes;
    }
    // RLE4 with absolute runs: the painter of any codes, whose least stores take most of a
    // photograph's absolute runs without a loop.
    if (nibbles) {
        return anyCodes;
    }
    // RLE8 runs and absolute runs: where more than one in 16 is longer than 16 pixels, the
    // painter of any codes, as soon as the walk meets them; else, more than one in 8 an absolute
    // run, the mixed painter, whose mask costs less than the branch between the two kinds, and
    // which takes the long codes as the painter of any codes does; fewer, the short painter,
    // whose branch seldom fails.
    const uint8_t* const sampleEnd = next + rleSampleBytes;
    int32_t codes = 0;
    int32_t absolutes = 0;
    int32_t longCodes = 0;
    while (sampleEnd - next >= rleCodeBytes) {
        const uint8_t count = next[0];
        const uint8_t value = next[1];
        if (count == rleEscape && value == rleDelta) {
            next += 2 * rleCodeBytes;  // a move, which paints nothing
            continue;
        }
        if (count == rleEscape && value < rleShortestAbsolute) {
            break;
        }
        longCodes += (count != rleEscape ? count : value) > shortPixels;
        if (16 * longCodes > sampleCodes) {
            return anyCodes;
        }
        absolutes += count == rleEscape;
        ++codes;
        next += rleCodeBytes + (count != rleEscape ? 0 : rleAbsoluteRunBytes(false, value));
    }
    // A row whose first codes are too few to tell, or long codes among few: the painter of any
    // codes.
    const int32_t leastSample = 8;
    if (codes < leastSample || 16 * longCodes > codes) {
        return anyCodes;
    }
    return 8 * absolutes > codes ? rlePaintMixedCodes : longCodes == 0 ? rlePaintShortCodes : anyCodes;
#else
    return rlePaintWords;
#endif
}
