/*
 * Builds the benchmark pictures purely from pixel coordinates, so repeated runs get identical
 * images. makeBenchImage takes a colour for each position from naturalColour or flatIndex, then
 * stores it as RGB bytes, a palette index or one dithered bit, as the kind's mode asks. The
 * palettes from fillPalette and the index functions must agree, since a pixel stores only the
 * index. The lookups at the end turn kinds and pictures into descriptors, file paths and names,
 * and back.
 */
#include "BenchImages.h"

#include <cmath>
#include <cstring>

namespace {

// Packs four characters with the first in the highest byte: "BD8 " gives 0x42443820. The text must
// have at least four characters, so short codes are padded with a space. The casts to uint8_t stop
// a negative char from spreading its sign over the other bytes.
uint32_t fourCC(const char* text) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}

// A well-mixed 32-bit value of a position: the grain of the natural picture.
uint32_t mix(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

struct Rgb {
    int r, g, b;
};

int clamp255(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// The remainder is made an int before 20 is taken off, because unsigned arithmetic would wrap
// below zero. The grain runs from -20 to 20 and is the same for all three channels, so it changes
// brightness more than hue.
Rgb naturalColour(int x, int y) {
    const double u = x / 4000.0;
    const double v = y / 3000.0;
    const double grain = static_cast<int>(mix(x, y) % 41) - 20;
    return {clamp255(128 + 90 * std::sin(6.0 * u + 2.0 * std::sin(3.0 * v)) + grain),
            clamp255(128 + 90 * std::sin(5.0 * v + 1.5 * std::cos(4.0 * u)) + grain),
            clamp255(120 + 80 * std::sin(4.0 * (u + v) + 1.0) + grain)};
}

// Sixteen colours of a desktop: 0 black, 1 white, then greys, blues and accents.
const Rgb flatColours[16] = {{0, 0, 0},       {255, 255, 255}, {212, 208, 200}, {128, 128, 128},
                             {64, 64, 64},    {0, 84, 166},    {10, 36, 106},   {166, 202, 240},
                             {58, 110, 165},  {255, 251, 240}, {192, 0, 0},     {0, 128, 0},
                             {255, 200, 0},   {236, 233, 216}, {49, 106, 197},  {160, 160, 164}};

// The screenshot: a plain desktop with windows (title bar, border, white client area) whose
// client areas hold lines of text, as palette indices into flatColours.
int flatIndex(int x, int y) {
    struct Window {
        int left, top, right, bottom;
    };
    static const Window windows[] = {{120, 90, 2300, 1700},  {1800, 600, 3800, 2500}, {300, 1900, 1900, 2900},
                                     {2500, 150, 3600, 500}, {3000, 2600, 3900, 2950}};
    int index = 8;  // desktop
    // There is no early exit: a later window overwrites an earlier one, so the array order is the
    // stacking order. At (2000, 1000) the first two windows overlap and the second one shows.
    for (const Window& w : windows) {
        if (x < w.left || x >= w.right || y < w.top || y >= w.bottom) {
            continue;
        }
        if (x < w.left + 3 || x >= w.right - 3 || y >= w.bottom - 3) {
            index = 2;  // border
        } else if (y < w.top + 30) {
            // A red box near the right end of the blue title bar. For the first window it covers x
            // 2271 to 2289 and y 99 to 113.
            index = x > w.right - 30 && x < w.right - 10 && y > w.top + 8 && y < w.top + 24 ? 10 : 5;
        } else {
            index = 1;
            const int line = (y - w.top - 40) / 18;
            const int inLine = (y - w.top - 40) % 18;
            const int column = x - w.left - 12;
            // Text: 12-pixel character cells whose strokes depend on the character drawn.
            if (line >= 0 && inLine < 11 && column >= 0 && x < w.right - 40) {
                // Column and line count from the window's own corner, so all pixels of a cell
                // share one value and every window shows the same text.
                const uint32_t character = mix(static_cast<uint32_t>(column / 12), static_cast<uint32_t>(line));
                const int cellX = column % 12;
                // Besides the scattered spaces, some whole lines stop after column 900, which
                // gives the text a ragged right edge.
                const bool space = character % 7 == 0 || (mix(line, 1) % 5 == 0 && column > 900);
                // Four of the twelve columns stay blank as the gap between characters. The bit
                // tested moves with the row, so strokes slant: column 2 on row 5 tests bit 3.
                if (!space && cellX < 8 && ((character >> (cellX + inLine % 4)) & 1) != 0 &&
                    (cellX == 0 || inLine % 5 == 0 || (character >> 20) % 3 == 0)) {
                    index = 4;
                }
            }
        }
    }
    return index;
}

// Palette index of a colour in the 8 x 8 x 4 cube of the 8-bit natural picture.
int cubeIndex(const Rgb& c) {
    // Red fills bits 7 to 5, green bits 4 to 2 and blue bits 1 to 0. The colour (200, 100, 50)
    // gives 192 + 12 + 0 = 204, which fillPalette shows as (218, 110, 0).
    return (c.r >> 5) << 5 | (c.g >> 5) << 2 | c.b >> 6;
}

// The sixteen colours of the 4-bit natural picture: 2 x 4 x 2 levels.
int coarseIndex(const Rgb& c) {
    // The result is 0 to 15, red in the top bit: (200, 100, 50) gives 8 + 2 + 0 = 10, shown as
    // (255, 85, 0).
    return (c.r >> 7) << 3 | (c.g >> 6) << 1 | c.b >> 7;
}

// Dither thresholds, each of 0 to 15 once, spread so that neighbouring pixels switch at different
// brightnesses.
const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void setEntry(HostImage* image, int index, int r, int g, int b) {
    image->palette[0][index] = static_cast<uint8_t>(r);
    image->palette[1][index] = static_cast<uint8_t>(g);
    image->palette[2][index] = static_cast<uint8_t>(b);
}

void fillPalette(HostImage* image, BenchPicture picture, int entries) {
    for (int i = 0; i < entries; ++i) {
        if (picture == pictureFlat) {
            // flatIndex returns only indices below 16, so the later entries of a 256-colour
            // palette are filler that no pixel uses.
            const Rgb& c = i < 16 ? flatColours[i] : Rgb{i, 255 - i, (i * 7) & 255};
            setEntry(image, i, c.r, c.g, c.b);
        } else if (entries == 256) {
            // Undoes the bit layout of cubeIndex; the two must change together, as must the
            // 16-entry branch below and coarseIndex.
            setEntry(image, i, (i >> 5) * 36 + 2, ((i >> 2) & 7) * 36 + 2, (i & 3) * 85);
        } else {
            setEntry(image, i, (i >> 3) * 255, ((i >> 1) & 3) * 85, (i & 1) * 255);
        }
    }
}

}  // namespace

// The RLE kinds share mode and depth with their plain counterparts, so they get the same pixels
// and differ only in the compression asked for.
const std::vector<BenchKind> benchKinds = {
    {"rgb24", modeRGB, "BD24", false}, {"index8", modeIndexed, "BD8 ", false}, {"index4", modeIndexed, "BD4 ", false},
    {"bitmap1", modeBitmap, "BD1 ", false}, {"rle8", modeIndexed, "BD8 ", true},  {"rle4", modeIndexed, "BD4 ", true},
};

const char* pictureName(BenchPicture picture) {
    return picture == pictureNatural ? "natural" : "flat";
}

HostImage makeBenchImage(BenchPicture picture, const BenchKind& kind) {
    HostImage image = HostImage::make(kind.mode, benchCols, benchRows);
    const bool eightBits = std::strcmp(kind.depthAsked, "BD8 ") == 0;
    if (kind.mode == modeIndexed) {
        fillPalette(&image, picture, eightBits ? 256 : 16);
    }
    const int32_t rowBytes = image.rowBytes();
    for (int y = 0; y < benchRows; ++y) {
        uint8_t* line = image.pixels.data() + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < benchCols; ++x) {
            const Rgb colour = picture == pictureNatural ? naturalColour(x, y) : flatColours[flatIndex(x, y)];
            switch (kind.mode) {
                case modeRGB:
                    line[3 * x] = static_cast<uint8_t>(colour.r);
                    line[3 * x + 1] = static_cast<uint8_t>(colour.g);
                    line[3 * x + 2] = static_cast<uint8_t>(colour.b);
                    break;
                case modeIndexed:
                    if (picture == pictureFlat) {
                        // One byte per pixel even for the 4-bit kinds. The index is stored
                        // directly, as both palette sizes begin with flatColours.
                        line[x] = static_cast<uint8_t>(flatIndex(x, y));
                    } else {
                        line[x] = static_cast<uint8_t>(eightBits ? cubeIndex(colour) : coarseIndex(colour));
                    }
                    break;
                default: {  // bits: set is white, dithered from the brightness
                    const int light = (colour.r * 3 + colour.g * 6 + colour.b) / 10;
                    // Brightness is scaled to 0 to 15 before the comparison: a light of 128
                    // becomes 8 and beats the thresholds 0 to 7, so half the pixels of a mid grey
                    // are set.
                    if (light * 16 / 256 > bayer[y % 4][x % 4]) {
                        // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1. Bits are
                        // only ever set here, so black relies on the buffer starting out zeroed.
                        line[x / 8] = static_cast<uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
                    }
                    break;
                }
            }
        }
    }
    if (kind.mode == modeBitmap) {
        setEntry(&image, 0, 0, 0, 0);
        setEntry(&image, 1, 255, 255, 255);
    }
    return image;
}

DescriptorItems benchItems(const BenchKind& kind) {
    const uint32_t platform = fourCC("Pltf");
    const uint32_t depth = fourCC("BtDp");
    return {
        {platform, false, platform, fourCC("Win ")},
        {depth, false, depth, fourCC(kind.depthAsked)},
        {fourCC("Cmpr"), true, 0, kind.compressed ? 1u : 0u},
    };
}

// makeBenchFiles saves under this name and the open and read benchmarks look for it, for example
// natural-rle8.bmp.
std::string benchFilePath(const std::string& folder, BenchPicture picture, const BenchKind& kind) {
    return folder + "/" + pictureName(picture) + "-" + kind.name + ".bmp";
}

// The match is exact. The pointer leads into benchKinds, so the caller must not free it; an
// unknown name gives null.
const BenchKind* findBenchKind(const std::string& name) {
    for (const BenchKind& kind : benchKinds) {
        if (name == kind.name) {
            return &kind;
        }
    }
    return nullptr;
}

// On false, *picture is left untouched, so callers must check the result before using it.
bool findPicture(const std::string& name, BenchPicture* picture) {
    for (BenchPicture p : {pictureNatural, pictureFlat}) {
        if (name == pictureName(p)) {
            *picture = p;
            return true;
        }
    }
    return false;
}
