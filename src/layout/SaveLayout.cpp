/*
 * Turns the image's mode, size and resolution, and the wishes held in the document's BmpInfo, into
 * the header values, offsets and row sizes of the BMP to write. The steps of computeSaveLayout run
 * in a fixed order because later ones read what earlier ones stored: palette count, depth,
 * compression, then offsets and row sizes. Depth and compression in the record are both input and
 * output, so a second call starts from what the first one settled unless new wishes were stored in
 * between.
 */
#include "layout/SaveLayout.h"

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "layout/PaletteAnalysis.h"

namespace {

// 16.16 dots per inch to pixels per metre, to the nearest whole pixel: one pixel per metre is
// about 1664.6 units. Computed wide so that no resolution can overflow.
int32_t pixelsPerMetre(int32_t resolution) {
    return static_cast<int32_t>((static_cast<int64_t>(resolution) + 832) / 1665);
}

// The depth follows the image mode; an indexed image gets 4 bits when 16 entries suffice,
// unless 8 bits were asked for.
uint16_t depthFor(int16_t mode, int16_t colorCount, uint16_t wantedDepth) {
    switch (mode) {
        case modeBitmap:
            return 1;
        case modeGray:
            return 8;
        case modeIndexed:
            // With 16 entries in use, a wish of 8 gives 8 bits and any other wish gives 4; with
            // 17, every wish gives 8.
            return colorCount > 16 || wantedDepth == 8 ? 8 : 4;
        default:
            return 24;
    }
}

// The wish counts only as yes or no and the depth picks the code: a wish of RLE8 becomes RLE4 once
// the depth is 4.
uint32_t compressionFor(uint16_t depth, uint32_t wanted, bool isOS2) {
    if (wanted == compressNone || isOS2) {
        return compressNone;
    }
    switch (depth) {
        case 4:
            return compressRle4;
        case 8:
            return compressRle8;
        default:
            return compressNone;
    }
}

}  // namespace

void computeSaveLayout(ModuleGlobals* globals) {
    const FormatParamBlock* block = globals->params;
    if (block->mode < modeBitmap || block->mode > modeRGB) {
        globals->result = errBadParameters;
        return;
    }
    if (block->mode == modeIndexed) {
        analysePalette(globals);
    } else {
        globals->colorCount = 0;
    }

    BmpInfo* info = handleStorage<BmpInfo>(block->keptInfo);
    info->biWidth = block->cols;
    info->biHeight = block->rows;
    info->biPlanes = 1;
    info->biSizeImage = 0;
    info->biXPelsPerMeter = pixelsPerMetre(block->resX);
    info->biYPelsPerMeter = pixelsPerMetre(block->resY);
    info->biClrUsed = static_cast<uint32_t>(globals->colorCount);
    info->biClrImportant = info->biClrUsed;
    info->biBitCount = depthFor(block->mode, globals->colorCount, info->biBitCount);
    info->biCompression = compressionFor(info->biBitCount, info->biCompression, info->isOS2 != 0);

    if (info->isOS2 != 0) {
        info->paletteOffset = os2PaletteOffset;
        info->bitsOffset = static_cast<uint32_t>(os2PaletteOffset + os2EntryBytes * fullPaletteSize(info->biBitCount));
    } else {
        // Zero stands for the full table of the depth, as for a gray image; an indexed image with
        // 10 entries in use stores just those 10.
        int32_t entries = static_cast<uint16_t>(info->biClrUsed);
        if (entries == 0) {
            entries = fullPaletteSize(info->biBitCount);
        }
        info->paletteOffset = windowsPaletteOffset;
        info->bitsOffset = static_cast<uint32_t>(windowsPaletteOffset + windowsEntryBytes * entries);
    }
    info->fileSize = info->bitsOffset;

    globals->diskRowBytes = diskRowSize(info->biBitCount, info->biWidth);
    globals->lineBytes = stripeRowSize(info->biBitCount, info->biWidth);
}

// One coded row from offset 54 ends at 54 + 65535 + 2 = 65591, which is filled to 65592.
int64_t longestFileBytes(uint32_t bitsOffset, int32_t height, int32_t diskRowBytes, bool coded) {
    const int64_t endOfBitmapBytes = 2;
    const int64_t rowBytes = coded ? UINT16_MAX : diskRowBytes;
    const int64_t end = bitsOffset + static_cast<int64_t>(height) * rowBytes + (coded ? endOfBitmapBytes : 0);
    return (end + 3) / 4 * 4;
}
