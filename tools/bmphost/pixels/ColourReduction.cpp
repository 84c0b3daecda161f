#include "pixels/ColourReduction.h"

#include <libimagequant.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/ResultCodes.h"
#include "pixels/ImageModes.h"
#include "process/ExitStatus.h"
#include "process/Interrupt.h"
#include "process/Report.h"

namespace {

const liq_color black = {0, 0, 0, 255};
const liq_color white = {255, 255, 255, 255};

struct AttrFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageFree {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultFree {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

bool hasLevel(const HostImage& image, int entries, uint8_t level) {
    for (int index = 0; index < entries; ++index) {
        if (image.palette[0][index] == level && image.palette[1][index] == level && image.palette[2][index] == level) {
            return true;
        }
    }
    return false;
}

// The entries after the `used` ones filled so that the module, which picks the depth by the
// entries it counts in use, counts no more than it must: it leaves out a run of black or
// white that ends the table but counts the first black and the first white wherever they lie.
// So the run is of white when only white is among the colours, else of black; a palette with
// neither gains one black entry in use. Returns the entries the module counts.
int fillUnusedEntries(int used, HostImage* indexed) {
    const bool black = hasLevel(*indexed, used, 0);
    const uint8_t filler = !black && hasLevel(*indexed, used, 255) ? 255 : 0;
    for (int index = used; index < 256; ++index) {
        for (int table = 0; table < 3; ++table) {
            indexed->palette[table][index] = filler;
        }
    }
    return used < 256 && !black && filler == 0 ? used + 1 : used;
}

// libimagequant takes images of fewer than 2^31 bytes of RGBA pixels: a larger picture goes
// to it in bands of at most this many pixels (or one row, when a row is longer), each its own
// image, read row by row. The test hook BMPHOST_COLOUR_BAND_PIXELS lowers it.
const int64_t bandPixels = int64_t(1) << 24;

#if defined(__GLIBC__)
// Blocks of this many bytes and more are mapped apart from the heap: glibc's own first
// threshold, which it otherwise raises.
const int mappedBlockBytes = 128 * 1024;
#endif

int64_t pixelsPerBand() {
    static const int64_t pixels = [] {
        const char* text = std::getenv("BMPHOST_COLOUR_BAND_PIXELS");
        char* end = nullptr;
        const long long lowered = text != nullptr ? std::strtoll(text, &end, 10) : 0;
        return end != text && end != nullptr && *end == '\0' && lowered > 0 && lowered < bandPixels ? lowered : bandPixels;
    }();
    return pixels;
}

struct HistogramFree {
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};

// The rows of one band of the picture, asked for by libimagequant.
struct BandRows {
    const HostImage* image;
    int top;
};

void bandRow(liq_color row_out[], int row, int width, void* user) {
    const BandRows* band = static_cast<const BandRows*>(user);
    const HostImage& image = *band->image;
    const int y = band->top + row;
    if (image.mode == modeRGB) {
        const uint8_t* samples = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes();
        for (int x = 0; x < width; ++x) {
            row_out[x] = liq_color{samples[3 * x], samples[3 * x + 1], samples[3 * x + 2], 255};
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const Colour colour = pixelColour(image, x, y);
        row_out[x] = liq_color{colour.red, colour.green, colour.blue, 255};
    }
}

// A picture held whole, as a source of bands.
class HeldPicture : public BandSource {
public:
    explicit HeldPicture(const HostImage& image) : image_(image) {}
    const HostImage& description() const override { return image_; }
    bool pass(int rows, const BandTaker& take, std::string*) override {
        for (int y = 0; y < image_.rows; y += rows) {
            if (!take(image_, y, y, std::min(rows, image_.rows - y))) {
                return false;
            }
        }
        return true;
    }

private:
    const HostImage& image_;
};

int rowsPerBand(const HostImage& picture) {
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(picture.rows, pixelsPerBand() / picture.cols)));
}

// Each band of the source in turn, `take` given the picture's row of its first, its rows and
// the band's liq_image; false with the reason.
bool eachBand(BandSource* source, liq_attr* attr,
              const std::function<bool(int y, int count, liq_image* image, std::string* problem)>& take,
              std::string* problem) {
    const HostImage& picture = source->description();
    return source->pass(rowsPerBand(picture), [&](const HostImage& image, int top, int y, int count) {
        BandRows band = {&image, top};
        std::unique_ptr<liq_image, ImageFree> made(liq_image_create_custom(attr, bandRow, &band, picture.cols, count, 0));
        if (made == nullptr) {
            *problem = "libimagequant cannot take the picture";
            return false;
        }
        return take(y, count, made.get(), problem);
    }, problem);
}

// A band of the reduced picture, `count` rows of the description's mode, size and palette,
// reused from band to band.
void sizeBand(const HostImage& description, int count, HostImage* band) {
    if (band->pixels.empty()) {
        *band = HostImage::make(description.mode, description.cols, static_cast<int16_t>(count));
    }
    std::copy(&description.palette[0][0], &description.palette[0][0] + sizeof band->palette, &band->palette[0][0]);
    band->rows = static_cast<int16_t>(count);
    band->pixels.resize(static_cast<size_t>(band->rowBytes()) * static_cast<size_t>(count));
}

// An indexed band kept as the picture's rows from `y` on: as it is, or as a bitmap band.
bool keepBand(const HostImage& band, int y, bool blackAndWhite, const ReducedRows& keep, std::string* problem) {
    if (!blackAndWhite) {
        return keep(band, y, problem);
    }
    HostImage bitmap;
    std::string unused;
    convertMode(band, modeBitmap, &bitmap, &unused);  // a bitmap holds any picture
    return keep(bitmap, y, problem);
}

// The palette's entries in the picture's description, the rest filled; the entries the
// module counts.
int takePalette(const liq_palette& palette, HostImage* description) {
    for (unsigned entry = 0; entry < palette.count; ++entry) {
        description->palette[0][entry] = palette.entries[entry].r;
        description->palette[1][entry] = palette.entries[entry].g;
        description->palette[2][entry] = palette.entries[entry].b;
    }
    return fillUnusedEntries(static_cast<int>(palette.count), description);
}

enum Quantized { quantizedFailed, quantizedFits, quantizedOverflows };

// libimagequant's palette into `reduced` (an indexed description) and its pixels to `keep`;
// quantizedOverflows when the module would count more than `colours` entries, quantizedFailed
// with the reason. `fixed` colours are kept in the palette as they are. The palette comes from
// a histogram of every band, and each band is mapped to it in turn (dithering starts again at
// each band): the source is read twice. With `mayOverflow` a palette of more than one band
// that overflows is told before any band is mapped.
Quantized quantize(BandSource* source, int colours, bool dither, const std::vector<liq_color>& fixed,
                   bool blackAndWhite, bool mayOverflow, const ReducedRows& keep, HostImage* reduced,
                   std::string* problem) {
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (attr == nullptr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) {
        *problem = "libimagequant cannot be set up";
        return quantizedFailed;
    }
    std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr.get()));
    if (histogram == nullptr) {
        *problem = "libimagequant cannot be set up";
        return quantizedFailed;
    }
    for (const liq_color& colour : fixed) {
        if (liq_histogram_add_fixed_color(histogram.get(), colour, 0) != LIQ_OK) {
            *problem = "libimagequant cannot keep a colour in the palette";
            return quantizedFailed;
        }
    }
    int bands = 0;
    const bool counted = eachBand(source, attr.get(), [&](int, int, liq_image* image, std::string* why) {
        ++bands;
        if (liq_histogram_add_image(histogram.get(), attr.get(), image) != LIQ_OK) {
            *why = "libimagequant could not count the picture's colours";
            return false;
        }
        return true;
    }, problem);
    if (!counted) {
        return quantizedFailed;
    }
    liq_result* made = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &made) != LIQ_OK) {
        *problem = "libimagequant could not choose a palette";
        return quantizedFailed;
    }
    std::unique_ptr<liq_result, ResultFree> result(made);
    liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
    // Each mapping refines the palette it returns for its own pixels: with more than one band
    // the palette all of them were mapped to is the one chosen before.
    const liq_palette chosen = *liq_get_palette(result.get());
    if (takePalette(chosen, reduced) > colours && bands > 1 && mayOverflow) {
        return quantizedOverflows;
    }
    HostImage band;
    std::vector<unsigned char*> rows;
    const bool mapped = eachBand(source, attr.get(), [&](int y, int count, liq_image* image, std::string* why) {
        sizeBand(*reduced, count, &band);
        rows.resize(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row) {
            rows[static_cast<size_t>(row)] = band.pixels.data() + static_cast<size_t>(row) * band.rowBytes();
        }
        if (liq_write_remapped_image_rows(result.get(), image, rows.data()) != LIQ_OK) {
            *why = "libimagequant could not map the pixels to the palette";
            return false;
        }
        return keepBand(band, y, blackAndWhite, keep, why);
    }, problem);
    if (!mapped) {
        return quantizedFailed;
    }
    const int used = takePalette(bands == 1 ? *liq_get_palette(result.get()) : chosen, reduced);
    return used <= colours ? quantizedFits : quantizedOverflows;
}

// At most `colours` entries counted by the module: when the palette libimagequant chose needs
// a black entry more, chosen again with black among its colours.
bool quantizeToFit(BandSource* source, int colours, bool dither, const ReducedRows& keep, HostImage* reduced,
                   std::string* problem) {
    const Quantized first = quantize(source, colours, dither, {}, false, true, keep, reduced, problem);
    return first == quantizedFits ||
           (first == quantizedOverflows &&
            quantize(source, colours, dither, {black}, false, false, keep, reduced, problem) != quantizedFailed);
}

uint32_t packedColour(const Colour& colour) {
    return uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
}

// The colours of a picture in order of first appearance, while a palette holds them.
class ColourTable {
public:
    // The colour's entry; false once the palette is full and the colour is not in it.
    bool find(const Colour& colour, uint8_t* index) {
        const auto found = indexOf_.find(packedColour(colour));
        if (found != indexOf_.end()) {
            *index = found->second;
            return true;
        }
        if (indexOf_.size() == 256) {
            return false;
        }
        *index = static_cast<uint8_t>(indexOf_.size());
        indexOf_.emplace(packedColour(colour), *index);
        colours_.push_back(colour);
        return true;
    }
    const std::vector<Colour>& colours() const { return colours_; }

private:
    std::unordered_map<uint32_t, uint8_t> indexOf_;
    std::vector<Colour> colours_;
};

// The picture's colours exactly, when the module counts at most `colours` entries for them:
// one pass that stops at the first colour a palette cannot hold, another that maps them into
// `reduced` (an indexed description) and `keep`. 1 when done, 0 when they do not fit, -1 after
// a failure (`problem`).
int indexBandsExactly(BandSource* source, int colours, const ReducedRows& keep, HostImage* reduced,
                      std::string* problem) {
    const HostImage& picture = source->description();
    ColourTable table;
    bool tooMany = false;
    // First every colour, in order of first appearance.
    const bool counted = source->pass(rowsPerBand(picture), [&](const HostImage& band, int top, int, int count) {
        for (int row = top; row < top + count; ++row) {
            for (int x = 0; x < picture.cols; ++x) {
                uint8_t index = 0;
                if (!table.find(pixelColour(band, x, row), &index)) {
                    tooMany = true;
                    return false;
                }
            }
        }
        return true;
    }, problem);
    if (tooMany) {
        return 0;
    }
    if (!counted) {
        return -1;
    }
    const std::vector<Colour>& found = table.colours();
    for (size_t entry = 0; entry < found.size(); ++entry) {
        reduced->palette[0][entry] = found[entry].red;
        reduced->palette[1][entry] = found[entry].green;
        reduced->palette[2][entry] = found[entry].blue;
    }
    if (fillUnusedEntries(static_cast<int>(found.size()), reduced) > colours) {
        return 0;
    }
    // Then each pixel's entry.
    HostImage indexed;
    const bool mapped = source->pass(rowsPerBand(picture), [&](const HostImage& band, int top, int y, int count) {
        sizeBand(*reduced, count, &indexed);
        for (int row = 0; row < count; ++row) {
            uint8_t* out = indexed.pixels.data() + static_cast<size_t>(row) * indexed.rowBytes();
            for (int x = 0; x < picture.cols; ++x) {
                table.find(pixelColour(band, x, top + row), &out[x]);
            }
        }
        return keep(indexed, y, problem);
    }, problem);
    return mapped ? 1 : -1;
}

}  // namespace

int reduceColoursIntoRows(int colours, bool dither, bool blackAndWhite, const std::string& name, BandSource* source,
                          const ReducedRows& keep, HostImage* reduced) {
#if defined(__GLIBC__)
    // glibc raises its threshold for mapped blocks each time one is freed, so from the second
    // band on libimagequant's buffers of a band's size come from the heap, which they leave
    // too fragmented to shrink, and memory grows with every band. Fixed, the threshold keeps
    // them mapped and returned at each band's end.
    mallopt(M_MMAP_THRESHOLD, mappedBlockBytes);
#endif
    const HostImage& picture = source->description();
    *reduced = HostImage();
    reduced->mode = modeIndexed;
    reduced->cols = picture.cols;
    reduced->rows = picture.rows;
    reduced->resX = picture.resX;
    reduced->resY = picture.resY;
    std::string problem;
    try {
        int exact = 0;
        const bool done =
            blackAndWhite
                ? quantize(source, 2, dither, {black, white}, true, false, keep, reduced, &problem) != quantizedFailed
                : (exact = indexBandsExactly(source, colours, keep, reduced, &problem)) > 0 ||
                      (exact == 0 && quantizeToFit(source, colours, dither, keep, reduced, &problem));
        if (!done && interruptRequested()) {
            tellInterrupted(name, "reading cancelled");
            return interruptedStatus();
        }
        if (!done) {
            fileError(name, "cannot reduce its colours: " + problem);
            return exitFailed;
        }
    } catch (const std::bad_alloc&) {
        fileError(name, "not enough memory to reduce its colours");
        return exitFailed;
    }
    if (blackAndWhite) {
        reduced->mode = modeBitmap;
        setModePalette(reduced);
    }
    return exitSuccess;
}

int reduceColoursByBands(int colours, bool dither, bool blackAndWhite, const std::string& name, BandSource* source,
                         HostImage* image) {
    HostImage held;
    const int status = reduceColoursIntoRows(colours, dither, blackAndWhite, name, source,
                                             [&](const HostImage& band, int y, std::string*) {
                                                 if (held.pixels.empty()) {
                                                     held = HostImage::make(band.mode, band.cols,
                                                                            source->description().rows);
                                                 }
                                                 std::copy(band.pixels.begin(), band.pixels.end(),
                                                           held.pixels.begin() + static_cast<ptrdiff_t>(y) * held.rowBytes());
                                                 return true;
                                             },
                                             image);
    if (status == exitSuccess) {
        image->pixels = std::move(held.pixels);
    }
    return status;
}

bool reduceColours(int colours, bool dither, bool blackAndWhite, const std::string& name, HostImage* image) {
    HostImage reduced;
    HeldPicture picture(*image);
    if (reduceColoursByBands(colours, dither, blackAndWhite, name, &picture, &reduced) != exitSuccess) {
        return false;
    }
    *image = std::move(reduced);
    return true;
}
