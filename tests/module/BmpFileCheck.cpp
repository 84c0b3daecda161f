/*
 * Decodes a written BMP into top-down RGB and lists what is wrong with it, and renders a host
 * image into the same layout so that a test can compare the two byte for byte. decodeWrittenBmp
 * checks the headers and loads the palette first, because both pixel decoders rely on the size,
 * depth, palette and zeroed rgb buffer it leaves in the shared DecodedBmp. It then hands over to
 * the raw or the run-length decoder. Most problems are recorded and decoding goes on; only those
 * that leave nothing dependable to read end it early.
 */
#include "BmpFileCheck.h"

#include <sstream>

namespace {

// Holds references to the file's bytes and to the result, so both must outlive it. Whatever a
// decoder reports through it lands in the same DecodedBmp that the caller gets back.
struct Reader {
    const Bytes& bytes;
    DecodedBmp& out;

    bool has(size_t at, size_t count) const { return at + count <= bytes.size(); }
    // Little-endian read, built from the highest byte down: 36 04 00 00 gives 0x436, or 1078. It
    // checks no bounds, so has() must have covered the range first, and count may be at most 4.
    uint32_t le(size_t at, int count) const {
        uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value = value << 8 | bytes[at + static_cast<size_t>(i)];
        }
        return value;
    }
    void problem(const std::string& text) { out.problems.push_back(text); }
};

// The pixel rows in file order (bottom row first), one palette index (or packed bits, or
// three bytes) per pixel as the depth has it, expanded to one index per pixel for 1 to 8 bits.
typedef std::vector<std::vector<int>> IndexRows;

// Looks the index up in the palette and turns the row over: with height 3, file row 0 lands in
// image row 2. An index beyond the palette is reported and its pixel keeps the zeros rgb was
// filled with.
void setPixelFromIndex(DecodedBmp& out, int32_t fileRow, int32_t column, int index, Reader& reader) {
    const size_t entries = out.palette.size() / 3;
    if (index < 0 || static_cast<size_t>(index) >= entries) {
        reader.problem("index " + std::to_string(index) + " outside the palette");
        return;
    }
    const size_t at = (static_cast<size_t>(out.height - 1 - fileRow) * out.width + column) * 3;
    for (int c = 0; c < 3; ++c) {
        out.rgb[at + c] = out.palette[static_cast<size_t>(index) * 3 + c];
    }
}

void decodeRawRows(Reader& reader, size_t at) {
    DecodedBmp& out = reader.out;
    // Rows are padded to whole 32-bit units: 10 pixels of 1 bit give (10 + 31) & ~31 = 32 bits, 4
    // bytes; 5 pixels of 24 bits give 120 bits, rounded up to 128, 16 bytes.
    const int32_t rowBytes = ((out.depth * out.width + 31) & ~31) >> 3;
    const int32_t pixelBits = out.depth * out.width;
    for (int32_t row = 0; row < out.height; ++row) {
        const size_t start = at + static_cast<size_t>(row) * rowBytes;
        if (!reader.has(start, rowBytes)) {
            reader.problem("rows cut short");
            return;
        }
        // Bits past the last pixel must be 0, tested from the high bit of each byte down. In the
        // 10-pixel example these are bits 10 to 31. The break limits the report to one per row,
        // and the row's pixels are still decoded.
        for (int32_t bit = pixelBits; bit < rowBytes * 8; ++bit) {
            if (reader.bytes[start + bit / 8] & (0x80 >> (bit % 8))) {
                reader.problem("row " + std::to_string(row) + " fill bit " + std::to_string(bit) + " not 0");
                break;
            }
        }
        for (int32_t col = 0; col < out.width; ++col) {
            if (out.depth == 24) {
                const size_t p = start + static_cast<size_t>(col) * 3;
                const size_t q = (static_cast<size_t>(out.height - 1 - row) * out.width + col) * 3;
                // The file stores blue, green, red; rgb wants red first.
                out.rgb[q] = reader.bytes[p + 2];
                out.rgb[q + 1] = reader.bytes[p + 1];
                out.rgb[q + 2] = reader.bytes[p];
                continue;
            }
            const int32_t bit = col * out.depth;
            // The leftmost pixel sits in the highest bits. At depth 4, column 1 starts at bit 4,
            // so the shift is 0 and the low nibble is taken; at depth 1, column 10 is in byte 1
            // with a shift of 5.
            const int shift = 8 - out.depth - bit % 8;
            const int index = (reader.bytes[start + bit / 8] >> shift) & ((1 << out.depth) - 1);
            setPixelFromIndex(out, row, col, index, reader);
        }
    }
    const size_t end = at + static_cast<size_t>(rowBytes) * out.height;
    for (size_t i = end; i < reader.bytes.size(); ++i) {
        if (reader.bytes[i] != 0) {
            reader.problem("end fill not 0");
            break;
        }
    }
    // Cannot wrap below zero: a row that does not fit has already returned, so end is at most the
    // file size here.
    out.endFill = reader.bytes.size() - end;
    if (out.endFill > 3) {
        reader.problem("more than 3 bytes after the rows");
    }
}

// The stream as the module writes it: rows in order, no end of line straight before end of
// bitmap, counts of the right parity, pads of 0, and only end fill after the end code.
void decodeRleStream(Reader& reader, size_t at) {
    DecodedBmp& out = reader.out;
    const bool rle4 = out.compression == 2;
    // Kept in file row order and filled with 0, so pixels that a delta or an early end of bitmap
    // skips count as index 0.
    std::vector<int> indices(static_cast<size_t>(out.width) * out.height, 0);
    int32_t x = 0;
    int32_t y = 0;
    size_t p = at;
    bool lastWasEndOfLine = false;
    // Moves x on even when the pixel falls outside, so later codes and messages keep the true
    // position. In an RLE4 image 5 wide, a run of 6 puts its last pixel at x = 5, which is
    // accepted only with index 0.
    auto paint = [&](int index) {
        if (y < out.height && x < out.width) {
            indices[static_cast<size_t>(y) * out.width + x] = index;
        } else if (!(rle4 && x == out.width && index == 0)) {  // the zero pixel that evens a stretch
            reader.problem("pixel painted outside the image at " + std::to_string(x) + "," + std::to_string(y));
        }
        ++x;
    };
    for (;;) {
        // Each code is two bytes. Running out here returns before the indices are copied, which
        // leaves rgb all zero.
        if (!reader.has(p, 2)) {
            reader.problem("stream without end of bitmap");
            return;
        }
        const uint8_t first = reader.bytes[p];
        const uint8_t second = reader.bytes[p + 1];
        p += 2;
        if (first != 0) {
            if (rle4 && first % 2 != 0) {
                reader.problem("odd RLE4 run");
            }
            for (int i = 0; i < first; ++i) {
                // An RLE4 run alternates the two nibbles, high first: 06 12 paints 1 2 1 2 1 2. In
                // RLE8 the whole byte is the index.
                paint(rle4 ? (i % 2 == 0 ? second >> 4 : second & 15) : second);
            }
            lastWasEndOfLine = false;
            continue;
        }
        if (second == 0) {
            if (x == 0) {
                out.pillowMisreads = true;
            }
            ++y;
            x = 0;
            lastWasEndOfLine = true;
            continue;
        }
        if (second == 1) {
            // Anything short of the last row's right edge counts as an early end. This is no
            // problem of the file, only a note for the comparison with Pillow.
            if (y < out.height - 1 || x < out.width) {
                out.pillowMisreads = true;
            }
            if (lastWasEndOfLine) {
                reader.problem("end of line before end of bitmap");
            }
            break;
        }
        lastWasEndOfLine = false;
        if (second == 2) {
            if (!reader.has(p, 2)) {
                reader.problem("delta cut short");
                return;
            }
            out.pillowMisreads = true;
            // The operands are distances right and up, added to the current position, and paint
            // nothing.
            x += reader.bytes[p];
            y += reader.bytes[p + 1];
            p += 2;
            continue;
        }
        const int count = second;
        if (rle4 && count % 2 != 0) {
            reader.problem("odd RLE4 absolute run");
        }
        const size_t dataBytes = rle4 ? static_cast<size_t>(count + 1) / 2 : static_cast<size_t>(count);
        // Absolute data fills an even number of bytes: 6 RLE4 pixels take 3 bytes and a pad.
        // Counting the pad here is what lets it be read below without another check.
        if (!reader.has(p, dataBytes + dataBytes % 2)) {
            reader.problem("absolute run cut short");
            return;
        }
        if (rle4 && x + count > out.width) {
            out.pillowMisreads = true;
        }
        for (int i = 0; i < count; ++i) {
            const uint8_t byte = reader.bytes[p + (rle4 ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i))];
            paint(rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
        }
        p += dataBytes;
        if (dataBytes % 2 != 0) {
            if (reader.bytes[p] != 0) {
                reader.problem("pad not 0");
            }
            ++p;
        }
    }
    out.endFill = reader.bytes.size() - p;
    out.magickMisreads = rle4 && out.width == 1;
    if (out.endFill > 3) {
        reader.problem("more than 3 bytes after end of bitmap");
    }
    for (size_t i = p; i < reader.bytes.size(); ++i) {
        if (reader.bytes[i] != 0) {
            reader.problem("end fill not 0");
            break;
        }
    }
    // Copied only once the stream has ended, since the palette lookup and the row flip apply to
    // skipped pixels as well.
    for (int32_t row = 0; row < out.height; ++row) {
        for (int32_t col = 0; col < out.width; ++col) {
            setPixelFromIndex(out, row, col, indices[static_cast<size_t>(row) * out.width + col], reader);
        }
    }
}

}  // namespace

DecodedBmp decodeWrittenBmp(const Bytes& file) {
    DecodedBmp out;
    Reader reader{file, out};
    // 26 bytes cover the 14-byte file header and the shorter, 12-byte image header, so the reads
    // up to offset 25 need no further check. The 40-byte header needs its own check for 54.
    if (!reader.has(0, 26) || file[0] != 'B' || file[1] != 'M') {
        reader.problem("no BMP file header");
        return out;
    }
    if (reader.le(2, 4) != file.size()) {
        reader.problem("bfSize " + std::to_string(reader.le(2, 4)) + " for a file of " + std::to_string(file.size()));
    }
    if (file.size() % 4 != 0) {
        reader.problem("length not a multiple of 4");
    }
    if (reader.le(6, 4) != 0) {
        reader.problem("reserved fields not 0");
    }
    out.bitsOffset = reader.le(10, 4);
    const uint32_t headerSize = reader.le(14, 4);
    size_t paletteAt = 0;
    size_t entryBytes = 0;
    size_t entries = 0;
    if (headerSize == 12) {
        out.isOS2 = true;
        out.width = static_cast<int32_t>(reader.le(18, 2));
        out.height = static_cast<int32_t>(reader.le(20, 2));
        if (reader.le(22, 2) != 1) {
            reader.problem("planes not 1");
        }
        out.depth = static_cast<uint16_t>(reader.le(24, 2));
        paletteAt = 26;
        entryBytes = 3;
        entries = out.depth == 24 ? 0 : size_t(1) << out.depth;
    } else if (headerSize == 40 && reader.has(0, 54)) {
        out.width = static_cast<int32_t>(reader.le(18, 4));
        out.height = static_cast<int32_t>(reader.le(22, 4));
        if (reader.le(26, 2) != 1) {
            reader.problem("planes not 1");
        }
        out.depth = static_cast<uint16_t>(reader.le(28, 2));
        out.compression = reader.le(30, 4);
        if (reader.le(34, 4) != 0) {
            reader.problem("biSizeImage not 0");
        }
        out.colorsUsed = reader.le(46, 4);
        if (reader.le(50, 4) != out.colorsUsed) {
            reader.problem("biClrImportant differs from biClrUsed");
        }
        paletteAt = 54;
        entryBytes = 4;
        // A count of 0 stands for the full table of the depth: at depth 8 that is 256 entries of 4
        // bytes, so the pixels must start at 54 + 1024 = 1078.
        entries = out.colorsUsed != 0 ? out.colorsUsed : (out.depth == 24 ? 0 : size_t(1) << out.depth);
    } else {
        reader.problem("image header size " + std::to_string(headerSize));
        return out;
    }
    // Must come before rgb is sized from these values. 32-bit fields above the signed range turn
    // negative and are refused too, while a height of 0 passes and gives an empty image.
    if (out.width < 1 || out.height < 0 || out.width > 32767 || out.height > 32767) {
        reader.problem("image size out of range");
        return out;
    }
    // The palette has to end exactly where the pixel data begins, with no gap or overlap.
    if (paletteAt + entries * entryBytes != out.bitsOffset || !reader.has(paletteAt, entries * entryBytes)) {
        reader.problem("palette does not end at bfOffBits");
        return out;
    }
    for (size_t i = 0; i < entries; ++i) {
        const size_t e = paletteAt + i * entryBytes;
        // Entries are stored blue, green, red, and turned round here to match the order of rgb.
        out.palette.push_back(file[e + 2]);
        out.palette.push_back(file[e + 1]);
        out.palette.push_back(file[e]);
        if (entryBytes == 4 && file[e + 3] != 0) {
            reader.problem("palette entry's fourth byte not 0");
        }
    }
    // Sized before the compression check, so a file refused there yields a black image of the
    // right size, whereas the earlier returns leave rgb empty.
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    const bool rle = (out.compression == 1 && out.depth == 8) || (out.compression == 2 && out.depth == 4);
    if (out.compression != 0 && !rle) {
        reader.problem("compression " + std::to_string(out.compression) + " at depth " + std::to_string(out.depth));
        return out;
    }
    if (rle) {
        decodeRleStream(reader, out.bitsOffset);
    } else {
        decodeRawRows(reader, out.bitsOffset);
    }
    return out;
}

// Produces the layout of DecodedBmp::rgb, without row padding. A negative size counts as 0 and
// gives an empty result.
std::vector<uint8_t> hostImageRgb(const HostImage& image) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image.cols > 0 ? image.cols : 0) * 3 *
                             static_cast<size_t>(image.rows > 0 ? image.rows : 0));
    uint8_t* out = rgb.data();
    for (int32_t row = 0; row < image.rows; ++row) {
        // Host rows are rowBytes() apart, which need not equal the bytes their pixels use.
        const uint8_t* line = image.pixels.data() + static_cast<size_t>(row) * image.rowBytes();
        for (int32_t col = 0; col < image.cols; ++col) {
            uint8_t r = 0, g = 0, b = 0;
            switch (image.mode) {
                case 0: {  // bitmap: a set bit is black
                    const uint8_t level = (line[col / 8] & (0x80 >> (col % 8))) ? 0 : 255;
                    r = g = b = level;
                    break;
                }
                case 1:
                    r = g = b = line[col];
                    break;
                case 2:
                    // The host palette is three separate tables, one per colour, not a list of
                    // triples as in DecodedBmp.
                    r = image.palette[0][line[col]];
                    g = image.palette[1][line[col]];
                    b = image.palette[2][line[col]];
                    break;
                default:
                    r = line[col * 3];
                    g = line[col * 3 + 1];
                    b = line[col * 3 + 2];
                    break;
            }
            *out++ = r;
            *out++ = g;
            *out++ = b;
        }
    }
    return rgb;
}

// Each problem is followed by a separator, the last one included; a file without problems gives an
// empty string.
std::string problemText(const DecodedBmp& decoded) {
    std::ostringstream text;
    for (const std::string& problem : decoded.problems) {
        text << problem << "; ";
    }
    return text.str();
}
