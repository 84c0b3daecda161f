// PAM (P7): a header of WIDTH, HEIGHT, DEPTH, MAXVAL and TUPLTYPE lines up to ENDHDR, then
// rows of DEPTH samples a pixel, one byte a sample up to a maximum of 255, two above it.
// BLACKANDWHITE opens as a bitmap image, GRAYSCALE as gray, RGB as RGB; their _ALPHA forms
// are composited over the background. Without a TUPLTYPE the depth decides: 1 gray, 2 gray
// and alpha, 3 RGB, 4 RGB and alpha.
#include <cctype>
#include <cstring>
#include <vector>

#include "base/ResultCodes.h"
#include "kinds/RowReader.h"
#include "pixels/Compositing.h"
#include "process/Interrupt.h"

namespace {

// A header line longer than this is not one PAM writes.
const size_t longestLine = 256;
// Eight digits, the most number() takes, so a value fits even a 32-bit long.
const long largestNumber = 99999999;

// begin() has to succeed before readRow(): it leaves the input at the first sample and settles the
// mode, the sample width and the buffer sizes that each row is read with.
class PamReader : public RowReader {
public:
    PamReader(InputStream* input, const Colour& background) : input_(input), background_(background) {}

    bool begin(HostImage* description, std::string* error) override {
        // The first line has to be exactly P7 and a newline; a carriage return there is refused,
        // though later header lines may end in one.
        if (input_->readByte() != 'P' || input_->readByte() != '7' || input_->readByte() != '\n') {
            return fail(error, "not a PAM file");
        }
        // -1 marks a field not given yet, as number() yields no negative value. A field given
        // twice keeps its last value.
        long width = -1;
        long height = -1;
        long depth = -1;
        std::string tupleType;
        for (;;) {
            std::string line;
            if (!readLine(&line)) {
                return fail(error, "the file ends inside its header, or a header line is too long");
            }
            if (line.empty() || line[0] == '#') {
                continue;
            }
            // A line without a blank is all key: find_first_of gives npos, and substr(0, npos)
            // takes the whole line.
            const size_t space = line.find_first_of(" \t");
            const std::string key = line.substr(0, space);
            const std::string value = space == std::string::npos ? std::string() : trimmed(line.substr(space));
            if (key == "ENDHDR") {
                break;
            }
            // Several TUPLTYPE lines are joined with a space, so RGB followed by X becomes "RGB
            // X", which matches no known name and is refused.
            if (key == "TUPLTYPE") {
                tupleType += (tupleType.empty() ? "" : " ") + value;
                continue;
            }
            long* field = key == "WIDTH" ? &width : key == "HEIGHT" ? &height : key == "DEPTH" ? &depth
                        : key == "MAXVAL" ? &maxval_ : nullptr;
            if (field == nullptr || !number(value, field)) {
                return fail(error, "its header line \"" + printable(line) + "\" is not one of PAM's");
            }
        }
        // A zero passes here: for MAXVAL the range check below refuses it, for DEPTH shapeFrom()
        // does.
        if (width < 0 || height < 0 || depth < 0 || maxval_ < 0) {
            return fail(error, "its header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
        }
        const std::string tooLarge = sizeProblem(width, height);
        if (!tooLarge.empty()) {
            return fail(error, tooLarge);
        }
        if (maxval_ < 1 || maxval_ > 65535) {
            return fail(error, "its maximum sample value " + std::to_string(maxval_) + " is outside 1 to 65535");
        }
        // Needs maxval_ already checked, and sets the colours_ and mode_ used below. It also holds
        // the depth to 4 at most, before the row buffer is sized by it.
        if (!shapeFrom(tupleType, depth, error)) {
            return false;
        }
        depth_ = static_cast<size_t>(depth);
        cols_ = static_cast<size_t>(width);
        sampleBytes_ = maxval_ > 255 ? 2 : 1;
        // One row as the file stores it: 100 pixels of RGB and alpha with 16-bit samples take 100
        // * 4 * 2 = 800 bytes.
        read_.resize(cols_ * depth_ * sampleBytes_);
        // One colour sample in an RGB image arises only for gray with alpha over a background that
        // is not gray.
        if (colours_ == 1 && mode_ == modeRGB) {
            wide_.resize(4 * cols_);
        }
        HostImage image;
        image.mode = mode_;
        image.cols = static_cast<int16_t>(width);
        image.rows = static_cast<int16_t>(height);
        setModePalette(&image);
        *description = image;
        facts_.kind = "PAM";
        facts_.form = "P7, maximum sample " + std::to_string(maxval_) + (tupleType.empty() ? "" : ", " + tupleType);
        // A maximum of 1 counts as one bit of information, while the depth below counts stored
        // bits: RGB with a maximum of 1 gives 1 and 24.
        facts_.bitsPerSample = maxval_ == 1 ? 1 : maxval_ > 255 ? 16 : 8;
        facts_.depth = static_cast<int>(depth_) * (maxval_ > 255 ? 16 : 8);
        return true;
    }

    bool readRow(uint8_t* row, std::string* error) override {
        if (!input_->readAll(read_.data(), read_.size())) {
            // The interrupt is asked about first, so a cancelled read is not reported as a damaged
            // or short file.
            return fail(error, interruptRequested()         ? std::string("cancelled")
                               : !input_->error().empty() ? "cannot read it: " + input_->error()
                                                          : std::string("the file ends inside its pixel data"));
        }
        // Samples scaled to 8 bits in place, one byte each.
        const size_t count = cols_ * depth_;
        for (size_t i = 0; i < count; ++i) {
            // Two-byte samples come high byte first. Writing in place is safe going forward:
            // sample 3 is read from bytes 6 and 7 and written to byte 3, which has been read
            // already.
            const long sample = sampleBytes_ == 2 ? read_[2 * i] << 8 | read_[2 * i + 1] : read_[i];
            if (sample > maxval_) {
                return fail(error, "a sample is larger than the file's maximum value " + std::to_string(maxval_));
            }
            // Adding half the maximum rounds to nearest: 500 of 1000 gives (127500 + 500) / 1000 =
            // 128. The check above keeps the result within 255.
            read_[i] = static_cast<uint8_t>((sample * 255 + maxval_ / 2) / maxval_);
        }
        const bool alpha = depth_ == static_cast<size_t>(colours_) + 1;
        if (mode_ == modeBitmap) {
            // The host's bitmap pixels are 1 for black; PAM's BLACKANDWHITE samples 0.
            std::memset(row, 0, (cols_ + 7) / 8);
            // The maximum is 1 here, so the scaled samples are 0 or 255. The leftmost pixel is the
            // high bit: x = 10 sets 0x20 in row[1]. Bits past the last column stay 0.
            for (size_t x = 0; x < cols_; ++x) {
                if (read_[x] < 128) {
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
        } else if (!alpha) {
            std::memcpy(row, read_.data(), count);
        } else if (colours_ == 1 && mode_ == modeRGB) {
            // Gray and alpha over a colour: each gray as RGB first.
            for (size_t x = cols_; x-- > 0;) {
                const uint8_t gray = read_[2 * x];
                const uint8_t opacity = read_[2 * x + 1];
                uint8_t* pixel = &wide_[4 * x];
                pixel[0] = pixel[1] = pixel[2] = gray;
                pixel[3] = opacity;
            }
            composited_ |= compositeRow(wide_.data(), cols_, 3, background_, row);
        } else {
            // The samples already lie as compositeRow() is given them above, colours and then
            // opacity, so no copy is needed: RGB and alpha, or gray and alpha over a gray
            // background.
            composited_ |= compositeRow(read_.data(), cols_, colours_, background_, row);
        }
        return true;
    }

private:
    // An error of the input replaces the given reason, since a failed read would otherwise show as
    // a malformed file; only "cancelled" stands. Returns false so that callers can return its
    // result.
    bool fail(std::string* error, const std::string& reason) {
        *error = !input_->error().empty() && reason != "cancelled" ? "cannot read it: " + input_->error() : reason;
        return false;
    }

    // Appends to an empty line up to the newline, which is consumed and nothing after it, so the
    // samples start right after ENDHDR's line. The end of the input before a newline fails, as do
    // more than 256 characters.
    bool readLine(std::string* line) {
        for (;;) {
            const int c = input_->readByte();
            if (c < 0 || line->size() > longestLine) {
                return false;
            }
            if (c == '\n') {
                *line = trimmed(*line);
                return true;
            }
            line->push_back(static_cast<char>(c));
        }
    }

    static std::string trimmed(const std::string& text) {
        const size_t first = text.find_first_not_of(" \t\r");
        const size_t last = text.find_last_not_of(" \t\r");
        // Text of blanks alone has no first character to keep, and substr() would throw at npos.
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    // The file's text as a message may show it: bytes that are not printable ASCII as "?".
    static std::string printable(std::string text) {
        for (char& c : text) {
            // Bytes from 0x80 up fail one of the two tests whether char is signed or not.
            c = c >= 0x20 && c < 0x7f ? c : '?';
        }
        return text;
    }

    // Digits only, so a sign, a blank or a missing value is refused before std::stol could throw.
    // Leading zeros count towards the eight characters.
    static bool number(const std::string& text, long* value) {
        if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        *value = std::stol(text);
        return *value <= largestNumber;
    }

    // The mode and the colour samples a pixel has, from TUPLTYPE or else the depth.
    bool shapeFrom(const std::string& tupleType, long depth, std::string* error) {
        struct Tuple {
            const char* name;
            int colours;
            bool alpha;
            const char* samples;
        };
        // byDepth below picks entries by position, so their order matters: depth 3 takes index 2,
        // RGB.
        static const Tuple tuples[] = {
            {"BLACKANDWHITE", 1, false, "black and white"},
            {"GRAYSCALE", 1, false, "gray"},
            {"RGB", 3, false, "RGB"},
            {"BLACKANDWHITE_ALPHA", 1, true, "black and white and alpha"},
            {"GRAYSCALE_ALPHA", 1, true, "gray and alpha"},
            {"RGB_ALPHA", 3, true, "RGB and alpha"},
        };
        const Tuple* shape = nullptr;
        for (const Tuple& tuple : tuples) {
            if (tupleType == tuple.name) {
                shape = &tuple;
            }
        }
        if (shape == nullptr && !tupleType.empty()) {
            return fail(error, "its TUPLTYPE " + printable(tupleType) + " is not a picture's");
        }
        // Depth 1 without a TUPLTYPE is gray, even when the maximum is 1.
        if (shape == nullptr) {
            const int byDepth[] = {1, 4, 2, 5};  // tuples[] for depths 1 to 4
            if (depth < 1 || depth > 4) {
                return fail(error, "its depth " + std::to_string(depth) + " is not a picture's (1 to 4)");
            }
            shape = &tuples[byDepth[depth - 1]];
        }
        // Catches a named type with the wrong depth, such as RGB with 4; a shape picked by depth
        // fits already.
        if (depth != shape->colours + (shape->alpha ? 1 : 0)) {
            return fail(error, "its depth " + std::to_string(depth) + " does not fit its TUPLTYPE " + shape->name);
        }
        // Comparing 13 characters takes in the _ALPHA form too.
        const bool blackAndWhite = std::strncmp(shape->name, "BLACKANDWHITE", 13) == 0;
        if (blackAndWhite && maxval_ != 1) {
            return fail(error, "a BLACKANDWHITE file has a maximum sample of 1, not " + std::to_string(maxval_));
        }
        colours_ = shape->colours;
        facts_.samples = shape->samples;
        if (!shape->alpha) {
            mode_ = blackAndWhite ? int16_t(modeBitmap) : colours_ == 1 ? int16_t(modeGray) : int16_t(modeRGB);
        } else {
            // Blending gray over a coloured background gives colours, so only a gray background
            // keeps the image gray. Black and white with alpha is not a bitmap, which could not
            // hold the background's shade.
            mode_ = colours_ == 1 && isGrayColour(background_) ? int16_t(modeGray) : int16_t(modeRGB);
        }
        return true;
    }

    // Not owned: it has to outlive the reader.
    InputStream* input_;
    Colour background_;
    long maxval_ = -1;
    size_t depth_ = 0;
    size_t cols_ = 0;
    size_t sampleBytes_ = 1;
    int colours_ = 1;
    int16_t mode_ = modeGray;
    // One row as read, then its samples scaled to 8 bits at the front.
    std::vector<uint8_t> read_;
    std::vector<uint8_t> wide_;  // gray and alpha as RGBA, over a colour background
};

}  // namespace

// The background matters only for files with alpha, where it also helps decide between gray and
// RGB.
std::unique_ptr<RowReader> makePamReader(InputStream* input, const Colour& background) {
    return std::unique_ptr<RowReader>(new PamReader(input, background));
}
