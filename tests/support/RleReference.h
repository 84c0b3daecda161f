// An independent reading of RLE8 and RLE4 code streams for the decoder's tests: the codes read
// one byte at a time, sharing nothing with the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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
