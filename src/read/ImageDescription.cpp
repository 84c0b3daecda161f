#include "read/ImageDescription.h"

#include "base/ResultCodes.h"
#include "read/PaletteReader.h"
#include "read/ReadableInfo.h"

namespace {

// How the rows of a depth travel in the stripe buffer.
struct DepthDescription {
    int16_t mode;
    int16_t bitsPerSample;
    int16_t planeCount;
    int16_t lastPlane;
    int16_t pixelStep;
};

// The record has passed checkReadableInfo: the depth is 1, 4, 8 or 24.
DepthDescription describeDepth(uint16_t depth) {
    switch (depth) {
        case 1:
            return {modeBitmap, 1, 1, 0, 1};
        case 24:
            return {modeRGB, 8, 3, 2, 3};
        default:  // 4-bit rows are unpacked to a byte per pixel
            return {modeIndexed, 8, 1, 0, 1};
    }
}

// 1665 turns pixels per metre into 16.16 dots per inch (65536 × 0.0254 ≈ 1664.6).
const uint32_t dotsPerInchPerPixelPerMetre = 1665;
const uint32_t resolutionGrid = 0xFFFFE000u;
const uint32_t resolutionHalfStep = 4096;

}  // namespace

int32_t hostResolution(int32_t pixelsPerMetre, int32_t hostValue) {
    // Unsigned: the 32-bit product wraps for absurd resolutions instead of overflowing.
    const uint32_t value = pixelsPerMetre != 0
                               ? static_cast<uint32_t>(pixelsPerMetre) * dotsPerInchPerPixelPerMetre
                               : static_cast<uint32_t>(hostValue);
    return static_cast<int32_t>((value + resolutionHalfStep) & resolutionGrid);
}

void describeFileToHost(ModuleGlobals* globals, const BmpInfo* info) {
    FormatParamBlock* block = globals->params;
    const DepthDescription depth = describeDepth(info->biBitCount);
    globals->invertBits = 0;
    block->mode = depth.mode;
    block->bitsPerSample = depth.bitsPerSample;
    block->planeCount = depth.planeCount;
    block->firstPlane = 0;
    block->lastPlane = depth.lastPlane;
    block->pixelStep = depth.pixelStep;
    if (depth.mode == modeRGB) {
        // Each pixel holds blue, green, red, as the file does.
        block->planeStep = 1;
        block->planeOrder[0] = 2;
        block->planeOrder[1] = 1;
        block->planeOrder[2] = 0;
    }
    if (depth.mode == modeBitmap) {
        orderBitmapPalette(globals);
    }
    if ((block->modeMask & (1 << depth.mode)) == 0) {
        globals->result = errBadParameters;
    }

    block->rows = static_cast<int16_t>(imageRows(info));
    block->cols = static_cast<int16_t>(info->biWidth);
    block->area.left = 0;
    block->area.right = static_cast<int16_t>(info->biWidth);
    block->resX = hostResolution(info->biXPelsPerMeter, block->resX);
    block->resY = hostResolution(info->biYPelsPerMeter, block->resY);
    block->lineStep = globals->lineBytes;
}
