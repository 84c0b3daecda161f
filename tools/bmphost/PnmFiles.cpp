#include "PnmFiles.h"

#include <cctype>
#include <cstring>

#include "ImageModes.h"
#include "entry/ResultCodes.h"

namespace {

// The host counts rows and columns in 16 bits.
const long largestSide = 32767;
const long largestMaxval = 65535;
// Numbers are read up to this; any field larger is refused by its range check.
const long largestNumber = 99999999;

// Reads the header's tokens and the samples of the plain forms; the position never passes
// the end of the file.
class PnmReader {
public:
    PnmReader(const Bytes& file, size_t start) : file_(file), position_(start) {}

    size_t position() const { return position_; }

    // Skips white space and comments, then reads a decimal number; false at anything else.
    bool number(long* value) {
        skipSpace();
        if (position_ >= file_.size() || !std::isdigit(file_[position_])) {
            return false;
        }
        long result = 0;
        while (position_ < file_.size() && std::isdigit(file_[position_])) {
            if (result > largestNumber) {
                return false;
            }
            result = result * 10 + (file_[position_] - '0');
            ++position_;
        }
        *value = result;
        return true;
    }

    // One bit of a plain PBM: '0' or '1', white space between them optional.
    bool plainBit(bool* black) {
        skipSpace();
        if (position_ >= file_.size() || (file_[position_] != '0' && file_[position_] != '1')) {
            return false;
        }
        *black = file_[position_++] == '1';
        return true;
    }

    // The single white space character that ends the header of a binary form.
    bool endOfHeader() {
        if (position_ >= file_.size() || !std::isspace(file_[position_])) {
            return false;
        }
        ++position_;
        return true;
    }

private:
    void skipSpace() {
        while (position_ < file_.size()) {
            if (file_[position_] == '#') {
                while (position_ < file_.size() && file_[position_] != '\n') {
                    ++position_;
                }
            } else if (std::isspace(file_[position_])) {
                ++position_;
            } else {
                return;
            }
        }
    }

    const Bytes& file_;
    size_t position_;
};

uint8_t scaled(long sample, long maxval) {
    return static_cast<uint8_t>((sample * 255 + maxval / 2) / maxval);
}

bool readBitmapRaster(const Bytes& file, size_t start, HostImage* image, std::string* error) {
    const size_t bytes = image->pixels.size();
    if (file.size() - start < bytes) {
        *error = "the file ends inside its pixel data";
        return false;
    }
    std::memcpy(image->pixels.data(), file.data() + start, bytes);
    return true;
}

bool readPlainBitmap(PnmReader* reader, HostImage* image, std::string* error) {
    for (int y = 0; y < image->rows; ++y) {
        for (int x = 0; x < image->cols; ++x) {
            bool black = false;
            if (!reader->plainBit(&black)) {
                *error = "the file ends inside its pixel data, or holds a bit that is not 0 or 1";
                return false;
            }
            if (black) {
                image->pixels[static_cast<size_t>(y) * image->rowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return true;
}

// Gray or RGB samples, binary (one or two bytes, most significant first) or plain.
bool readSamples(const Bytes& file, PnmReader* reader, bool plain, long maxval, HostImage* image,
                 std::string* error) {
    const size_t count = image->pixels.size();
    const size_t width = maxval > 255 ? 2 : 1;
    size_t at = reader->position();
    if (!plain && (file.size() - at) / width < count) {
        *error = "the file ends inside its pixel data";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        long sample = 0;
        if (plain) {
            if (!reader->number(&sample)) {
                *error = "the file ends inside its pixel data, or holds something that is not a sample";
                return false;
            }
        } else {
            sample = width == 2 ? file[at] << 8 | file[at + 1] : file[at];
            at += width;
        }
        if (sample > maxval) {
            *error = "a sample is larger than the file's maximum value " + std::to_string(maxval);
            return false;
        }
        image->pixels[i] = scaled(sample, maxval);
    }
    return true;
}

}  // namespace

bool decodePnm(const Bytes& file, HostImage* image, std::string* error) {
    if (file.size() < 2 || file[0] != 'P' || file[1] < '1' || file[1] > '6') {
        *error = "not a PBM, PGM or PPM file";
        return false;
    }
    const int form = file[1] - '0';
    const bool plain = form <= 3;
    const int16_t modes[] = {modeBitmap, modeGray, modeRGB};
    const int16_t mode = modes[(form - 1) % 3];
    PnmReader reader(file, 2);
    long width = 0;
    long height = 0;
    long maxval = 1;
    if (!reader.number(&width) || !reader.number(&height) ||
        (mode != modeBitmap && !reader.number(&maxval))) {
        *error = "the file ends inside its header, or the header is damaged";
        return false;
    }
    if (width < 1 || height < 1 || width > largestSide || height > largestSide) {
        *error = std::to_string(width) + " x " + std::to_string(height) +
                 " pixels: a host image holds 1 to 32767 pixels each way";
        return false;
    }
    if (maxval < 1 || maxval > largestMaxval) {
        *error = "its maximum sample value " + std::to_string(maxval) + " is outside 1 to 65535";
        return false;
    }
    if (!plain && !reader.endOfHeader()) {
        *error = "the header is not followed by pixel data";
        return false;
    }
    HostImage decoded = HostImage::make(mode, static_cast<int16_t>(width), static_cast<int16_t>(height));
    setModePalette(&decoded);
    bool read = false;
    if (mode == modeBitmap) {
        read = plain ? readPlainBitmap(&reader, &decoded, error)
                     : readBitmapRaster(file, reader.position(), &decoded, error);
    } else {
        read = readSamples(file, &reader, plain, maxval, &decoded, error);
    }
    if (read) {
        *image = std::move(decoded);
    }
    return read;
}

Bytes encodePnm(const HostImage& image) {
    const char* magic = image.mode == modeBitmap ? "P4" : image.mode == modeGray ? "P5" : "P6";
    std::string header = std::string(magic) + "\n" + std::to_string(image.cols) + " " + std::to_string(image.rows) + "\n";
    if (image.mode != modeBitmap) {
        header += "255\n";
    }
    Bytes out(header.begin(), header.end());
    const size_t start = out.size();
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    // The bits past the last column of a bitmap row are fill: written as 0.
    const int spareBits = (8 - image.cols % 8) % 8;
    if (image.mode == modeBitmap && spareBits != 0) {
        const size_t rowBytes = static_cast<size_t>(image.rowBytes());
        for (int y = 0; y < image.rows; ++y) {
            out[start + (y + 1) * rowBytes - 1] &= static_cast<uint8_t>(0xFF << spareBits);
        }
    }
    return out;
}
