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

// Calls move(stripe offset, image index, count) for every run of byte samples of the clipped
// area: a whole row at once where its samples lie side by side in both, one sample otherwise.
// The offsets of a row are worked out once, so a large image moves at the speed of a real
// host's copy loop.
template <typename Move>
void forEachSample(const StripeLayout& layout, const HostImage& image, const Clip& clip, Move move) {
    const int samples = image.mode == modeRGB ? 3 : 1;
    const int64_t imageRowBytes = image.rowBytes();
    const int64_t count = clip.colEnd - clip.colFirst;
    int64_t planeOffset[3] = {0, 0, 0};
    for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
        planeOffset[plane] = sampleOffset(layout, image, clip.colFirst, plane);
    }
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const int64_t stripeRow = rowOffset(layout, row);
        const size_t imageRow = static_cast<size_t>(row * imageRowBytes + static_cast<int64_t>(clip.colFirst) * samples);
        if (samples == 1 && layout.pixelStep == 1) {
            move(stripeRow + planeOffset[0], imageRow, static_cast<size_t>(count));
            continue;
        }
        if (samples == 3 && clip.planeFirst == 0 && clip.planeLast == 2) {
            for (int64_t col = 0; col < count; ++col) {
                const int64_t pixel = stripeRow + col * layout.pixelStep;
                const size_t at = imageRow + static_cast<size_t>(col * 3);
                move(pixel + planeOffset[0], at, size_t(1));
                move(pixel + planeOffset[1], at + 1, size_t(1));
                move(pixel + planeOffset[2], at + 2, size_t(1));
            }
            continue;
        }
        for (int64_t col = 0; col < count; ++col) {
            for (int plane = clip.planeFirst; plane <= clip.planeLast; ++plane) {
                move(stripeRow + planeOffset[plane] + col * layout.pixelStep,
                     imageRow + static_cast<size_t>(col * samples + plane), size_t(1));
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
        uint8_t* const target = image->pixels.data();  // held apart: the bytes stored cannot move it
        forEachSample(layout, *image, clip, [target, pixels](int64_t offset, size_t index, size_t count) {
            std::memcpy(target + index, pixels + offset, count);
        });
        return;
    }
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        const uint8_t* source = pixels + rowOffset(layout, row);
        int col = clip.colFirst;
        if (alignedBits(layout, clip)) {
            const int whole = clip.colEnd / 8;
            std::memcpy(&image->pixels[imageIndex(*image, row, 0, 0)], source, static_cast<size_t>(whole));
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
        const uint8_t* const source = image.pixels.data();
        forEachSample(layout, image, clip, [source, pixels](int64_t offset, size_t index, size_t count) {
            std::memcpy(pixels + offset, source + index, count);
        });
        return;
    }
    const int firstByte = (clip.colFirst - layout.area.left) / 8;
    const int lastByte = (clip.colEnd - 1 - layout.area.left) / 8;
    for (int row = clip.rowFirst; row < clip.rowEnd; ++row) {
        uint8_t* target = pixels + rowOffset(layout, row);
        int byte = firstByte;
        if (alignedBits(layout, clip)) {
            byte = clip.colEnd / 8;
            std::memcpy(target, &image.pixels[imageIndex(image, row, 0, 0)], static_cast<size_t>(byte));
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
