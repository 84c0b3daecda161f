/*
 * Moves pictures between bitmap, gray, indexed and RGB through one common form, the RGB colour of
 * a pixel: pixelColour decodes it from the source mode, and convertMode writes it in the target's
 * layout. Indexed targets take a path of their own, because their palette grows out of the colours
 * met, while the other targets get a fixed palette from setModePalette. A palette is three tables
 * of 256 levels, red, green and blue, looked up by pixel value. The remaining functions name
 * modes, pad or test palettes and set the resolution.
 */
#include "pixels/ImageModes.h"

#include <cmath>

#include <map>

#include "base/ResultCodes.h"

namespace {

// The mode's value is the index, so the order here must follow the values of the mode constants.
const char* const modeNames[] = {"bitmap", "gray", "indexed", "rgb"};
const int paletteEntries = 256;
const uint8_t blackBelow = 128;

// One number per distinct colour, to serve as a map key: red 16, green 32, blue 48 gives 0x102030.
uint32_t packed(const Colour& colour) {
    return static_cast<uint32_t>(colour.red) << 16 | static_cast<uint32_t>(colour.green) << 8 | colour.blue;
}

// The bits of a new image are all 0, white.
void markBlack(HostImage* image, int x, int y) {
    // The leftmost pixel is a byte's highest bit: x = 10 lies in byte 1 under the mask 0x80 >> 2 =
    // 0x20. Bits are only ever set here, never cleared.
    image->pixels[static_cast<size_t>(y) * image->rowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Rec. 601 luma, rounded: the gray level a colour turns into.
uint8_t grayLevel(const Colour& colour) {
    // The weights add up to 1000, so a gray colour keeps its level and white stays 255 without
    // overflowing; pure red gives 76745 / 1000 = 76.
    return static_cast<uint8_t>((299 * colour.red + 587 * colour.green + 114 * colour.blue + 500) / 1000);
}

// The colours of the image in order of first appearance, as palette indices per pixel; false
// when there are more than a palette holds.
bool indexColours(const HostImage& image, HostImage* indexed) {
    std::map<uint32_t, uint8_t> indexOf;
    for (int y = 0; y < image.rows; ++y) {
        for (int x = 0; x < image.cols; ++x) {
            const Colour colour = pixelColour(image, x, y);
            auto found = indexOf.find(packed(colour));
            if (found == indexOf.end()) {
                // Tested before inserting, so indices stay within 0 to 255 and fit a byte. The
                // 257th distinct colour ends the search, leaving `indexed` partly filled.
                if (indexOf.size() == paletteEntries) {
                    return false;
                }
                const uint8_t index = static_cast<uint8_t>(indexOf.size());
                found = indexOf.emplace(packed(colour), index).first;
                indexed->palette[0][index] = colour.red;
                indexed->palette[1][index] = colour.green;
                indexed->palette[2][index] = colour.blue;
            }
            indexed->pixels[static_cast<size_t>(y) * indexed->rowBytes() + x] = found->second;
        }
    }
    return true;
}

}  // namespace

const char* modeName(int16_t mode) {
    // The range check keeps a mode outside the four from reading past the table of names.
    return mode >= modeBitmap && mode <= modeRGB ? modeNames[mode] : "unknown";
}

bool modeFromName(const std::string& name, int16_t* mode) {
    for (int16_t candidate = modeBitmap; candidate <= modeRGB; ++candidate) {
        if (name == modeNames[candidate]) {
            *mode = candidate;
            return true;
        }
    }
    // Only an exact, lower-case name matches; otherwise `mode` is left as it was.
    return false;
}

// Nothing checks x and y: the caller keeps them inside the image.
Colour pixelColour(const HostImage& image, int x, int y) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes();
    switch (image.mode) {
        case modeBitmap: {
            // The shift brings the pixel's bit to the lowest place: for x = 10, byte 1 is shifted
            // right by 5.
            const bool black = (row[x / 8] >> (7 - x % 8) & 1) != 0;
            const uint8_t level = black ? 0 : 255;
            return Colour{level, level, level};
        }
        case modeGray:
            return Colour{row[x], row[x], row[x]};
        case modeIndexed:
            return Colour{image.palette[0][row[x]], image.palette[1][row[x]], image.palette[2][row[x]]};
        // Every mode not listed above is read as three bytes per pixel.
        default:
            return Colour{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    }
}

void setModePalette(HostImage* image) {
    for (int index = 0; index < paletteEntries; ++index) {
        uint8_t level = static_cast<uint8_t>(index);
        if (image->mode == modeBitmap) {
            // Only entry 0 is white; the other 255 are black, not just entry 1.
            level = index == 0 ? 255 : 0;
        }
        for (int table = 0; table < 3; ++table) {
            image->palette[table][index] = level;
        }
    }
}

bool convertMode(const HostImage& image, int16_t mode, HostImage* converted, std::string* problem) {
    if (image.mode == mode) {
        *converted = image;
        return true;
    }
    // The result is built aside and moved over at the end, so a failed conversion leaves
    // `converted` untouched.
    HostImage out = HostImage::make(mode, image.cols, image.rows);
    out.resX = image.resX;
    out.resY = image.resY;
    if (mode == modeIndexed) {
        if (!indexColours(image, &out)) {
            *problem = "has more than 256 colours, and an indexed image holds at most 256";
            return false;
        }
        *converted = std::move(out);
        return true;
    }
    setModePalette(&out);
    for (int y = 0; y < image.rows; ++y) {
        uint8_t* row = out.pixels.data() + static_cast<size_t>(y) * out.rowBytes();
        for (int x = 0; x < image.cols; ++x) {
            const Colour colour = pixelColour(image, x, y);
            switch (mode) {
                case modeBitmap:
                    // Level 127 turns black and 128 stays white; white needs no writing, as its
                    // bit is already 0.
                    if (grayLevel(colour) < blackBelow) {
                        markBlack(&out, x, y);
                    }
                    break;
                case modeGray:
                    row[x] = grayLevel(colour);
                    break;
                default:
                    row[3 * x] = colour.red;
                    row[3 * x + 1] = colour.green;
                    row[3 * x + 2] = colour.blue;
                    break;
            }
        }
    }
    *converted = std::move(out);
    return true;
}

// All 256 entries count, used by a pixel or not. The filler of padPalette is itself gray, so
// padding does not change the answer.
bool hasGrayPalette(const HostImage& image) {
    for (int index = 0; index < 256; ++index) {
        if (image.palette[0][index] != image.palette[1][index] || image.palette[1][index] != image.palette[2][index]) {
            return false;
        }
    }
    return true;
}

void padPalette(HostImage* image, int entries) {
    uint8_t filler = 0;
    for (int index = 0; index < entries && index < 256; ++index) {
        // One white entry anywhere among the file's own decides the filler: a file with black and
        // white gets entries 2 to 255 white.
        if (image->palette[0][index] == 255 && image->palette[1][index] == 255 && image->palette[2][index] == 255) {
            filler = 255;
        }
    }
    // With 256 entries or more there is nothing to fill.
    for (int index = entries < 256 ? entries : 256; index < 256; ++index) {
        image->palette[0][index] = image->palette[1][index] = image->palette[2][index] = filler;
    }
}

bool setDotsPerInch(double x, double y, HostImage* image) {
    // Written as a negated test so that NaN, which compares false with everything, is refused too.
    if (!(x > 0 && y > 0)) {
        return false;
    }
    // This is 2147418112, just below the largest int32_t, so the casts cannot overflow even for an
    // infinite resolution. 72 dots per inch becomes 4718592.
    const double largest = 32767.0 * 65536.0;
    image->resX = static_cast<int32_t>(std::fmin(std::round(x * 65536.0), largest));
    image->resY = static_cast<int32_t>(std::fmin(std::round(y * 65536.0), largest));
    return true;
}
