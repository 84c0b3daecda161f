/*
 * Decodes Netpbm forms P1 to P6 into rows of 1-bit or 8-bit samples, and writes images as P4, P5
 * or P6. begin() must succeed before readRow(), since it sets the form, maximum and row width that
 * the row code relies on. Plain rows go through readPlainRow() character by character, binary ones
 * are read in whole rows, and both take the stream onward, so rows come strictly in order. On the
 * writing side, the header's length and the row size are handed to RowFile, which then takes the
 * bands.
 */
#include "kinds/PnmFiles.h"

#include <cctype>
#include <cstring>
#include <new>

#include "base/ResultCodes.h"
#include "pixels/ImageModes.h"
#include "process/Interrupt.h"

namespace {

const long largestMaxval = 65535;
// Numbers are read up to this; any field larger is refused by its range check.
const long largestNumber = 99999999;

// Adding half of maxval before dividing rounds to the nearest value: sample 1 of maximum 2 gives
// (255 + 1) / 2 = 128. The largest product, 65535 * 255, fits a 32-bit long. The sample must not
// exceed maxval, or the result would not fit the byte.
uint8_t scaled(long sample, long maxval) {
    return static_cast<uint8_t>((sample * 255 + maxval / 2) / maxval);
}

}  // namespace

// Returns the first character that is neither white space nor part of a # comment, or a negative
// value when there is none. A comment stops at its line end, which the next pass drops as white
// space.
int PnmReader::nextAfterSpace() {
    int c = input_->readByte();
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != '\r' && c >= 0) {
                c = input_->readByte();
            }
        } else if (c >= 0 && std::isspace(c)) {
            c = input_->readByte();
        } else {
            return c;
        }
    }
}

// The character that ends the number is already taken from the stream, so it is handed back in
// `after` for begin() to judge or keep.
bool PnmReader::number(long* value, int* after) {
    int c = nextAfterSpace();
    if (c < 0 || !std::isdigit(c)) {
        *after = c;
        return false;
    }
    long result = 0;
    while (c >= 0 && std::isdigit(c)) {
        // Tested before another digit is added, so result stays at or below 999999999 and fits a
        // 32-bit long.
        if (result > largestNumber) {
            return false;
        }
        result = result * 10 + (c - '0');
        c = input_->readByte();
    }
    *value = result;
    *after = c;
    return true;
}

// The reasons are tried in order: an interruption, then the stream's own error, and only without
// either a file that is too short. The result is false each time, so callers can return it
// directly.
bool PnmReader::failRead(std::string* error) {
    *error = interruptRequested()           ? std::string("cancelled")
             : !input_->error().empty() ? "cannot read it: " + input_->error()
                                          : std::string("the file ends inside its pixel data");
    return false;
}

bool PnmReader::begin(HostImage* description, std::string* error) {
    const int p = input_->readByte();
    const int digit = input_->readByte();
    if (p != 'P' || digit < '1' || digit > '6') {
        *error = !input_->error().empty() ? "cannot read it: " + input_->error() : "not a PBM, PGM or PPM file";
        return false;
    }
    form_ = digit - '0';
    const int16_t modes[] = {modeBitmap, modeGray, modeRGB};
    // Plain and binary forms of a kind lie three apart: P2 and P5 both give index 1, gray.
    const int16_t mode = modes[(form_ - 1) % 3];
    long width = 0;
    long height = 0;
    int after = 0;
    // A PBM header has no maximum, so this 1 stays and passes the range check below.
    maxval_ = 1;
    if (!number(&width, &after) || !number(&height, &after) || (mode != modeBitmap && !number(&maxval_, &after))) {
        *error = "the file ends inside its header, or the header is damaged";
        return false;
    }
    // Must come before the casts to int16_t below, which would change a larger side.
    const std::string tooLarge = sizeProblem(width, height);
    if (!tooLarge.empty()) {
        *error = tooLarge;
        return false;
    }
    if (maxval_ < 1 || maxval_ > largestMaxval) {
        *error = "its maximum sample value " + std::to_string(maxval_) + " is outside 1 to 65535";
        return false;
    }
    // The binary forms' header ends with a single white space character, which `number` read.
    const bool plain = form_ <= 3;
    if (!plain && (after < 0 || !std::isspace(after))) {
        *error = "the header is not followed by pixel data";
        return false;
    }
    // In a plain file this character may open a comment, so the first row has to see it. In a
    // binary file it is the separating white space, and the next byte is already pixel data.
    pending_ = plain ? after : -1;
    HostImage image;
    image.mode = mode;
    image.cols = static_cast<int16_t>(width);
    image.rows = static_cast<int16_t>(height);
    setModePalette(&image);
    samples_ = static_cast<size_t>(mode == modeRGB ? 3 : 1) * static_cast<size_t>(width);
    // Filled only for maximums below 256, which keeps the index inside the table; readRow() scales
    // wider samples one by one.
    for (long level = 0; level <= maxval_ && maxval_ < 256; ++level) {
        levels_[level] = scaled(level, maxval_);
    }
    *description = image;
    cols_ = image.cols;
    const char* const kinds[] = {"PBM", "PGM", "PPM"};
    facts_.kind = kinds[(form_ - 1) % 3];
    facts_.form = "P" + std::to_string(form_) + (plain ? ", plain" : ", binary") +
                  (mode == modeBitmap ? std::string() : ", maximum sample " + std::to_string(maxval_));
    facts_.samples = mode == modeBitmap ? "black and white" : mode == modeGray ? "gray" : "RGB";
    facts_.bitsPerSample = mode == modeBitmap ? 1 : maxval_ > 255 ? 16 : 8;
    facts_.depth = facts_.bitsPerSample * (mode == modeRGB ? 3 : 1);
    return true;
}

bool PnmReader::readPlainRow(int16_t mode, uint8_t* row, std::string* error) {
    const size_t count = mode == modeBitmap ? static_cast<size_t>(cols_) : samples_;
    if (mode == modeBitmap) {
        // Only 1 bits are set below, so the row starts cleared, its padding included: 10 columns
        // take (10 + 7) / 8 = 2 bytes.
        std::memset(row, 0, (static_cast<size_t>(cols_) + 7) / 8);
    }
    for (size_t i = 0; i < count; ++i) {
        // A held character is used once before the stream goes on. Without it, a # directly after
        // a number would be lost and the comment's text taken for samples.
        int c = pending_ >= 0 ? pending_ : input_->readByte();
        pending_ = -1;
        while (c == '#' || (c >= 0 && std::isspace(c))) {
            if (c == '#') {
                while (c != '\n' && c != '\r' && c >= 0) {
                    c = input_->readByte();
                }
            } else {
                c = input_->readByte();
            }
        }
        if (mode == modeBitmap) {
            // One bit: '0' or '1', white space between them optional.
            if (c != '0' && c != '1') {
                return c < 0 && !input_->error().empty()
                           ? failRead(error)
                           : (*error = "the file ends inside its pixel data, or holds a bit that is not 0 or 1", false);
            }
            if (c == '1') {
                // Pixel 10 goes to byte 1 with the mask 0x80 >> 2 = 0x20.
                row[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
            }
            continue;
        }
        if (c < 0 || !std::isdigit(c)) {
            return c < 0 && !input_->error().empty()
                       ? failRead(error)
                       : (*error = "the file ends inside its pixel data, or holds something that is not a sample", false);
        }
        long sample = 0;
        // Stopping past largestNumber prevents overflow, and the check below refuses such a
        // sample, as maxval_ is at most 65535.
        while (c >= 0 && std::isdigit(c) && sample <= largestNumber) {
            sample = sample * 10 + (c - '0');
            c = input_->readByte();
        }
        pending_ = c;
        if (sample > maxval_) {
            *error = "a sample is larger than the file's maximum value " + std::to_string(maxval_);
            return false;
        }
        row[i] = scaled(sample, maxval_);
    }
    return true;
}

bool PnmReader::readRow(uint8_t* row, std::string* error) {
    const int16_t modes[] = {modeBitmap, modeGray, modeRGB};
    const int16_t mode = modes[(form_ - 1) % 3];
    if (form_ <= 3) {
        return readPlainRow(mode, row, error);
    }
    if (mode == modeBitmap) {
        // P4 rows are the host's: 1 for black, the leftmost pixel in the top bit.
        return input_->readAll(row, (static_cast<size_t>(cols_) + 7) / 8) || failRead(error);
    }
    if (maxval_ > 255) {
        // Two bytes a sample, most significant first.
        wide_.resize(2 * samples_);
        if (!input_->readAll(wide_.data(), wide_.size())) {
            return failRead(error);
        }
        for (size_t i = 0; i < samples_; ++i) {
            // Bytes 1 and 44 give 256 + 44 = 300.
            const long sample = wide_[2 * i] << 8 | wide_[2 * i + 1];
            if (sample > maxval_) {
                *error = "a sample is larger than the file's maximum value " + std::to_string(maxval_);
                return false;
            }
            row[i] = scaled(sample, maxval_);
        }
        return true;
    }
    if (!input_->readAll(row, samples_)) {
        return failRead(error);
    }
    // A byte cannot exceed 255, so neither the range check nor scaling is needed.
    if (maxval_ == 255) {
        return true;  // the host's samples as they are
    }
    for (size_t i = 0; i < samples_; ++i) {
        // Tested before the lookup, because begin() fills levels_ only up to maxval_.
        if (row[i] > maxval_) {
            *error = "a sample is larger than the file's maximum value " + std::to_string(maxval_);
            return false;
        }
        row[i] = levels_[row[i]];
    }
    return true;
}

bool PnmWriter::begin(const std::string& path, int16_t mode, int16_t cols, int16_t rows) {
    std::FILE* file = openFileShared(path, "wb");
    if (file == nullptr) {
        return rows_.fail();
    }
    const char* magic = mode == modeBitmap ? "P4" : mode == modeGray ? "P5" : "P6";
    std::string header = std::string(magic) + "\n" + std::to_string(cols) + " " + std::to_string(rows) + "\n";
    if (mode != modeBitmap) {
        header += "255\n";
    }
    // Bitmap rows are padded to whole bytes, so 10 columns take 2; 640 RGB columns take 1920.
    const int64_t rowBytes = mode == modeBitmap ? (cols + 7) / 8 : mode == modeGray ? cols : 3 * static_cast<int64_t>(cols);
    // The header's length is where the rows start: for gray at 640 x 480 it is 15 bytes.
    rows_.adopt(file, static_cast<int64_t>(header.size()), rowBytes);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size() || rows_.fail();
}

// Writes the image as a single band from row 0. The steps stop at the first failure, and the
// writer's error is copied either way.
bool writePnm(const std::string& path, const HostImage& image, std::string* error) {
    PnmWriter writer;
    const bool written = writer.begin(path, image.mode, image.cols, image.rows) && writer.writeBand(image, 0) &&
                         writer.finish();
    *error = writer.error();
    return written;
}
