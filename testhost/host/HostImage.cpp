#include "HostImage.h"

#include <algorithm>

#include "base/ResultCodes.h"

int32_t HostImage::rowBytes() const {
    const int32_t width = std::max<int32_t>(cols, 0);
    switch (mode) {
    case modeBitmap:
        // Nine columns take (9 + 7) / 8 = 2 bytes, the second mostly unused.
        return (width + 7) / 8;
    case modeRGB:
        return width * 3;
    default:
        return width;
    }
}

HostImage HostImage::make(int16_t mode, int16_t cols, int16_t rows) {
    HostImage image;
    image.mode = mode;
    image.cols = cols;
    image.rows = rows;
    image.pixels.assign(static_cast<size_t>(image.rowBytes()) * static_cast<size_t>(std::max<int16_t>(rows, 0)), 0);
    return image;
}
