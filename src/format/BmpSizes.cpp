/*
 * Computes row, palette and stripe sizes with plain arithmetic and no shared state.
 */
#include "format/BmpSizes.h"

int32_t diskRowSize(int32_t depth, int32_t width) {
    // Wraps like the 32-bit arithmetic of the file format; callers refuse what wraps.
    const uint32_t bits = static_cast<uint32_t>(depth) * static_cast<uint32_t>(width) + 31u;
    // Depth 24 and width 3 give 72 + 31 = 103 bits, masked to 96, hence 12 bytes.
    return static_cast<int32_t>(bits & ~31u) >> 3;
}

int32_t stripeRowSize(int32_t depth, int32_t width) {
    // 4-bit pixels take a whole byte each here, so width 5 needs 8 bytes.
    return depth == 4 ? diskRowSize(8, width) : diskRowSize(depth, width);
}

int32_t fullPaletteSize(int32_t depth) {
    switch (depth) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

int16_t stripeRowsFor(int32_t height, int32_t lineBytes) {
    uint32_t total = static_cast<uint32_t>(height) * static_cast<uint32_t>(lineBytes);
    if (total > stripeBufferLimit) {
        total = stripeBufferLimit;
    }
    const int16_t rows = static_cast<int16_t>(total / static_cast<uint32_t>(lineBytes));
    // A row longer than the limit divides to 0, yet one row must still fit.
    return rows < 1 ? 1 : rows;
}

int64_t topDownRowOffset(uint32_t bitsOffset, int32_t row, int32_t rowBytes) {
    // Widening before the multiplication keeps the product from overflowing 32 bits ahead of the
    // range check.
    const int64_t offset = static_cast<int64_t>(bitsOffset) + static_cast<int64_t>(row) * rowBytes;
    return offset > largestFileOffset ? -1 : offset;
}
