// The moves between the stripe buffer and a host's image at the speed of a real host's copy
// loop: whole rows where the samples lie side by side in both, the file's blue, green, red rows
// by byte shuffles, bitmap rows that start at the image's left edge a byte at a time. What they
// leave (partial plane ranges, other steps, the last bits of a bitmap row) goes to the test
// host's plain moves (testhost/host/StripeCopy.h), which the tests hold these to.
#pragma once

#include "StripeCopy.h"

void fastCopyStripeToImage(const StripeLayout& layout, const uint8_t* pixels, HostImage* image);
void fastFillStripeFromImage(const StripeLayout& layout, const HostImage& image, uint8_t* pixels);

// For TestHost::stripeMoves.
const StripeMoves fastStripeMoves = {fastCopyStripeToImage, fastFillStripeFromImage};
