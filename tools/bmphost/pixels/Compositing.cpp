/*
 * Lays rows of pixels with alpha over a background colour, dropping the alpha sample, and reports
 * whether a pixel of the row was less than opaque. RGBA colour rows go through the general loop;
 * gray ones use the first sample and the background's red alone.
 */
#include "pixels/Compositing.h"

#include <algorithm>

bool compositeRow(const uint8_t* read, size_t cols, int colours, const Colour& background, uint8_t* row,
                  bool premultiplied) {
    // Three levels limit `colours` to 3; with 1, red serves as the gray level.
    const uint8_t levels[3] = {background.red, background.green, background.blue};
    bool seeThrough = false;
    for (size_t x = 0; x < cols; ++x) {
        const uint8_t* pixel = read + x * static_cast<size_t>(colours + 1);
        const uint8_t alpha = pixel[colours];
        seeThrough = seeThrough || alpha != 255;
        for (int k = 0; k < colours; ++k) {
            // The background's share, rounded: level 200 under alpha 128 gives (200 * 127 + 127) /
            // 255 = 100. A premultiplied sample only has this added, capped because a sample above
            // its alpha could pass 255.
            const int under = (levels[k] * (255 - alpha) + 127) / 255;
            row[x * static_cast<size_t>(colours) + static_cast<size_t>(k)] =
                premultiplied ? static_cast<uint8_t>(std::min(pixel[k] + under, 255))
                              : compositeSample(pixel[k], alpha, levels[k]);
        }
    }
    return seeThrough;
}

bool compositeRgbaRow(const uint8_t* rgba, size_t cols, bool gray, const Colour& background, uint8_t* row) {
    if (!gray) {
        return compositeRow(rgba, cols, 3, background, row);
    }
    bool seeThrough = false;
    for (size_t x = 0; x < cols; ++x) {
        const uint8_t* pixel = rgba + 4 * x;
        seeThrough = seeThrough || pixel[3] != 255;
        row[x] = compositeSample(pixel[0], pixel[3], background.red);
    }
    return seeThrough;
}
