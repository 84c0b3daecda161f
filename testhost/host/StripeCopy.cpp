#include "StripeCopy.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/ResultCodes.h"

namespace {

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

bool clipStripeArea(const StripeLayout& layout, const HostImage& image, StripeClip* clip) {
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

int64_t stripeRowOffset(const StripeLayout& layout, int row) {
    return static_cast<int64_t>(row - layout.area.top) * layout.lineStep;
}

int64_t stripeSampleOffset(const StripeLayout& layout, const HostImage& image, int col, int plane) {
    const int64_t pixel = static_cast<int64_t>(col - layout.area.left) * layout.pixelStep;
    return image.mode == modeRGB ? pixel + static_cast<int64_t>(layout.planeOrder[plane]) * layout.planeStep : pixel;
}

size_t imageSampleIndex(const HostImage& image, int row, int col, int plane) {
    const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(image.rowBytes());
    return image.mode == modeRGB ? rowStart + static_cast<size_t>(col) * 3 + static_cast<size_t>(plane)
                                 : rowStart + static_cast<size_t>(col);
}

bool stripeSpan(const StripeLayout& layout, const HostImage& image, int64_t* lowest, int64_t* end) {
    StripeClip clip;
    if (!clipStripeArea(layout, image, &clip)) {
        return false;
    }
    // Every offset is linear in row, column and plane, so the extremes lie at the corners.
    const int64_t rowA = stripeRowOffset(layout, clip.rowFirst);
    const int64_t rowB = stripeRowOffset(layout, clip.rowEnd - 1);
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
                sampleLow = std::min(sampleLow, stripeSampleOffset(layout, image, col, plane));
                sampleHigh = std::max(sampleHigh, stripeSampleOffset(layout, image, col, plane));
            }
        }
        low += sampleLow;
        high += sampleHigh;
    }
    *lowest = low;
    *end = high + 1;
    return true;
}

// Row by row, column by column, plane by plane: where samples share a stripe byte, the last
// plane of the last column is the one written last.
void copyStripeClip(const StripeLayout& layout, const StripeClip& clip, const uint8_t* pixels, HostImage* image) {
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const uint8_t* const stripeRow = pixels + stripeRowOffset(layout, row);
        for (int col = clip.colFirst; col < clip.colEnd; ++col) {
            if (image->mode == modeBitmap) {
                const int bit = col - layout.area.left;
                uint8_t& target = image->pixels[imageSampleIndex(*image, row, col / 8, 0)];
                const bool set = (stripeRow[bit / 8] & bitMask(bit)) != 0;
                target = static_cast<uint8_t>(set ? target | bitMask(col) : target & ~bitMask(col));
                continue;
            }
            for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
                image->pixels[imageSampleIndex(*image, row, col, plane)] =
                    stripeRow[stripeSampleOffset(layout, *image, col, plane)];
            }
        }
    }
}

void fillStripeClip(const StripeLayout& layout, const StripeClip& clip, const HostImage& image, uint8_t* pixels) {
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        uint8_t* const stripeRow = pixels + stripeRowOffset(layout, row);
        if (image.mode != modeBitmap) {
            for (int col = clip.colFirst; col < clip.colEnd; ++col) {
                for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
                    stripeRow[stripeSampleOffset(layout, image, col, plane)] =
                        image.pixels[imageSampleIndex(image, row, col, plane)];
                }
            }
            continue;
        }
        const int firstByte = (clip.colFirst - layout.area.left) / 8;
        const int lastByte = (clip.colEnd - 1 - layout.area.left) / 8;
        for (int byte = firstByte; byte <= lastByte; ++byte) {
            uint8_t value = 0;
            for (int bit = byte * 8; bit < byte * 8 + 8; ++bit) {
                const int col = layout.area.left + bit;
                if (col >= clip.colFirst && col < clip.colEnd &&
                    (image.pixels[imageSampleIndex(image, row, col / 8, 0)] & bitMask(col))) {
                    value = static_cast<uint8_t>(value | bitMask(bit));
                }
            }
            stripeRow[byte] = value;
        }
    }
}

void copyStripeToImage(const StripeLayout& layout, const uint8_t* pixels, HostImage* image) {
    StripeClip clip;
    if (clipStripeArea(layout, *image, &clip)) {
        copyStripeClip(layout, clip, pixels, image);
    }
}

void fillStripeFromImage(const StripeLayout& layout, const HostImage& image, uint8_t* pixels) {
    StripeClip clip;
    if (clipStripeArea(layout, image, &clip)) {
        fillStripeClip(layout, clip, image, pixels);
    }
}
