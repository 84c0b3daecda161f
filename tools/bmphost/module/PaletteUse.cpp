#include "module/PaletteUse.h"

#include <algorithm>

namespace {

const int paletteEntries = 256;

bool entryIsLevel(const HostImage& image, int index, uint8_t level) {
    return image.palette[0][index] == level && image.palette[1][index] == level && image.palette[2][index] == level;
}

int firstEntryOfLevel(const HostImage& image, uint8_t level) {
    for (int index = 0; index < paletteEntries; ++index) {
        if (entryIsLevel(image, index, level)) {
            return index;
        }
    }
    return -1;
}

}  // namespace

// The module's count: a table that ends in a run of the black or white of its last entry
// counts up to the entry before the run, and the first black and first white entries are in
// use wherever they lie.
PaletteUse paletteUseOf(const HostImage& image) {
    PaletteUse use = {0, paletteEntries - 1, firstEntryOfLevel(image, 0), firstEntryOfLevel(image, 255)};
    const uint8_t filler = image.palette[0][paletteEntries - 1];
    if (filler == 0 || filler == 255) {
        while (use.lastColour >= 0 && entryIsLevel(image, use.lastColour, filler)) {
            --use.lastColour;
        }
    }
    if (use.lastColour >= 0) {
        use.count = std::max(use.lastColour, std::max(use.firstBlack, use.firstWhite)) + 1;
    }
    return use;
}

std::string paletteUseNote(const HostImage& image) {
    const PaletteUse use = paletteUseOf(image);
    std::string note = "4 bits hold 16 palette entries, and " + std::to_string(use.count) +
                       " are in use: the module counts every entry up to the last colour (entry " +
                       std::to_string(use.lastColour) + ")";
    if (use.firstBlack >= 0) {
        note += ", the first black (entry " + std::to_string(use.firstBlack) + ")";
    }
    if (use.firstWhite >= 0) {
        note += ", the first white (entry " + std::to_string(use.firstWhite) + ")";
    }
    return note;
}
