/*
 * Decodes the six PBM, PGM and PPM forms from memory and writes the binary ones to a file.
 * decodePnm reads the header through a PnmReader, checks each field, allocates the image, then
 * hands the raster to one of three readers, which go on from where the header ended. The caller's
 * image is replaced only after the whole raster was read. Writing goes through PnmWriter in the
 * order begin, writeBand, finish.
 */
#include "PnmFiles.h"

#include <cctype>
#include <cstring>
#include <new>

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
    // Keeps a reference, so the bytes must outlive the reader. decodePnm starts it at 2, just past
    // the magic number.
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
            // Tested before the multiplication, so the result is at most 999999999 and fits a
            // 32-bit long. A further digit makes the read fail.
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
        // Taking one character at a time lets "1011" stand for four pixels, where number() would
        // read a single value.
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
        // Only one character is passed over: the next byte is pixel data, even if its value
        // happens to be that of a space or a newline.
        ++position_;
        return true;
    }

private:
    void skipSpace() {
        while (position_ < file_.size()) {
            // A comment runs up to its newline, which the next turn of the loop skips as white
            // space. Comments are thus accepted between plain samples too.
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
    // Half of maxval is added to round to the nearest level: sample 50 of 100 gives (12750 + 50) /
    // 100 = 128. The result stays within 255 only while the sample is at most maxval, which
    // readSamples checks first.
    return static_cast<uint8_t>((sample * 255 + maxval / 2) / maxval);
}

bool readBitmapRaster(const Bytes& file, size_t start, HostImage* image, std::string* error) {
    const size_t bytes = image->pixels.size();
    // The subtraction cannot wrap, as the reader's position never passes the end of the file.
    if (file.size() - start < bytes) {
        *error = "the file ends inside its pixel data";
        return false;
    }
    // Binary PBM rows are packed with 1 for black and the leftmost pixel in the top bit, the same
    // layout readPlainBitmap builds, so they are copied as they are.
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
                // Pixel 10 is in byte 1 under the mask 0x80 >> 2 = 0x20. White pixels need no
                // write because decodePnm filled the image with zeros.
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
    // Dividing the bytes left avoids a product that could overflow: 7 bytes hold 3 two-byte
    // samples. This check keeps the reads in the loop in bounds. Plain samples vary in length, so
    // they are checked one by one.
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
            // The first byte is the high one: 0x01 0x02 gives 258.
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
    // Plain and binary forms of a kind are three apart: 2 and 5 both give index 1, gray.
    const int16_t mode = modes[(form - 1) % 3];
    PnmReader reader(file, 2);
    long width = 0;
    long height = 0;
    // PBM headers have no maximum value, so this 1 stands for a bitmap and passes the range check
    // below.
    long maxval = 1;
    if (!reader.number(&width) || !reader.number(&height) ||
        (mode != modeBitmap && !reader.number(&maxval))) {
        *error = "the file ends inside its header, or the header is damaged";
        return false;
    }
    // Checked before the casts to 16 bits and before memory is asked for. Zero is refused as well,
    // so the image has at least one pixel.
    if (width < 1 || height < 1 || width > largestSide || height > largestSide) {
        *error = std::to_string(width) + " x " + std::to_string(height) +
                 " pixels: a host image holds 1 to 32767 pixels each way";
        return false;
    }
    if (maxval < 1 || maxval > largestMaxval) {
        *error = "its maximum sample value " + std::to_string(maxval) + " is outside 1 to 65535";
        return false;
    }
    // Plain forms need no such step, since their readers skip white space themselves.
    if (!plain && !reader.endOfHeader()) {
        *error = "the header is not followed by pixel data";
        return false;
    }
    HostImage decoded;
    decoded.mode = mode;
    decoded.cols = static_cast<int16_t>(width);
    decoded.rows = static_cast<int16_t>(height);
    const size_t bytes = static_cast<size_t>(decoded.rowBytes()) * static_cast<size_t>(height);
    try {
        decoded.pixels.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory: the image needs " + std::to_string(bytes) + " bytes";
        return false;
    }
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

bool PnmWriter::begin(const std::string& path, int16_t mode, int16_t cols, int16_t rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return rows_.fail();
    }
    const char* magic = mode == modeBitmap ? "P4" : mode == modeGray ? "P5" : "P6";
    // A gray image of 640 x 480 gets "P5", "640 480" and "255", each with a newline: 15 bytes, the
    // header size passed to rows_ below.
    std::string header = std::string(magic) + "\n" + std::to_string(cols) + " " + std::to_string(rows) + "\n";
    if (mode != modeBitmap) {
        header += "255\n";
    }
    // Bitmap rows round up to whole bytes: 10 pixels take 2.
    const int64_t rowBytes = mode == modeBitmap ? (cols + 7) / 8 : mode == modeGray ? cols : 3 * static_cast<int64_t>(cols);
    // The file is handed over before the header is written, so a short write is reported through
    // rows_ like any later failure.
    rows_.adopt(file, static_cast<int64_t>(header.size()), rowBytes);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size() || rows_.fail();
}

bool writePnm(const std::string& path, const HostImage& image, std::string* error) {
    PnmWriter writer;
    // The chain stops at the first step that fails. The whole image goes as a single band, and the
    // error is then taken from the writer whichever step ended it.
    const bool written = writer.begin(path, image.mode, image.cols, image.rows) && writer.writeBand(image, 0) &&
                         writer.finish();
    *error = writer.error();
    return written;
}
