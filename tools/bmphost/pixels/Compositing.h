// Transparent pixels composited over a background colour: the host's images hold no alpha.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixels/ImageModes.h"

inline uint8_t compositeSample(uint8_t sample, uint8_t alpha, uint8_t background) {
    return static_cast<uint8_t>((sample * alpha + background * (255 - alpha) + 127) / 255);
}

// Whether the colour is a gray level: gray pixels with alpha stay gray over it.
inline bool isGrayColour(const Colour& colour) {
    return colour.red == colour.green && colour.green == colour.blue;
}

// `cols` pixels of `colours` samples (1 gray, 3 RGB) each followed by an alpha sample, into the
// host's row of the same colours; whether some pixel was not opaque. `premultiplied`: the
// colours are already multiplied by their alpha, and only the background's share is added.
bool compositeRow(const uint8_t* read, size_t cols, int colours, const Colour& background, uint8_t* row,
                  bool premultiplied = false);

// `cols` RGBA pixels into a gray row (the background gray) or an RGB row; whether some pixel
// was not opaque.
bool compositeRgbaRow(const uint8_t* rgba, size_t cols, bool gray, const Colour& background, uint8_t* row);
