// The per-document description of a BMP file, kept by the host in `keptInfo`: the fields of
// the Windows info header in order, then the module's own.
#pragma once

#include <cstdint>

// Values of biCompression that the module reads and writes.
enum BmpCompression : uint32_t { compressNone = 0, compressRle8 = 1, compressRle4 = 2 };

struct BmpInfo {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    int16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
    uint32_t fileSize;
    int32_t paletteOffset;
    uint32_t bitsOffset;
    uint8_t isOS2;
};
