// The rows of the current area between the stripe buffer and the host's image: row r of the
// area at pixels + (r - top) * lineStep; bitmap rows as packed bits from the area's left column,
// other modes one byte per sample at (c - left) * pixelStep, RGB host plane k at
// planeOrder[k] * planeStep within the pixel. Only the part of the area inside the image moves.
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

// The bytes, as offsets [lowest, end) from pixels, that moving the area reads or writes; false
// when no pixel of the image lies in the area.
bool stripeSpan(const StripeLayout& layout, const HostImage& image, int64_t* lowest, int64_t* end);

void copyStripeToImage(const StripeLayout& layout, const uint8_t* pixels, HostImage* image);
// Bitmap bytes that hold the area's columns are written whole, their other bits cleared.
void fillStripeFromImage(const StripeLayout& layout, const HostImage& image, uint8_t* pixels);
