// readPng: the file's header, the transformations that bring it to a host image, then its
// rows pass after pass. Each call into libpng sits in a small function with its own setjmp,
// which holds nothing that a jump back could leave half made.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <new>

#include "base/ResultCodes.h"
#include "kinds/PngLibrary.h"
#include "kinds/RowReader.h"
#include "pixels/Compositing.h"
#include "process/Interrupt.h"
#include "process/WholeFiles.h"

namespace {

const double metresPerInch = 0.0254;

// How the file's pixels become the host image's.
struct PngShape {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int16_t mode = modeRGB;
    bool alpha = false;  // the rows as read carry an alpha sample after the colour
    // 7 for an interlaced file, else 1.
    int passes = 1;
    size_t rowBytes = 0;  // of a row as read
};

// Owns libpng's read structs and steps through them in a fixed order: readHeader, setTransforms,
// then readRow for every row of every pass. libpng keeps the address of library_ for its
// callbacks, so the object must stay where it was built and must not be copied.
class PngReading {
public:
    PngReading() {
        // Either pointer may stay null when memory runs out; readPng checks both before it uses
        // them.
        library_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &library_, pngOnError, pngOnWarning);
        if (library_.png != nullptr) {
            library_.info = png_create_info_struct(library_.png);
        }
    }
    ~PngReading() {
        if (library_.png != nullptr) {
            png_destroy_read_struct(&library_.png, &library_.info, nullptr);
        }
    }

    PngLibrary& library() { return library_; }

    bool readHeader() {
        // A jump from one of the callbacks lands here with a nonzero value; the outcome is in
        // library_.result by then, so false is all the caller needs.
        if (setjmp(png_jmpbuf(library_.png))) {
            return false;
        }
        png_set_read_fn(library_.png, &library_, pngReadFromFile);
        library_.part = "its chunks before the image data";
        png_read_info(library_.png, library_.info);
        return true;
    }

    // Picks the host mode and the libpng transformations that lead to it. The colour type and
    // depth are asked before png_read_update_info, after which info describes the transformed rows
    // instead.
    bool setTransforms(PngShape* shape, bool grayBackground) {
        if (setjmp(png_jmpbuf(library_.png))) {
            return false;
        }
        png_structp png = library_.png;
        png_infop info = library_.info;
        const int colourType = png_get_color_type(png, info);
        const int depth = png_get_bit_depth(png, info);
        const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        shape->width = png_get_image_width(png, info);
        shape->height = png_get_image_height(png, info);
        if (depth == 16) {
            // Scales rather than drops the low byte: a sample of 255 out of 65535 becomes 1, not
            // 0.
            png_set_scale_16(png);
        }
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            shape->mode = modeIndexed;
            // Indices of 1, 2 or 4 bits come out one to a byte. Transparency needs no alpha sample
            // here, as takePalette works it into the entries.
            png_set_packing(png);
        } else if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && !transparency &&
                   (colourType & PNG_COLOR_MASK_ALPHA) == 0) {
            shape->mode = depth == 1 ? modeBitmap : modeGray;
            if (depth == 1) {
                png_set_invert_mono(png);  // the host's bitmap pixels are 1 for black
            } else {
                png_set_expand_gray_1_2_4_to_8(png);
            }
        } else {
            shape->alpha = transparency || (colourType & PNG_COLOR_MASK_ALPHA) != 0;
            // Blending gray with a gray background stays gray; over a coloured background the
            // result has colour, so a gray file with transparency must then become RGB.
            const bool colour = (colourType & PNG_COLOR_MASK_COLOR) != 0 || !grayBackground;
            shape->mode = colour ? modeRGB : modeGray;
            if (transparency) {
                // Pixels of the one colour tRNS names get alpha 0, the others full alpha, so both
                // kinds of transparency reach compositeRow in the same form.
                png_set_tRNS_to_alpha(png);
            }
            png_set_expand_gray_1_2_4_to_8(png);
            if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && colour) {
                // Gray and alpha, 2 bytes a pixel, become RGB and alpha, 4 bytes.
                png_set_gray_to_rgb(png);
            }
        }
        // Has to come before png_read_update_info. libpng then takes full-width rows in every
        // pass, and the caller reads the whole height once per pass.
        shape->passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        shape->rowBytes = png_get_rowbytes(png, info);
        library_.part = "its image data";
        return true;
    }

    // `row` must have room for shape.rowBytes. In an interlaced file a pass sets only its own
    // pixels, so the same row must come back in each pass with its earlier content intact.
    bool readRow(uint8_t* row) {
        if (setjmp(png_jmpbuf(library_.png))) {
            return false;
        }
        png_read_row(library_.png, row, nullptr);
        return true;
    }

private:
    PngLibrary library_;
};

// The palette, each entry composited over the background by its tRNS alpha, padded past the
// file's entries (padPalette).
bool takePalette(png_structp png, png_infop info, const Colour& background, HostImage* image) {
    // Both arrays belong to info and are not freed here; without a tRNS chunk alphaCount stays 0.
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    bool seeThrough = false;
    for (int index = 0; index < count && index < 256; ++index) {
        // tRNS may be shorter than the palette, and the entries past its end are opaque: with 3
        // alphas for 16 entries, entries 3 to 15 get 255.
        const uint8_t alpha = index < alphaCount ? alphas[index] : 255;
        // One entry that is not opaque is enough, whether or not a pixel uses it.
        seeThrough = seeThrough || alpha != 255;
        image->palette[0][index] = compositeSample(entries[index].red, alpha, background.red);
        image->palette[1][index] = compositeSample(entries[index].green, alpha, background.green);
        image->palette[2][index] = compositeSample(entries[index].blue, alpha, background.blue);
    }
    padPalette(image, std::min(count, 256));
    return seeThrough;
}

// The file's own colour type, depth and palette, before any transformation.
PictureFacts factsOf(png_structp png, png_infop info) {
    PictureFacts facts;
    facts.kind = "PNG";
    const int colourType = png_get_color_type(png, info);
    facts.bitsPerSample = png_get_bit_depth(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    facts.form = interlaced ? "interlaced" : "not interlaced";
    int samples = 1;
    switch (colourType) {
        case PNG_COLOR_TYPE_PALETTE:
            facts.samples = "palette";
            {
                png_colorp entries = nullptr;
                png_get_PLTE(png, info, &entries, &facts.paletteEntries);
            }
            break;
        case PNG_COLOR_TYPE_GRAY:
            facts.samples = "gray";
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            facts.samples = "gray and alpha";
            samples = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            facts.samples = "RGB";
            samples = 3;
            break;
        default:
            facts.samples = "RGB and alpha";
            samples = 4;
    }
    // For gray and RGB, tRNS names a single colour; for a palette it holds alphas per entry, so
    // the sentence would not fit.
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0 && colourType != PNG_COLOR_TYPE_PALETTE) {
        facts.samples += ", one colour transparent";
    }
    // Bits per pixel in the file: RGB and alpha at 16 bits gives 64, a 4-bit palette 4.
    facts.depth = samples * facts.bitsPerSample;
    return facts;
}

// pHYs in pixels per metre as the host's 16.16 dots per inch; the host's 72 dpi otherwise,
// and false.
bool takeResolution(png_structp png, png_infop info, HostImage* image) {
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    // Without the metre as its unit, pHYs tells only the shape of a pixel, not its size.
    if (png_get_pHYs(png, info, &x, &y, &unit) == 0 || unit != PNG_RESOLUTION_METER || x == 0 || y == 0) {
        return false;
    }
    // 2835 pixels per metre come to 2835 * 0.0254 = 72.009 dots per inch.
    return setDotsPerInch(x * metresPerInch, y * metresPerInch, image);
}

}  // namespace

// `image` is assigned only at the very end: every earlier return leaves it as it was, and the
// result's outcome tells why.
PngResult readPng(InputStream* input, const std::string& name, const Colour& background,
                  const std::function<bool(const HostImage& description, bool resolution)>& accept,
                  ProgressBar* progress, HostImage* image, const std::function<bool(const uint8_t* row, int y)>& passRow) {
    PngReading reading;
    PngLibrary& library = reading.library();
    if (library.png == nullptr || library.info == nullptr) {
        pngFail(&library, "libpng could not start: not enough memory");
        return library.result;
    }
    library.input = input;
    png_byte signature[8] = {};
    // A read that falls short without an error text goes on to the comparison below, over an array
    // that starts as zeros.
    if (!input->readAll(signature, sizeof signature) && !input->error().empty()) {
        if (interruptRequested()) {
            library.result.outcome = pngInterrupted;
        } else {
            pngFail(&library, "cannot read it: " + input->error());
        }
        return library.result;
    }
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
        pngFail(&library, "not a PNG file");
        return library.result;
    }
    // The eight bytes are already taken from the stream; told so, libpng starts at the first chunk
    // instead of looking for a signature.
    png_set_sig_bytes(library.png, sizeof signature);
    const bool grayBackground = isGrayColour(background);
    PngShape shape;
    if (!reading.readHeader()) {
        return library.result;
    }
    // Taken before setTransforms, which changes what info says of type and depth.
    library.result.facts = factsOf(library.png, library.info);
    if (!reading.setTransforms(&shape, grayBackground)) {
        return library.result;
    }
    // Checked before any pixel is held, so that an image the host cannot hold is never unpacked.
    const std::string tooLarge = sizeProblem(static_cast<long>(shape.width), static_cast<long>(shape.height));
    if (!tooLarge.empty()) {
        pngFail(&library, tooLarge);
        return library.result;
    }
    HostImage decoded;
    decoded.mode = shape.mode;
    // Both casts keep the value only up to 32767, so they rely on the size check above.
    decoded.cols = static_cast<int16_t>(shape.width);
    decoded.rows = static_cast<int16_t>(shape.height);
    setModePalette(&decoded);
    if (shape.mode == modeIndexed) {
        library.result.composited = takePalette(library.png, library.info, background, &decoded);
    }
    library.result.resolution = takeResolution(library.png, library.info, &decoded);
    library.result.facts.resolution = library.result.resolution;
    // decoded has no pixels yet, so a refusal costs no image memory.
    if (accept && !accept(decoded, library.result.resolution)) {
        library.result.outcome = pngRefused;
        return library.result;
    }
    const size_t rows = shape.height;
    const size_t hostRowBytes = static_cast<size_t>(decoded.rowBytes());
    // Rows are read straight into the host's rows, or composited from colour and alpha: libpng's
    // rows must be exactly that long.
    const size_t colours = shape.mode == modeRGB ? 3 : 1;
    const size_t expectedRowBytes = shape.alpha ? shape.width * (colours + 1) : hostRowBytes;
    // libpng writes shape.rowBytes bytes whatever the buffer holds, so a longer row would run past
    // its end. For 100 pixels with alpha, 400 bytes are expected in RGB and 200 in gray.
    if (shape.rowBytes != expectedRowBytes) {
        pngFail(&library, "libpng gives rows of " + std::to_string(shape.rowBytes) + " bytes where " +
                              std::to_string(expectedRowBytes) + " were expected");
        return library.result;
    }
    // Interlaced rows with alpha are composited once every pass has filled them.
    const size_t readBytes = shape.alpha ? shape.rowBytes * (shape.passes > 1 ? rows : 1) : 0;
    const bool oneRow = passRow && shape.passes == 1;
    std::vector<uint8_t> read;
    try {
        decoded.pixels.assign(hostRowBytes * (oneRow ? 1 : rows), 0);
        read.resize(readBytes);
    } catch (const std::bad_alloc&) {
        pngFail(&library, "not enough memory: the image needs " + std::to_string(hostRowBytes * rows + readBytes) +
                              " bytes");
        return library.result;
    }
    ProgressShown shown(progress, "reading " + baseName(name));
    // Each pass counts all rows: 50 interlaced rows make 350 steps.
    const int32_t total = static_cast<int32_t>(rows * shape.passes);
    for (int pass = 0; pass < shape.passes; ++pass) {
        for (size_t y = 0; y < rows; ++y) {
            if (rowInterrupted()) {
                library.result.outcome = pngInterrupted;
                return library.result;
            }
            uint8_t* hostRow = decoded.pixels.data() + (oneRow ? 0 : y * hostRowBytes);
            // In an interlaced file each row has its own place, as later passes fill the gaps that
            // earlier ones left; otherwise one row is used again and again.
            uint8_t* target = !shape.alpha ? hostRow : read.data() + (shape.passes > 1 ? y * shape.rowBytes : 0);
            if (!reading.readRow(target)) {
                return library.result;
            }
            // Before the last pass the row still has pixels missing. A file that is not interlaced
            // has its last pass at once.
            if (shape.alpha && pass == shape.passes - 1) {
                library.result.composited |= compositeRow(target, shape.width, shape.mode == modeRGB ? 3 : 1, background, hostRow);
            }
            // oneRow implies a single pass, so the row is complete. The next row overwrites it, so
            // passRow must be done with the bytes when it returns.
            if (oneRow && !passRow(hostRow, static_cast<int>(y))) {
                library.result.outcome = pngRefused;
                return library.result;
            }
            // With 50 rows, row 9 of pass 2 gives 2 * 50 + 9 + 1 = 110 of 350.
            progress->update(static_cast<int32_t>(pass * rows + y + 1), total);
        }
    }
    // Only an interlaced file with passRow gets here with rows to hand on: they could not go out
    // before every pass was through.
    for (size_t y = 0; passRow && !oneRow && y < rows; ++y) {
        if (rowInterrupted() || !passRow(decoded.pixels.data() + y * hostRowBytes, static_cast<int>(y))) {
            // An interrupt wins over a refusal when passRow answers false while one is pending.
            library.result.outcome = interruptRequested() ? pngInterrupted : pngRefused;
            return library.result;
        }
    }
    if (passRow) {
        decoded.pixels.clear();
    }
    *image = std::move(decoded);
    return library.result;
}
