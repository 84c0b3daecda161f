#include "ColourReduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "ConvertSteps.h"
#include "ImageModes.h"
#include "Usage.h"
#include "entry/ResultCodes.h"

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

// The picture's colours exactly, when the module counts at most `colours` entries for them.
bool indexExactly(const HostImage& image, int colours, HostImage* indexed) {
    std::string tooMany;
    if (!convertMode(image, modeIndexed, indexed, &tooMany)) {
        return false;
    }
    int used = 0;
    for (uint8_t index : indexed->pixels) {
        used = index + 1 > used ? index + 1 : used;
    }
    return fillUnusedEntries(used, indexed) <= colours;
}

// libimagequant takes images of fewer than 2^31 bytes of RGBA pixels: a larger picture goes
// to it in bands of at most this many pixels, each its own image, read row by row.
const int64_t bandPixels = int64_t(1) << 24;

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

// libimagequant's palette and pixels, and the entries the module counts; false with the reason.
// `fixed` colours are kept in the palette as they are. The palette comes from a histogram of
// every band, and each band is mapped to it in turn (dithering starts again at each band).
bool quantize(const HostImage& image, int colours, bool dither, const std::vector<liq_color>& fixed,
              HostImage* indexed, int* used, std::string* problem) {
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (attr == nullptr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) {
        *problem = "libimagequant cannot be set up";
        return false;
    }
    const int rowsPerBand = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(image.rows, bandPixels / image.cols)));
    std::vector<BandRows> bands;
    for (int top = 0; top < image.rows; top += rowsPerBand) {
        bands.push_back(BandRows{&image, top});
    }
    auto bandImage = [&](BandRows& band) {
        const int rows = std::min(rowsPerBand, image.rows - band.top);
        return std::unique_ptr<liq_image, ImageFree>(
            liq_image_create_custom(attr.get(), bandRow, &band, image.cols, rows, 0));
    };
    std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr.get()));
    if (histogram == nullptr) {
        *problem = "libimagequant cannot be set up";
        return false;
    }
    for (const liq_color& colour : fixed) {
        if (liq_histogram_add_fixed_color(histogram.get(), colour, 0) != LIQ_OK) {
            *problem = "libimagequant cannot keep a colour in the palette";
            return false;
        }
    }
    for (BandRows& band : bands) {
        std::unique_ptr<liq_image, ImageFree> input = bandImage(band);
        if (input == nullptr || liq_histogram_add_image(histogram.get(), attr.get(), input.get()) != LIQ_OK) {
            *problem = "libimagequant could not count the picture's colours";
            return false;
        }
    }
    liq_result* made = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &made) != LIQ_OK) {
        *problem = "libimagequant could not choose a palette";
        return false;
    }
    std::unique_ptr<liq_result, ResultFree> result(made);
    liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
    // Each mapping refines the palette it returns for its own pixels: with more than one band
    // the palette all of them were mapped to is the one chosen before.
    liq_palette chosen = *liq_get_palette(result.get());
    *indexed = HostImage::make(modeIndexed, image.cols, image.rows);
    std::vector<unsigned char*> rows(static_cast<size_t>(image.rows));
    for (int y = 0; y < image.rows; ++y) {
        rows[static_cast<size_t>(y)] = indexed->pixels.data() + static_cast<size_t>(y) * indexed->rowBytes();
    }
    for (BandRows& band : bands) {
        std::unique_ptr<liq_image, ImageFree> input = bandImage(band);
        if (input == nullptr ||
            liq_write_remapped_image_rows(result.get(), input.get(), rows.data() + band.top) != LIQ_OK) {
            *problem = "libimagequant could not map the pixels to the palette";
            return false;
        }
    }
    const liq_palette* palette = bands.size() == 1 ? liq_get_palette(result.get()) : &chosen;
    for (unsigned entry = 0; entry < palette->count; ++entry) {
        indexed->palette[0][entry] = palette->entries[entry].r;
        indexed->palette[1][entry] = palette->entries[entry].g;
        indexed->palette[2][entry] = palette->entries[entry].b;
    }
    *used = fillUnusedEntries(static_cast<int>(palette->count), indexed);
    return true;
}

// At most `colours` entries counted by the module: when the palette libimagequant chose needs
// a black entry more, chosen again with black among its colours.
bool quantizeToFit(const HostImage& image, int colours, bool dither, HostImage* indexed, std::string* problem) {
    int used = 0;
    if (!quantize(image, colours, dither, {}, indexed, &used, problem)) {
        return false;
    }
    return used <= colours || quantize(image, colours, dither, {black}, indexed, &used, problem);
}

}  // namespace

bool reduceColours(int colours, bool dither, bool blackAndWhite, const std::string& name, HostImage* image) {
    HostImage indexed;
    std::string problem;
    int used = 0;
    try {
        const bool reduced = blackAndWhite ? quantize(*image, 2, dither, {black, white}, &indexed, &used, &problem)
                                           : indexExactly(*image, colours, &indexed) ||
                                                 quantizeToFit(*image, colours, dither, &indexed, &problem);
        if (!reduced) {
            fileError(name, "cannot reduce its colours: " + problem);
            return false;
        }
    } catch (const std::bad_alloc&) {
        fileError(name, "not enough memory to reduce its colours");
        return false;
    }
    indexed.resX = image->resX;
    indexed.resY = image->resY;
    *image = std::move(indexed);
    return !blackAndWhite || convertTo(modeBitmap, name, image);
}
