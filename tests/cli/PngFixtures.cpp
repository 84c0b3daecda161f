/*
 * Builds PNG files in memory through libpng, and takes PNG files apart by walking their chunks by
 * hand. Writing packs the fixture's samples into rows and lets libpng append the encoded file to a
 * byte vector. Reading and damaging share one walk: start after the 8-byte signature, read a
 * big-endian length and a type, then step over the data and the 4-byte CRC. Because that walk does
 * not go through libpng, a header can be checked, or a chunk spoiled, without libpng's own checks
 * taking part.
 */
#include "PngFixtures.h"

#include <cstring>

#include <png.h>
#include <zlib.h>

namespace {

void appendToBytes(png_structp png, png_bytep data, size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

int samplesPerPixel(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// Rows packed as PNG holds them: samples below 8 bits from the most significant bit on, 16-bit
// samples most significant byte first.
std::vector<std::vector<png_byte>> packedRows(const PngFixture& f) {
    const int perRow = f.width * samplesPerPixel(f.colourType);
    std::vector<std::vector<png_byte>> rows;
    for (int y = 0; y < f.height; ++y) {
        // The bit count is rounded up to whole bytes: 11 palette pixels at 4 bits are 44 bits, so
        // (44 + 7) / 8 gives 6 bytes, the last half unused. The zero fill matters because samples
        // below 8 bits are OR-ed in.
        std::vector<png_byte> row((static_cast<size_t>(perRow) * f.depth + 7) / 8, 0);
        for (int i = 0; i < perRow; ++i) {
            const uint16_t sample = f.samples[static_cast<size_t>(y) * perRow + i];
            if (f.depth == 16) {
                row[2 * i] = static_cast<png_byte>(sample >> 8);
                row[2 * i + 1] = static_cast<png_byte>(sample);
            } else if (f.depth == 8) {
                row[i] = static_cast<png_byte>(sample);
            } else {
                const int bit = i * f.depth;
                // At 2 bits, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. A
                // sample must fit in `depth` bits, or it would spill into its left neighbour.
                row[bit / 8] |= static_cast<png_byte>(sample << (8 - f.depth - bit % 8));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

uint32_t bigEndian(const Bytes& file, size_t at) {
    // Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 places would
    // not fit a signed int.
    return static_cast<uint32_t>(file[at]) << 24 | static_cast<uint32_t>(file[at + 1]) << 16 |
           static_cast<uint32_t>(file[at + 2]) << 8 | file[at + 3];
}

}  // namespace

Bytes pngFileOf(const PngFixture& f) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToBytes, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.depth,
                 f.colourType, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    for (const Rgb& c : f.palette) {
        entries.push_back(png_color{c.r, c.g, c.b});
    }
    if (!entries.empty()) {
        png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    }
    // The list may be shorter than the palette; PNG takes the entries beyond it as opaque.
    if (!f.paletteAlpha.empty()) {
        png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()), nullptr);
    }
    if (f.transparentGray >= 0) {
        png_color_16 gray = {};
        gray.gray = static_cast<png_uint_16>(f.transparentGray);
        png_set_tRNS(png, info, nullptr, 0, &gray);
    }
    if (f.pixelsPerMetre != 0) {
        png_set_pHYs(png, info, f.pixelsPerMetre, f.pixelsPerMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    std::vector<std::vector<png_byte>> rows = packedRows(f);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    // An interlaced image is written in several passes over the same rows, so libpng is given all
    // the row pointers at once and `rows` must stay alive and unmoved until this returns.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

PngHeader pngHeaderOf(const Bytes& file) {
    PngHeader header;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        return header;
    }
    // The 12 bytes are the length, type and CRC of a chunk without data, the least that can
    // follow.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = bigEndian(file, at);
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const size_t data = at + 8;
        // A chunk that runs past the end stops the walk, and the fields found so far are still
        // returned.
        if (data + length + 4 > file.size()) {
            break;
        }
        if (type == "IHDR") {
            header.width = static_cast<int>(bigEndian(file, data));
            header.height = static_cast<int>(bigEndian(file, data + 4));
            header.depth = file[data + 8];
            header.colourType = file[data + 9];
        } else if (type == "PLTE") {
            header.paletteEntries = static_cast<int>(length / 3);
        } else if (type == "pHYs" && file[data + 8] == 1) {
            header.pixelsPerMetreX = bigEndian(file, data);
        } else if (type == "IDAT" && header.compressionLevel < 0 && length >= 2) {
            // The level sits in the top two bits of the zlib header's second byte: 0x9C gives 2,
            // 0xDA gives 3. Testing for a negative value keeps the first IDAT's answer, as later
            // IDATs continue the same stream and have no header.
            header.compressionLevel = file[data + 1] >> 6;
        }
        at = data + length + 4;
    }
    return header;
}

// The file comes back unchanged when it has no chunk of that type, or when `flipAt` lies beyond
// the chunk's data.
Bytes withChunkChanged(Bytes file, const char* type, bool breakCrc, size_t flipAt) {
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = bigEndian(file, at);
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) {
            if (breakCrc) {
                file[at + 8 + length] ^= 0xFF;
            } else if (flipAt < length) {
                // A changed byte with its CRC made right again: damage only the decoder sees.
                file[at + 8 + flipAt] ^= 0xFF;
                // A PNG CRC covers the type and the data but not the length field, hence the start
                // at `at + 4` and the 4 extra bytes.
                const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4)));
                for (int k = 0; k < 4; ++k) {
                    file[at + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
                }
            }
            return file;
        }
        at += 12 + length;
    }
    return file;
}
