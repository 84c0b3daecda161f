// The rows of the current area between the stripe buffer and the host's image: row r of the
// area at pixels + (r - top) * lineStep; bitmap rows as packed bits from the area's left column,
// other modes one byte per sample at (c - left) * pixelStep, RGB host plane k at
// planeOrder[k] * planeStep within the pixel. Only the part of the area inside the image moves.
//
// The host's own moves are plain loops, a sample (or a bit) at a time, so that what the tests
// hold the module to is plainly right. A host that needs speed installs faster moves in
// TestHost::stripeMoves (bench/FastStripeCopy.h), built on the arithmetic below.
#pragma once

#include "TestHost.h"

struct StripeLayout {
    ImageArea area;
    int16_t firstPlane;
    int16_t lastPlane;
    int16_t pixelStep;
    int32_t lineStep;
    int32_t planeStep;
    int16_t planeOrder[3];
};

StripeLayout stripeLayoutOf(const FormatParamBlock& block);

// The rows and columns of the area that lie inside the image, as half-open ranges, and the
// image planes it holds (0 to 0 but for RGB).
struct StripeClip {
    int rowFirst;
    int rowEnd;
    int colFirst;
    int colEnd;
    int planeFirst;
    int planeLast;
};
// False when no sample of the image lies in the area, or the image has no storage for all
// its rows.
bool clipStripeArea(const StripeLayout& layout, const HostImage& image, StripeClip* clip);

// Byte offsets from pixels: the start of an image row's stripe row, and a sample of a column
// within it (not for bitmaps, whose column c is bit c - left of the row).
int64_t stripeRowOffset(const StripeLayout& layout, int row);
int64_t stripeSampleOffset(const StripeLayout& layout, const HostImage& image, int col, int plane);
// The index of a sample in the image's pixels (for bitmaps, of the byte that holds the column).
size_t imageSampleIndex(const HostImage& image, int row, int col, int plane);

// The bytes, as offsets [lowest, end) from pixels, that moving the area reads or writes; false
// when no pixel of the image lies in the area.
bool stripeSpan(const StripeLayout& layout, const HostImage& image, int64_t* lowest, int64_t* end);

void copyStripeToImage(const StripeLayout& layout, const uint8_t* pixels, HostImage* image);
// Bitmap bytes that hold the area's columns are written whole, their other bits cleared.
void fillStripeFromImage(const StripeLayout& layout, const HostImage& image, uint8_t* pixels);

// The same moves of the clip's samples alone: a clip narrowed to fewer columns moves those
// (for a bitmap fill, the stripe bytes from the one that holds its first column).
void copyStripeClip(const StripeLayout& layout, const StripeClip& clip, const uint8_t* pixels, HostImage* image);
void fillStripeClip(const StripeLayout& layout, const StripeClip& clip, const HostImage& image, uint8_t* pixels);
