#include "read/NibblePixels.h"

#include <cstring>

void unpackNibbles(uint8_t* row, const uint8_t* packed, int32_t count, uint8_t factor) {
    const int32_t pairs = count / 2;
    int32_t i = 0;
#if !defined(__SSE2__)
    // Without vector registers the byte loop below stays a byte loop: two packed bytes at a
    // time instead, spread into the four bytes of a word (no pixel exceeds 255 after the
    // factor, so the multiply carries nothing from byte to byte), stored little-endian.
    for (; i + 2 <= pairs; i += 2) {
        const uint32_t spread = packed[i] | static_cast<uint32_t>(packed[i + 1]) << 16;
        const uint32_t pixels = (((spread >> 4) & 0x000F000Fu) | ((spread & 0x000F000Fu) << 8)) * factor;
        const uint8_t bytes[4] = {static_cast<uint8_t>(pixels), static_cast<uint8_t>(pixels >> 8),
                                  static_cast<uint8_t>(pixels >> 16), static_cast<uint8_t>(pixels >> 24)};
        std::memcpy(row + 2 * i, bytes, sizeof bytes);
    }
#endif
    for (; i < pairs; ++i) {
        const uint8_t both = packed[i];
        row[2 * i] = static_cast<uint8_t>((both >> 4) * factor);
        row[2 * i + 1] = static_cast<uint8_t>((both & 0x0F) * factor);
    }
    if (count % 2 == 1) {
        row[count - 1] = static_cast<uint8_t>((packed[pairs] >> 4) * factor);
    }
}

uint8_t nibbleFactor(const BmpInfo* info) {
    return info->biClrUsed == 0 ? 17 : 1;
}
