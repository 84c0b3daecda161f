// BMP files laid out by hand for the read tests, field by field, and the colours an image
// shows, for comparing what the module delivers with what a file holds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "TempFile.h"
#include "TestHost.h"
#include "base/ResultCodes.h"

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// The fields of a file's headers.
struct BmpFields {
    uint32_t headerSize = 40;  // 12: the OS/2 core header; above 40, zero bytes follow the 40
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

inline void appendLittleEndian(Bytes& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

inline void putDword(Bytes& file, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        file[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// File header, image header, palette right after it (3-byte entries for OS/2, 4-byte ones
// otherwise), then the pixel data, to which bfOffBits points.
inline Bytes makeBmp(const BmpFields& f, const std::vector<Rgb>& palette, const Bytes& pixelData) {
    const bool os2 = f.headerSize == 12;
    const uint32_t headerBytes = os2 ? 12 : (f.headerSize > 40 ? f.headerSize : 40);
    const uint32_t paletteBytes = static_cast<uint32_t>(palette.size()) * (os2 ? 3 : 4);
    const uint32_t bitsOffset = 14 + headerBytes + paletteBytes;
    Bytes out = {'B', 'M'};
    appendLittleEndian(out, bitsOffset + static_cast<uint32_t>(pixelData.size()), 4);
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, bitsOffset, 4);
    appendLittleEndian(out, f.headerSize, 4);
    if (os2) {
        appendLittleEndian(out, static_cast<uint32_t>(f.width), 2);
        appendLittleEndian(out, static_cast<uint32_t>(f.height), 2);
        appendLittleEndian(out, f.planes, 2);
        appendLittleEndian(out, f.bitCount, 2);
    } else {
        appendLittleEndian(out, static_cast<uint32_t>(f.width), 4);
        appendLittleEndian(out, static_cast<uint32_t>(f.height), 4);
        appendLittleEndian(out, f.planes, 2);
        appendLittleEndian(out, f.bitCount, 2);
        appendLittleEndian(out, f.compression, 4);
        appendLittleEndian(out, f.sizeImage, 4);
        appendLittleEndian(out, static_cast<uint32_t>(f.xPelsPerMeter), 4);
        appendLittleEndian(out, static_cast<uint32_t>(f.yPelsPerMeter), 4);
        appendLittleEndian(out, f.clrUsed, 4);
        appendLittleEndian(out, f.clrImportant, 4);
        out.resize(14 + headerBytes, 0);
    }
    for (const Rgb& c : palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (!os2) {
            out.push_back(0);
        }
    }
    out.insert(out.end(), pixelData.begin(), pixelData.end());
    return out;
}

// An image as a file means it, top row first: palette indices for 1, 4 and 8 bits, colours
// (0xRRGGBB) for 24.
struct FileImage {
    int depth = 8;
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Rgb colour(int x, int y) const {
        const uint32_t v = at(x, y);
        if (depth == 24) {
            return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        }
        return palette[v];
    }
};

// Random pixels; with zeroRuns, stretches of index 0 that RLE streams can pass over by delta.
inline FileImage randomImage(int depth, int width, int height, uint32_t seed, bool zeroRuns = false) {
    std::mt19937 random(seed);
    FileImage image;
    image.depth = depth;
    image.width = width;
    image.height = height;
    const int entries = depth == 24 ? 0 : 1 << depth;
    for (int i = 0; i < entries; ++i) {
        image.palette.push_back(Rgb{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                    static_cast<uint8_t>(random())});
    }
    const uint32_t range = depth == 24 ? 0x1000000u : static_cast<uint32_t>(entries);
    image.pixels.resize(static_cast<size_t>(width) * height);
    uint32_t repeat = 0;
    int repeatLeft = 0;
    for (uint32_t& p : image.pixels) {
        if (repeatLeft == 0) {
            const uint32_t kind = random() % 4;
            repeat = zeroRuns && kind == 0 ? 0 : static_cast<uint32_t>(random() % range);
            repeatLeft = kind <= 1 ? 1 + static_cast<int>(random() % 12) : 1;
        }
        p = repeat;
        --repeatLeft;
    }
    return image;
}

// randomImage with 8-bit images held to six palette entries, so that runs of one index come
// often and RLE8 streams mix encoded and absolute runs.
inline FileImage fewColours(int depth, int width, int height, uint32_t seed, bool zeroRuns = false) {
    FileImage image = randomImage(depth, width, height, seed, zeroRuns);
    if (depth == 8) {
        image.palette.resize(6);
        for (uint32_t& pixel : image.pixels) {
            pixel %= 6;
        }
    }
    return image;
}

// Uncompressed rows in file order, each padded to a multiple of 4 bytes.
inline Bytes packRows(const FileImage& image, bool topDown = false) {
    const size_t rowBytes = ((static_cast<size_t>(image.depth) * image.width + 31) / 32) * 4;
    Bytes out;
    for (int i = 0; i < image.height; ++i) {
        const int y = topDown ? i : image.height - 1 - i;
        Bytes row(rowBytes, 0);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t v = image.at(x, y);
            switch (image.depth) {
            case 1:
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (v << (7 - x % 8)));
                break;
            case 4:
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 == 0 ? v << 4 : v));
                break;
            case 8:
                row[x] = static_cast<uint8_t>(v);
                break;
            default:
                row[3 * x] = static_cast<uint8_t>(v);
                row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// An RLE8 or RLE4 stream of the image made with every kind of code: encoded runs, absolute
// runs of odd and even lengths, deltas over stretches of 0 (within a row and to later rows),
// ends of line and the end of bitmap. Independent of the module's own encoder.
inline Bytes encodeRle(const FileImage& image, uint32_t seed) {
    std::mt19937 random(seed);
    const bool nibbles = image.depth == 4;
    Bytes out;
    int x = 0;
    int line = 0;  // file row, 0 at the bottom
    auto pixel = [&](int px, int fileRow) { return image.at(px, image.height - 1 - fileRow); };
    auto rowZeroFrom = [&](int from, int fileRow) {
        for (int px = from; px < image.width; ++px) {
            if (pixel(px, fileRow) != 0) {
                return false;
            }
        }
        return true;
    };
    while (line < image.height) {
        if (x >= image.width || rowZeroFrom(x, line)) {
            // The rest of the row is 0: end of line, or a delta to a later row.
            int next = line + 1;
            while (next < image.height && rowZeroFrom(0, next) && next - line < 255) {
                ++next;
            }
            if (next >= image.height) {
                break;
            }
            if (random() % 2 == 0 && x < image.width) {
                // Up by delta, staying in this column: the pixels before x on row `next` must be 0.
                bool zeroBefore = true;
                for (int px = 0; px < x; ++px) {
                    zeroBefore = zeroBefore && pixel(px, next) == 0;
                }
                if (zeroBefore) {
                    out.insert(out.end(), {0, 2, 0, static_cast<uint8_t>(next - line)});
                    line = next;
                    continue;
                }
            }
            out.insert(out.end(), {0, 0});
            x = 0;
            ++line;
            continue;
        }
        // A stretch of 0 within the row: a delta along it.
        int zeros = 0;
        while (x + zeros < image.width && pixel(x + zeros, line) == 0 && zeros < 255) {
            ++zeros;
        }
        if (zeros >= 2 && random() % 2 == 0) {
            out.insert(out.end(), {0, 2, static_cast<uint8_t>(zeros), 0});
            x += zeros;
            continue;
        }
        const int left = image.width - x;
        // Encoded run: one value (RLE8) or two alternating ones (RLE4).
        const uint32_t first = pixel(x, line);
        const uint32_t second = nibbles && left > 1 ? pixel(x + 1, line) : first;
        int run = 1;
        while (run < left && run < 255 && pixel(x + run, line) == (run % 2 == 0 ? first : second)) {
            ++run;
        }
        if (left >= 3 && (run < 3 || random() % 3 == 0)) {
            const int count = 3 + static_cast<int>(random() % static_cast<uint32_t>(std::min(left, 40) - 2));
            out.insert(out.end(), {0, static_cast<uint8_t>(count)});
            int dataBytes = 0;
            for (int i = 0; i < count; i += nibbles ? 2 : 1) {
                uint32_t v = pixel(x + i, line);
                if (nibbles) {
                    v = v << 4 | (i + 1 < count ? pixel(x + i + 1, line) : 0);
                }
                out.push_back(static_cast<uint8_t>(v));
                ++dataBytes;
            }
            if (dataBytes % 2 == 1) {
                out.push_back(0);
            }
            x += count;
            continue;
        }
        out.insert(out.end(), {static_cast<uint8_t>(run), static_cast<uint8_t>(nibbles ? first << 4 | second : first)});
        x += run;
    }
    out.insert(out.end(), {0, 1});
    return out;
}

// The file of an image: header kind, row order and compression as asked.
inline Bytes makeImageFile(const FileImage& image, uint32_t headerSize = 40, bool topDown = false,
                           uint32_t compression = 0, uint32_t seed = 1) {
    BmpFields fields;
    fields.headerSize = headerSize;
    fields.width = image.width;
    fields.height = topDown ? -image.height : image.height;
    fields.bitCount = static_cast<uint16_t>(image.depth);
    fields.compression = compression;
    fields.clrUsed = static_cast<uint32_t>(image.palette.size());
    const Bytes data = compression == 0 ? packRows(image, topDown) : encodeRle(image, seed);
    return makeBmp(fields, image.palette, data);
}

// The colours of the image a host received, top row first; bitmap and indexed pixels through
// the palette the host received.
inline std::vector<Rgb> hostColours(const HostImage& image) {
    std::vector<Rgb> out;
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes();
        for (int x = 0; x < image.cols; ++x) {
            if (image.mode == modeRGB) {
                out.push_back(Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
                continue;
            }
            const int index = image.mode == modeBitmap ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
            out.push_back(Rgb{image.palette[0][index], image.palette[1][index], image.palette[2][index]});
        }
    }
    return out;
}

inline std::vector<Rgb> fileColours(const FileImage& image) {
    std::vector<Rgb> out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            out.push_back(image.colour(x, y));
        }
    }
    return out;
}

// The index of each pixel as a host image holds it (bitmap bits unpacked).
inline std::vector<uint32_t> hostIndices(const HostImage& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.rows; ++y) {
        const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes();
        for (int x = 0; x < image.cols; ++x) {
            out.push_back(image.mode == modeBitmap ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x]);
        }
    }
    return out;
}
