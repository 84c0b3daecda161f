// TIFF through libtiff, which seeks: IN's seekable path (a scratch copy when IN is a stream),
// its first page. Strips of black and white (a bitmap image), gray of 2 to 16 bits (gray),
// palette (indexed, with the file's colour map) and 8 or 16-bit RGB, with or without an alpha
// sample, are read a row at a time, and tiles of 8 and 16-bit samples a row of tiles at a
// time; every other layout (planes apart, YCbCr, CMYK, Lab, floating point, tiles of fewer
// bits ...) through libtiff's RGBA reading, a band of rows at a time, whose colours come
// premultiplied by alpha. Alpha is
// composited over the background; the resolution tags in inches or centimetres give the
// resolution. libtiff's errors end the reading with its sentence, its warnings are kept.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

#include "base/ResultCodes.h"
#include "kinds/RowReader.h"
#include "pixels/Compositing.h"
#include "process/Interrupt.h"

namespace {

const double centimetresPerInch = 2.54;
const size_t keptWarnings = 4;
// The rows the RGBA reading decodes at a time, at most: a strip or a row of tiles is decoded
// once for each band it meets.
const uint32_t largestBand = 256;

enum TiffLayout {
    layoutBilevel,  // 1-bit gray
    layoutGray,     // 2 to 16-bit gray, with or without alpha
    layoutPalette,
    layoutRgb,      // 8 or 16-bit RGB, with or without alpha
    layoutRgba,     // anything else, through TIFFRGBAImage
};

// 16-bit samples to 8 bits, rounded as libpng scales them.
uint8_t scale16(uint32_t sample) {
    return static_cast<uint8_t>((sample * 255 + 32895) >> 16);
}

class TiffReader : public RowReader {
public:
    TiffReader(InputStream* input, const Colour& background) : input_(input), background_(background) {}
    ~TiffReader() override {
        if (rgbaStarted_) {
            TIFFRGBAImageEnd(&rgba_);
        }
        if (tiff_ != nullptr) {
            TIFFClose(tiff_);
        }
    }

    bool begin(HostImage* description, std::string* error) override {
        std::string path;
        if (!input_->seekablePath(&path)) {
            *error = interruptRequested() ? std::string("cancelled") : "cannot read it: " + input_->error();
            return false;
        }
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr) {
            *error = "libtiff could not start: not enough memory";
            return false;
        }
        TIFFOpenOptionsSetErrorHandlerExtR(options, onError, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, this);
        tiff_ = TIFFOpenExt(path.c_str(), "r", options);
        TIFFOpenOptionsFree(options);
        if (tiff_ == nullptr) {
            return fail(error, "not a TIFF file libtiff can open");
        }
        uint32_t width = 0;
        uint32_t height = 0;
        TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height);
        const std::string tooLarge = sizeProblem(static_cast<long>(std::min<uint32_t>(width, 99999999)),
                                                 static_cast<long>(std::min<uint32_t>(height, 99999999)));
        if (!tooLarge.empty()) {
            *error = tooLarge;
            return false;
        }
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_BITSPERSAMPLE, &bits_);
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
        uint16_t photometric = 0;
        if (TIFFGetField(tiff_, TIFFTAG_PHOTOMETRIC, &photometric) == 0) {
            photometric = samples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        }
        minIsWhite_ = photometric == PHOTOMETRIC_MINISWHITE;
        cols_ = width;
        rows_ = height;
        layout_ = layoutOf(photometric);
        HostImage image;
        image.cols = static_cast<int16_t>(width);
        image.rows = static_cast<int16_t>(height);
        image.mode = layout_ == layoutBilevel   ? int16_t(modeBitmap)
                     : layout_ == layoutPalette ? int16_t(modeIndexed)
                     : layout_ == layoutGray && (!alpha_ || isGrayColour(background_)) ? int16_t(modeGray)
                                                                                     : int16_t(modeRGB);
        setModePalette(&image);
        if (layout_ == layoutPalette && !takeColourMap(&image)) {
            return fail(error, "its palette is missing");
        }
        takeResolution(&image);
        if (layout_ == layoutRgba && !beginRgba(error)) {
            return false;
        }
        grayOverColour_ = layout_ == layoutGray && alpha_ && image.mode == modeRGB;
        try {
            if (layout_ == layoutRgba) {
                band_.resize(static_cast<size_t>(cols_) * bandRows_);
            } else {
                strip_.resize(static_cast<size_t>(TIFFScanlineSize64(tiff_)));
                wide_.resize(static_cast<size_t>(cols_) * 4);
                if (TIFFIsTiled(tiff_) != 0 && !beginTiles()) {
                    *error = "its tiles have no size";
                    return false;
                }
            }
        } catch (const std::bad_alloc&) {
            *error = "not enough memory for a band of its rows";
            return false;
        }
        *description = image;
        describe(photometric);
        return true;
    }

    bool readRow(uint8_t* row, std::string* error) override {
        const uint32_t y = nextRow_++;
        if (layout_ == layoutRgba) {
            return readRgbaRow(y, row, error);
        }
        const bool read = tile_.empty() ? TIFFReadScanline(tiff_, strip_.data(), y, 0) >= 0 : tiledRow(y);
        if (!read) {
            return fail(error, "a row cannot be read");
        }
        switch (layout_) {
            case layoutBilevel:
                bilevelRow(row);
                break;
            case layoutPalette:
                for (uint32_t x = 0; x < cols_; ++x) {
                    row[x] = sampleAt(x);
                }
                break;
            default:
                colourRow(row);
        }
        return true;
    }

    const std::vector<std::string>& warnings() const override { return warnings_; }

private:
    static int onError(TIFF*, void* user, const char* module, const char* format, va_list list) {
        TiffReader* reader = static_cast<TiffReader*>(user);
        if (reader->error_.empty()) {
            reader->error_ = "libtiff: " + message(module, format, list);
        }
        return 1;
    }

    static int onWarning(TIFF*, void* user, const char* module, const char* format, va_list list) {
        TiffReader* reader = static_cast<TiffReader*>(user);
        if (reader->warnings_.size() < keptWarnings) {
            reader->warnings_.push_back("libtiff warns: " + message(module, format, list));
        }
        return 1;
    }

    static std::string message(const char* module, const char* format, va_list list) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, list);
        return (module != nullptr && *module != '\0' ? std::string(module) + ": " : std::string()) + text;
    }

    TiffLayout layoutOf(uint16_t photometric) {
        uint16_t planar = PLANARCONFIG_CONTIG;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_PLANARCONFIG, &planar);
        uint16_t format = SAMPLEFORMAT_UINT;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_SAMPLEFORMAT, &format);
        uint16_t extraCount = 0;
        uint16_t* extras = nullptr;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
        const uint16_t colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
        alpha_ = extraCount == 1 && samples_ == colours + 1 &&
                 (extras[0] == EXTRASAMPLE_UNASSALPHA || extras[0] == EXTRASAMPLE_ASSOCALPHA);
        premultiplied_ = alpha_ && extras[0] == EXTRASAMPLE_ASSOCALPHA;
        // Tiles are read whole bytes a sample, so that a tile's part of a row is whole bytes.
        const bool byRows = planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT &&
                            (TIFFIsTiled(tiff_) == 0 || bits_ == 8 || bits_ == 16);
        const bool gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
        if (!byRows) {
            return layoutRgba;
        }
        if (gray && samples_ == 1 && bits_ == 1) {
            return layoutBilevel;
        }
        if (gray && (samples_ == 1 || alpha_) && (bits_ == 2 || bits_ == 4 || bits_ == 8 || bits_ == 16)) {
            return samples_ == 1 || bits_ >= 8 ? layoutGray : layoutRgba;
        }
        if (photometric == PHOTOMETRIC_PALETTE && samples_ == 1 && bits_ <= 8) {
            return layoutPalette;
        }
        if (photometric == PHOTOMETRIC_RGB && (samples_ == 3 || alpha_) && (bits_ == 8 || bits_ == 16)) {
            return layoutRgb;
        }
        return layoutRgba;
    }

    // The colour map's 16-bit entries; a map that holds 8-bit values, as some writers store
    // them, taken as it is.
    bool takeColourMap(HostImage* image) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        if (TIFFGetField(tiff_, TIFFTAG_COLORMAP, &red, &green, &blue) == 0) {
            return false;
        }
        const int entries = 1 << bits_;
        bool eightBits = true;
        for (int index = 0; index < entries; ++index) {
            eightBits = eightBits && red[index] < 256 && green[index] < 256 && blue[index] < 256;
        }
        const int shift = eightBits ? 0 : 8;
        for (int index = 0; index < entries; ++index) {
            image->palette[0][index] = static_cast<uint8_t>(red[index] >> shift);
            image->palette[1][index] = static_cast<uint8_t>(green[index] >> shift);
            image->palette[2][index] = static_cast<uint8_t>(blue[index] >> shift);
        }
        padPalette(image, entries);
        facts_.paletteEntries = entries;
        return true;
    }

    void takeResolution(HostImage* image) {
        float x = 0;
        float y = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField(tiff_, TIFFTAG_XRESOLUTION, &x) == 0) {
            return;
        }
        if (TIFFGetField(tiff_, TIFFTAG_YRESOLUTION, &y) == 0) {
            y = x;
        }
        const double perInch = unit == RESUNIT_INCH ? 1 : unit == RESUNIT_CENTIMETER ? centimetresPerInch : 0;
        facts_.resolution = setDotsPerInch(x * perInch, y * perInch, image);
    }

    // The buffers of a tiled file: a tile, and a row of tiles as rows. False for tiles of no size,
    // which would never move on.
    bool beginTiles() {
        TIFFGetField(tiff_, TIFFTAG_TILEWIDTH, &tileCols_);
        TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &bandRows_);
        if (tileCols_ == 0 || bandRows_ == 0) {
            return false;
        }
        tile_.resize(static_cast<size_t>(TIFFTileSize64(tiff_)));
        tileRows_.resize(strip_.size() * bandRows_);
        return true;
    }

    // Row y of a tiled file, from the row of tiles that holds it, decoded when y enters it.
    bool tiledRow(uint32_t y) {
        const size_t rowBytes = strip_.size();
        const size_t pixelBytes = static_cast<size_t>(samples_) * bits_ / 8;
        if (bandHeld_ == 0 || y >= bandTop_ + bandHeld_) {
            bandTop_ = y - y % bandRows_;
            bandHeld_ = std::min(bandRows_, rows_ - bandTop_);
            for (uint32_t x = 0; x < cols_; x += tileCols_) {
                if (TIFFReadTile(tiff_, tile_.data(), x, bandTop_, 0, 0) < 0) {
                    bandHeld_ = 0;
                    return false;
                }
                // The tile's part of each row: tiles past the last column are cut there.
                const size_t bytes = std::min<size_t>(tileCols_, cols_ - x) * pixelBytes;
                for (uint32_t row = 0; row < bandHeld_; ++row) {
                    std::memcpy(&tileRows_[row * rowBytes + x * pixelBytes], &tile_[row * tileCols_ * pixelBytes], bytes);
                }
            }
        }
        std::memcpy(strip_.data(), &tileRows_[(y - bandTop_) * rowBytes], rowBytes);
        return true;
    }

    bool beginRgba(std::string* error) {
        char problem[1024] = "";
        if (TIFFRGBAImageOK(tiff_, problem) == 0 || TIFFRGBAImageBegin(&rgba_, tiff_, 0, problem) == 0) {
            *error = std::string("libtiff cannot read this layout: ") + problem;
            return false;
        }
        rgbaStarted_ = true;
        rgba_.req_orientation = ORIENTATION_TOPLEFT;
        uint32_t rowsPerStrip = 0;
        uint32_t tileRows = 0;
        if (TIFFIsTiled(tiff_) != 0 && TIFFGetField(tiff_, TIFFTAG_TILELENGTH, &tileRows) != 0) {
            bandRows_ = tileRows;
        } else if (TIFFGetFieldDefaulted(tiff_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) != 0) {
            bandRows_ = rowsPerStrip;
        }
        bandRows_ = std::max<uint32_t>(1, std::min(bandRows_, largestBand));
        return true;
    }

    bool readRgbaRow(uint32_t y, uint8_t* row, std::string* error) {
        if (y >= bandTop_ + bandHeld_ || bandHeld_ == 0) {
            bandTop_ = y;
            bandHeld_ = std::min(bandRows_, rgba_.height - y);
            rgba_.row_offset = static_cast<int>(y);
            rgba_.col_offset = 0;
            if (TIFFRGBAImageGet(&rgba_, band_.data(), cols_, bandHeld_) == 0) {
                bandHeld_ = 0;
                return fail(error, "its rows cannot be read");
            }
        }
        const uint32_t* pixels = band_.data() + static_cast<size_t>(y - bandTop_) * cols_;
        uint8_t* rgba = wideRgba(pixels);
        // libtiff's RGBA pixels are premultiplied by their alpha.
        composited_ |= compositeRow(rgba, cols_, 3, background_, row, true);
        return true;
    }

    uint8_t* wideRgba(const uint32_t* pixels) {
        wide_.resize(static_cast<size_t>(cols_) * 4);
        for (uint32_t x = 0; x < cols_; ++x) {
            wide_[4 * x] = static_cast<uint8_t>(TIFFGetR(pixels[x]));
            wide_[4 * x + 1] = static_cast<uint8_t>(TIFFGetG(pixels[x]));
            wide_[4 * x + 2] = static_cast<uint8_t>(TIFFGetB(pixels[x]));
            wide_[4 * x + 3] = static_cast<uint8_t>(TIFFGetA(pixels[x]));
        }
        return wide_.data();
    }

    // The sample at index `i` of the row as read, brought to 8 bits (palette indices as they are).
    uint8_t sampleAt(size_t i) const {
        switch (bits_) {
            case 16: {
                uint16_t sample;
                std::memcpy(&sample, &strip_[2 * i], 2);  // libtiff gives the machine's byte order
                return scale16(sample);
            }
            case 8:
                return strip_[i];
            default: {
                const size_t bit = i * bits_;
                const unsigned value = (strip_[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
                return layout_ == layoutPalette ? static_cast<uint8_t>(value)
                                                : static_cast<uint8_t>(value * 255 / ((1u << bits_) - 1));
            }
        }
    }

    // The host's bitmap pixels are 1 for black, as MINISWHITE's are.
    void bilevelRow(uint8_t* row) const {
        const size_t bytes = (cols_ + 7) / 8;
        for (size_t i = 0; i < bytes; ++i) {
            row[i] = minIsWhite_ ? strip_[i] : static_cast<uint8_t>(~strip_[i]);
        }
        if (cols_ % 8 != 0) {
            row[bytes - 1] &= static_cast<uint8_t>(0xff << (8 - cols_ % 8));
        }
    }

    void colourRow(uint8_t* row) {
        const int colours = layout_ == layoutRgb ? 3 : 1;
        const size_t perPixel = static_cast<size_t>(colours) + (alpha_ ? 1 : 0);
        if (!alpha_) {
            for (size_t i = 0; i < cols_ * perPixel; ++i) {
                const uint8_t sample = sampleAt(i);
                row[i] = minIsWhite_ ? static_cast<uint8_t>(255 - sample) : sample;
            }
            return;
        }
        // Gray and alpha over a colour background is made RGB and alpha first.
        const int wideColours = grayOverColour_ ? 3 : colours;
        for (size_t x = 0; x < cols_; ++x) {
            uint8_t* pixel = &wide_[x * static_cast<size_t>(wideColours + 1)];
            for (int k = 0; k < colours; ++k) {
                const uint8_t sample = sampleAt(x * perPixel + static_cast<size_t>(k));
                pixel[k] = minIsWhite_ ? static_cast<uint8_t>(255 - sample) : sample;
            }
            if (grayOverColour_) {
                pixel[1] = pixel[2] = pixel[0];
            }
            pixel[wideColours] = sampleAt(x * perPixel + static_cast<size_t>(colours));
        }
        composited_ |= compositeRow(wide_.data(), cols_, wideColours, background_, row, premultiplied_);
    }

    void describe(uint16_t photometric) {
        facts_.kind = "TIFF";
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tiff_, TIFFTAG_COMPRESSION, &compression);
        const TIFFCodec* codec = TIFFFindCODEC(compression);
        facts_.form = compression == COMPRESSION_NONE ? "uncompressed"
                      : codec != nullptr              ? codec->name
                                                      : "compression " + std::to_string(compression);
        if (TIFFIsTiled(tiff_) != 0) {
            facts_.form += ", tiled";
        }
        const char* names[] = {"gray, 0 white", "gray", "RGB", "palette", "transparency mask", "CMYK", "YCbCr"};
        facts_.samples = photometric < sizeof names / sizeof names[0] ? names[photometric]
                         : photometric == PHOTOMETRIC_CIELAB    ? "CIE L*a*b*"
                                                                : "photometric " + std::to_string(photometric);
        if (alpha_) {
            facts_.samples += " and alpha";
        }
        facts_.bitsPerSample = bits_;
        facts_.depth = bits_ * samples_;
        facts_.frames = TIFFNumberOfDirectories(tiff_);
        facts_.frameWord = "page";
    }

    bool fail(std::string* error, const std::string& otherwise) {
        *error = interruptRequested() ? std::string("cancelled") : !error_.empty() ? error_ : otherwise;
        return false;
    }

    InputStream* input_;
    Colour background_;
    TIFF* tiff_ = nullptr;
    TIFFRGBAImage rgba_ = {};
    bool rgbaStarted_ = false;
    TiffLayout layout_ = layoutRgba;
    uint16_t bits_ = 1;
    uint16_t samples_ = 1;
    bool minIsWhite_ = false;
    bool alpha_ = false;
    bool premultiplied_ = false;
    bool grayOverColour_ = false;
    uint32_t cols_ = 0;
    uint32_t rows_ = 0;
    uint32_t nextRow_ = 0;
    uint32_t bandRows_ = 1;
    uint32_t bandTop_ = 0;
    uint32_t bandHeld_ = 0;
    std::vector<uint8_t> strip_;   // a row as read
    std::vector<uint8_t> wide_;    // a row of colour and alpha, before it is composited
    std::vector<uint32_t> band_;   // the RGBA reading's rows
    uint32_t tileCols_ = 0;
    std::vector<uint8_t> tile_;      // a tile as read
    std::vector<uint8_t> tileRows_;  // a row of tiles, as rows
    std::string error_;
    std::vector<std::string> warnings_;
};

}  // namespace

std::unique_ptr<RowReader> makeTiffReader(InputStream* input, const Colour& background) {
    return std::unique_ptr<RowReader>(new TiffReader(input, background));
}
