#include "ColourReduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "ConvertSteps.h"
#include "ExitStatus.h"
#include "ImageModes.h"
#include "Interrupt.h"
#include "Usage.h"
#include "base/ResultCodes.h"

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
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(picture.rows, bandPixels / picture.cols)));
}

// Each band of the source in turn, `take` given the picture's row of its first and the band's
// liq_image; false with the reason.
bool eachBand(BandSource* source, liq_attr* attr,
              const std::function<bool(int y, liq_image* image, std::string* problem)>& take, std::string* problem) {
    const HostImage& picture = source->description();
    return source->pass(rowsPerBand(picture), [&](const HostImage& image, int top, int y, int count) {
        BandRows band = {&image, top};
        std::unique_ptr<liq_image, ImageFree> made(liq_image_create_custom(attr, bandRow, &band, picture.cols, count, 0));
        if (made == nullptr) {
            *problem = "libimagequant cannot take the picture";
            return false;
        }
        return take(y, made.get(), problem);
    }, problem);
}

// libimagequant's palette and pixels, and the entries the module counts; false with the reason.
// `fixed` colours are kept in the palette as they are. The palette comes from a histogram of
// every band, and each band is mapped to it in turn (dithering starts again at each band):
// the source is read twice.
bool quantize(BandSource* source, int colours, bool dither, const std::vector<liq_color>& fixed,
              HostImage* indexed, int* used, std::string* problem) {
    const HostImage& picture = source->description();
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (attr == nullptr || liq_set_max_colors(attr.get(), colours) != LIQ_OK) {
        *problem = "libimagequant cannot be set up";
        return false;
    }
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
    int bands = 0;
    const bool counted = eachBand(source, attr.get(), [&](int, liq_image* image, std::string* why) {
        ++bands;
        if (liq_histogram_add_image(histogram.get(), attr.get(), image) != LIQ_OK) {
            *why = "libimagequant could not count the picture's colours";
            return false;
        }
        return true;
    }, problem);
    if (!counted) {
        return false;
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
    const liq_palette chosen = *liq_get_palette(result.get());
    *indexed = HostImage::make(modeIndexed, picture.cols, picture.rows);
    std::vector<unsigned char*> rows(static_cast<size_t>(picture.rows));
    for (int y = 0; y < picture.rows; ++y) {
        rows[static_cast<size_t>(y)] = indexed->pixels.data() + static_cast<size_t>(y) * indexed->rowBytes();
    }
    const bool mapped = eachBand(source, attr.get(), [&](int y, liq_image* image, std::string* why) {
        if (liq_write_remapped_image_rows(result.get(), image, rows.data() + y) != LIQ_OK) {
            *why = "libimagequant could not map the pixels to the palette";
            return false;
        }
        return true;
    }, problem);
    if (!mapped) {
        return false;
    }
    const liq_palette* palette = bands == 1 ? liq_get_palette(result.get()) : &chosen;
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
bool quantizeToFit(BandSource* source, int colours, bool dither, HostImage* indexed, std::string* problem) {
    int used = 0;
    if (!quantize(source, colours, dither, {}, indexed, &used, problem)) {
        return false;
    }
    return used <= colours || quantize(source, colours, dither, {black}, indexed, &used, problem);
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
// one pass that stops at the first colour a palette cannot hold, another that maps them.
// 1 when done, 0 when they do not fit, -1 after a failure (`problem`).
int indexBandsExactly(BandSource* source, int colours, HostImage* indexed, std::string* problem) {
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
    HostImage palette = HostImage::make(modeIndexed, 1, 1);
    const std::vector<Colour>& found = table.colours();
    for (size_t entry = 0; entry < found.size(); ++entry) {
        palette.palette[0][entry] = found[entry].red;
        palette.palette[1][entry] = found[entry].green;
        palette.palette[2][entry] = found[entry].blue;
    }
    if (fillUnusedEntries(static_cast<int>(found.size()), &palette) > colours) {
        return 0;
    }
    // Then each pixel's entry.
    *indexed = HostImage::make(modeIndexed, picture.cols, picture.rows);
    const bool mapped = source->pass(rowsPerBand(picture), [&](const HostImage& band, int top, int y, int count) {
        for (int row = 0; row < count; ++row) {
            uint8_t* out = indexed->pixels.data() + static_cast<size_t>(y + row) * indexed->rowBytes();
            for (int x = 0; x < picture.cols; ++x) {
                table.find(pixelColour(band, x, top + row), &out[x]);
            }
        }
        return true;
    }, problem);
    if (!mapped) {
        return -1;
    }
    std::copy(&palette.palette[0][0], &palette.palette[0][0] + sizeof palette.palette, &indexed->palette[0][0]);
    return 1;
}

}  // namespace

bool reduceColours(int colours, bool dither, bool blackAndWhite, const std::string& name, HostImage* image) {
    HostImage indexed;
    std::string problem;
    int used = 0;
    HeldPicture picture(*image);
    try {
        const bool reduced = blackAndWhite ? quantize(&picture, 2, dither, {black, white}, &indexed, &used, &problem)
                                           : indexExactly(*image, colours, &indexed) ||
                                                 quantizeToFit(&picture, colours, dither, &indexed, &problem);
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

int reduceColoursByBands(int colours, bool dither, bool blackAndWhite, const std::string& name, BandSource* source,
                         HostImage* image) {
    HostImage indexed;
    std::string problem;
    int used = 0;
    try {
        int exact = 0;
        const bool reduced = blackAndWhite
                                 ? quantize(source, 2, dither, {black, white}, &indexed, &used, &problem)
                                 : (exact = indexBandsExactly(source, colours, &indexed, &problem)) > 0 ||
                                       (exact == 0 && quantizeToFit(source, colours, dither, &indexed, &problem));
        if (!reduced && interruptRequested()) {
            tellInterrupted(name, "reading cancelled");
            return interruptedStatus();
        }
        if (!reduced) {
            fileError(name, "cannot reduce its colours: " + problem);
            return exitFailed;
        }
    } catch (const std::bad_alloc&) {
        fileError(name, "not enough memory to reduce its colours");
        return exitFailed;
    }
    indexed.resX = source->description().resX;
    indexed.resY = source->description().resY;
    *image = std::move(indexed);
    return !blackAndWhite || convertTo(modeBitmap, name, image) ? int(exitSuccess) : int(exitFailed);
}
