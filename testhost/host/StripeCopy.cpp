#include "StripeCopy.h"

#include <algorithm>
#include <cstring>

#include "entry/ResultCodes.h"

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

// Calls move(stripe offset, image index) for every byte sample of the clipped area.
template <typename Move>
void forEachSample(const StripeLayout& layout, const HostImage& image, const Clip& clip, Move move) {
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        for (int col = clip.colFirst; col < clip.colEnd; ++col) {
            for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
                move(rowOffset(layout, row) + sampleOffset(layout, image, col, plane), imageIndex(image, row, col, plane));
            }
        }
    }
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
        forEachSample(layout, *image, clip, [&](int64_t offset, size_t index) { image->pixels[index] = pixels[offset]; });
        return;
    }
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const uint8_t* source = pixels + rowOffset(layout, row);
        for (int col = clip.colFirst; col < clip.colEnd; ++col) {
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
        forEachSample(layout, image, clip, [&](int64_t offset, size_t index) { pixels[offset] = image.pixels[index]; });
        return;
    }
    const int firstByte = (clip.colFirst - layout.area.left) / 8;
    const int lastByte = (clip.colEnd - 1 - layout.area.left) / 8;
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        uint8_t* target = pixels + rowOffset(layout, row);
        for (int byte = firstByte; byte <= lastByte; ++byte) {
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
