/*
 * Explains in a sentence why the module refused a file, by examining the file's first bytes again.
 * refusalOf reads the head and passes it on with the file's full length; the result code then
 * selects the header checks, the search for where the file ends, or a fixed sentence. The two
 * sizes differ for long files: the head's size guards access to the bytes, while the full length
 * decides whether the file is too short.
 */
#include "RefusalReason.h"

#include "ResultNames.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"

namespace {

// What the module reads: sides of at most 32767 pixels, and these depths.
const int32_t largestSide = 32767;

// Starts at the last byte, the most significant: 28 00 00 00 in hexadecimal gives 40. Nothing
// checks the range here, so callers first make sure that the bytes are there.
uint32_t littleEndian(const Bytes& file, size_t offset, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | file[offset + i];
    }
    return value;
}

struct Headers {
    uint32_t headerSize;
    int32_t width;
    int32_t height;
    uint32_t depth;
    uint32_t compression;
};

std::string depthReason(uint32_t depth, uint32_t compression) {
    if (depth == 0 && compression == 4) {
        return "BMP files that hold a JPEG image are not supported";
    }
    if (depth == 0 && compression == 5) {
        return "BMP files that hold a PNG image are not supported";
    }
    return std::to_string(depth) + "-bit BMP files are not supported";
}

std::string compressionReason(const Headers& h) {
    // Reached only for a pair that readablePair turned down, so the RLE8 case implies a depth
    // other than 8, and the RLE4 case one other than 4.
    switch (h.compression) {
        case compressRle8:
            return "RLE8 compression is only for 8-bit files, and this one has " + std::to_string(h.depth) + " bits";
        case compressRle4:
            return "RLE4 compression is only for 4-bit files, and this one has " + std::to_string(h.depth) + " bits";
        case 3:
        case 6:
            return "bit-field BMP files are not supported";
        default:
            return "compression type " + std::to_string(h.compression) + " is not supported";
    }
}

bool readableDepth(uint32_t depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 24;
}

bool readablePair(uint32_t depth, uint32_t compression) {
    return compression == compressNone || (compression == compressRle8 && depth == 8) ||
           (compression == compressRle4 && depth == 4);
}

// The headers' fields, in the order the module checks them.
std::string headerReason(const Headers& h) {
    // Depth goes first, so a 16-bit file with bit fields is reported for its depth; the bit-field
    // sentence is left for depths that are otherwise readable.
    if (!readableDepth(h.depth)) {
        return depthReason(h.depth, h.compression);
    }
    if (!readablePair(h.depth, h.compression)) {
        return compressionReason(h);
    }
    if (h.width < 1) {
        return "its width is " + std::to_string(h.width) + " pixels, and a picture needs at least 1";
    }
    if (h.width > largestSide) {
        return "it is " + std::to_string(h.width) + " pixels wide, and at most 32767 are read";
    }
    if (h.height > largestSide || h.height < -largestSide) {
        // Widened before the sign is changed, because the lowest 32-bit height, -2147483648, has
        // no positive counterpart in 32 bits.
        return "it is " + std::to_string(h.height < 0 ? -static_cast<int64_t>(h.height) : h.height) +
               " pixels tall, and at most 32767 are read";
    }
    // A negative height marks rows stored from the top down.
    if (h.height < 0 && h.compression != compressNone) {
        return "a compressed file cannot be stored top-down";
    }
    // None of the checks above explains the refusal, so the general sentence has to do.
    return resultSentence(errCannotRead);
}

std::string cannotReadReason(const Bytes& file, int64_t length) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        return "not a BMP file";
    }
    if (length < fileHeaderBytes + 4) {
        return "the file ends inside its headers";
    }
    const uint32_t bitsOffset = littleEndian(file, 10, 4);
    Headers h = {};
    h.headerSize = littleEndian(file, 14, 4);
    const bool os2 = h.headerSize == static_cast<uint32_t>(os2HeaderBytes);
    if (!os2 && h.headerSize < static_cast<uint32_t>(windowsHeaderBytes)) {
        return "its image header of " + std::to_string(h.headerSize) + " bytes is of no kind the module reads";
    }
    // The fields read below are those of the 12-byte or the first 40 bytes of a longer header.
    const int64_t fieldsEnd = fileHeaderBytes + (os2 ? os2HeaderBytes : windowsHeaderBytes);
    // The whole announced header must fit in the file, even where it is longer than the fields
    // read from it.
    if (length < fieldsEnd || length - fileHeaderBytes < h.headerSize ||
        file.size() < static_cast<size_t>(fieldsEnd)) {
        return "the file ends inside its headers";
    }
    if (bitsOffset > length) {
        return "its pixel data would begin past the end of the file";
    }
    if (os2) {
        // The OS/2 sides are 16-bit and unsigned here, at most 65535, so such a file never counts
        // as top-down.
        h.width = static_cast<int32_t>(littleEndian(file, 18, 2));
        h.height = static_cast<int32_t>(littleEndian(file, 20, 2));
        h.depth = littleEndian(file, 24, 2);
        h.compression = compressNone;
    } else {
        h.width = static_cast<int32_t>(littleEndian(file, 18, 4));
        // The cast restores the sign: FFFFFF38 in hexadecimal becomes -200, a top-down image of
        // 200 rows.
        h.height = static_cast<int32_t>(littleEndian(file, 22, 4));
        h.depth = littleEndian(file, 28, 2);
        h.compression = littleEndian(file, 30, 4);
    }
    return headerReason(h);
}

// Where a file that the module began to read ends: in its headers, in the palette that the
// headers announce (biClrUsed entries, or all those of the depth), or in its pixel data.
std::string readEndReason(const Bytes& file, int64_t length) {
    // The shorter header sets the first limit, enough to read the header size and an OS/2 depth;
    // the longer header is checked once its kind is known.
    const int64_t fieldsEnd = fileHeaderBytes + os2HeaderBytes;
    if (file.size() < static_cast<size_t>(fieldsEnd) || length < fieldsEnd) {
        return "the file ends inside its headers";
    }
    const uint32_t headerSize = littleEndian(file, 14, 4);
    const bool os2 = headerSize == static_cast<uint32_t>(os2HeaderBytes);
    const int64_t paletteStart = fileHeaderBytes + static_cast<int64_t>(headerSize);
    if (length < paletteStart || (!os2 && file.size() < static_cast<size_t>(fileHeaderBytes + windowsHeaderBytes))) {
        return "the file ends inside its headers";
    }
    const uint32_t depth = littleEndian(file, os2 ? 24 : 28, 2);
    int64_t entries = depth <= 8 ? int64_t(1) << depth : 0;
    const uint32_t used = os2 ? 0 : littleEndian(file, 46, 4);
    // The count in the header can only shorten the palette: an 8-bit file that announces 16 has 16
    // entries, while 0 or anything from 256 up leaves 256.
    if (depth <= 8 && used != 0 && used < static_cast<uint32_t>(entries)) {
        entries = used;
    }
    // An 8-bit file with a 40-byte header and 256 entries of 4 bytes needs 14 + 40 + 1024 = 1078
    // bytes to get past its palette.
    if (length < paletteStart + entries * (os2 ? os2EntryBytes : windowsEntryBytes)) {
        return "the file ends inside its palette";
    }
    // Reached by elimination: headers and palette are complete, so the pixel data must be what ran
    // short.
    return "the file ends inside its pixel data";
}

}  // namespace

std::string refusalReason(const Bytes& head, int64_t length, int16_t code) {
    switch (code) {
        case errCannotRead:
            return cannotReadReason(head, length);
        case errRead:
            return readEndReason(head, length);
        default:
            return resultSentence(code);
    }
}

Refusal refusalOf(const std::string& path, int16_t code) {
    Refusal refusal;
    refusal.code = resultName(code);
    Bytes head;
    std::string error;
    refusal.opened = readFileHead(path, refusalHeadBytes, &head, &error);
    // When the file cannot be opened, the reason is the system's error and the code plays no part
    // in it, though its name is still filled in.
    refusal.reason = refusal.opened ? refusalReason(head, fileLength(path), code) : "cannot open it: " + error;
    return refusal;
}

std::string readFailureMessage(const std::string& path, int16_t code) {
    const Refusal refusal = refusalOf(path, code);
    // Only a file that could be opened is called refused; otherwise the message is the opening
    // error alone, without the code.
    return refusal.opened ? "refused (" + refusal.code + "): " + refusal.reason : refusal.reason;
}
