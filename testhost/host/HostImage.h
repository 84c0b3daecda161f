// The host's own image, which the families fill when opening and read when saving.
#pragma once

#include <cstdint>
#include <vector>

#include "base/HostInterface.h"

// An image as the host holds it, top row first. Row bytes: bitmap (cols + 7) / 8, packed with
// the leftmost pixel in the most significant bit; gray and indexed cols; RGB cols × 3 as red,
// green, blue.
struct HostImage {
    int16_t mode = 3;
    int16_t rows = 0;
    int16_t cols = 0;
    int32_t resX = 72 << 16;
    int32_t resY = 72 << 16;
    uint8_t palette[3][256] = {};  // red, green, blue
    std::vector<uint8_t> pixels;

    int32_t rowBytes() const;
    static HostImage make(int16_t mode, int16_t cols, int16_t rows);  // pixels zeroed, rowBytes × rows
};
