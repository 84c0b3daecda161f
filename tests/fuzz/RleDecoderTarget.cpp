// The RLE8 and RLE4 row decoders on their own, on any code stream and any width, row after
// row as ReadContinue calls them. The input begins with five bytes:
//   flags: bit 0, RLE4 (else RLE8); bit 1, the record counts no colours (4-bit values × 17);
//          bit 2, any width up to 32767 (else up to 256, where the codes do most); bit 3, the
//          codes come through the module's file buffer, as within a phase;
//   width, low byte then high byte; height (1 to 32 rows); the buffer's capacity (0: whole);
// and the code stream follows. Each row lives in an allocation of exactly its `lineBytes`, so
// a pixel stored past the row shows at once; every row must equal what a plain reading of the
// codes gives, and a stream that ends early must end with errRead.
#include <algorithm>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "TestHost.h"
#include "entry/ModuleGlobals.h"
#include "entry/ResultCodes.h"
#include "format/BmpInfo.h"
#include "io/FileBuffer.h"
#include "read/RleDecoder.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

struct StreamShape {
    bool nibbles;
    bool noColours;
    int32_t width;
    int32_t height;
};

// The codes read the plain way, with nothing shared with the module: a cursor that is never
// clipped, pixels dropped when they fall at or past the bound.
class ReferenceDecoder {
public:
    ReferenceDecoder(const uint8_t* stream, size_t size, const StreamShape& shape, int32_t bound)
        : stream_(stream), size_(size), shape_(shape), bound_(bound) {}

    bool failed() const { return failed_; }

    std::vector<uint8_t> row(int32_t fileRow, int32_t lineBytes) {
        std::vector<uint8_t> pixels(static_cast<size_t>(lineBytes), 0);
        if (ended_ || fileRow != line_) {
            return pixels;
        }
        int64_t x = carry_;
        carry_ = 0;
        ++line_;
        const uint8_t factor = shape_.noColours ? 17 : 1;
        auto put = [&](uint8_t value) {
            if (x < bound_) {
                pixels[static_cast<size_t>(x)] = value;
            }
            ++x;
        };
        for (;;) {
            uint8_t count = 0;
            uint8_t value = 0;
            if (!take(&count) || !take(&value)) {
                return pixels;
            }
            if (count != 0) {
                for (int i = 0; i < count; ++i) {
                    if (shape_.nibbles) {
                        put(static_cast<uint8_t>((i % 2 == 0 ? value >> 4 : value & 0x0F) * factor));
                    } else {
                        put(value);
                    }
                }
                continue;
            }
            if (value == 0) {
                return pixels;
            }
            if (value == 1) {
                ended_ = true;
                return pixels;
            }
            if (value == 2) {
                uint8_t dx = 0;
                uint8_t dy = 0;
                if (!take(&dx) || !take(&dy)) {
                    return pixels;
                }
                x += dx;
                if (dy != 0) {
                    carry_ = x;
                    line_ += dy - 1;
                    return pixels;
                }
                continue;
            }
            const int dataBytes = shape_.nibbles ? (value + 1) / 2 : value;
            for (int i = 0; i < dataBytes; ++i) {
                uint8_t data = 0;
                if (!take(&data)) {
                    return pixels;
                }
                if (!shape_.nibbles) {
                    put(data);
                    continue;
                }
                put(static_cast<uint8_t>((data >> 4) * factor));
                if (2 * i + 1 < value) {
                    put(static_cast<uint8_t>((data & 0x0F) * factor));
                }
            }
            uint8_t pad = 0;
            if (dataBytes % 2 == 1 && !take(&pad)) {
                return pixels;
            }
        }
    }

private:
    // A byte of the stream; past its end the stream is over for good.
    bool take(uint8_t* byte) {
        if (at_ >= size_) {
            failed_ = true;
            ended_ = true;
            return false;
        }
        *byte = stream_[at_++];
        return true;
    }

    const uint8_t* stream_;
    size_t size_;
    size_t at_ = 0;
    StreamShape shape_;
    int32_t bound_;
    int64_t line_ = 0;
    int64_t carry_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

int fuzzRleDecoders(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    StreamShape shape;
    shape.nibbles = (flags & 1) != 0;
    shape.noColours = (flags & 2) != 0;
    const uint16_t width = input.word();
    shape.width = (flags & 4) ? std::min<int32_t>(1 + (width & 0x7FFF), 32767) : 1 + width % 256;
    shape.height = 1 + input.byte() % 32;
    const uint8_t capacity = input.byte();

    MemoryFile file(input.rest(), input.left());
    const int fd = open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    fuzzRequire(fd >= 0, "rle: the stream cannot be opened");

    FormatParamBlock block = {};
    block.dataFile = fd;
    ModuleGlobals globals = {};
    globals.params = &block;
    // One byte per pixel, brought up to a multiple of 4, for both depths.
    globals.lineBytes = (shape.width + 3) & ~3;
    BmpInfo info = {};
    info.biWidth = shape.width;
    info.biHeight = shape.height;
    info.biBitCount = shape.nibbles ? 4 : 8;
    info.biCompression = shape.nibbles ? compressRle4 : compressRle8;
    info.biClrUsed = shape.noColours ? 0 : 16;

    const bool buffered = (flags & 8) != 0;
    if (buffered) {
        setFileBufferCapacity(capacity != 0 ? capacity : fileBufferBytes);
        openFileBuffer(&globals);
    }
    // The cursor is 16 bits wide: the last fill byte of the widest rows lies past it.
    ReferenceDecoder reference(input.rest(), input.left(), shape, std::min<int32_t>(globals.lineBytes, 32767));
    for (int32_t fileRow = 0; fileRow < shape.height; ++fileRow) {
        std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(globals.lineBytes)]);
        std::fill(row.get(), row.get() + globals.lineBytes, 0xCD);
        if (shape.nibbles) {
            decodeRle4Row(&globals, &info, row.get());
        } else {
            decodeRle8Row(&globals, &info, row.get());
        }
        ++globals.fileRow;
        globals.rleX = 0;
        const std::vector<uint8_t> expected = reference.row(fileRow, globals.lineBytes);
        const std::string where = "rle: file row " + std::to_string(fileRow);
        fuzzRequire(std::equal(expected.begin(), expected.end(), row.get()), where + " differs from the codes");
        fuzzRequire((globals.result == errRead) == reference.failed(), where + ": the read error is not in step");
        fuzzRequire(globals.result == errNone || globals.result == errRead, where + ": unexpected result");
    }
    if (buffered) {
        closeFileBuffer(&globals);
        setFileBufferCapacity(fileBufferBytes);
    }
    close(fd);
    return 0;
}
