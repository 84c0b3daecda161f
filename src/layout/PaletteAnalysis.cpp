#include "layout/PaletteAnalysis.h"

namespace {

const int paletteEntries = 256;

bool entryIs(const FormatParamBlock* block, int index, uint8_t level) {
    return block->palette[paletteRed][index] == level && block->palette[paletteGreen][index] == level &&
           block->palette[paletteBlue][index] == level;
}

// The lowest entry that is level, level, level; 0 when there is none.
int16_t firstEntryOf(const FormatParamBlock* block, uint8_t level) {
    for (int index = 0; index < paletteEntries; ++index) {
        if (entryIs(block, index, level)) {
            return static_cast<int16_t>(index);
        }
    }
    return 0;
}

// The last entry before the run of filler that ends the table, or -1 when the whole table is
// filler. Only pure black or pure white in entry 255 counts as filler.
int lastEntryBeforeFiller(const FormatParamBlock* block) {
    const int last = paletteEntries - 1;
    const uint8_t filler = block->palette[paletteRed][last];
    if (filler != 0 && filler != 255) {
        return last;
    }
    int index = last;
    while (index >= 0 && entryIs(block, index, filler)) {
        --index;
    }
    return index;
}

}  // namespace

void analysePalette(ModuleGlobals* globals) {
    const FormatParamBlock* block = globals->params;
    int last = lastEntryBeforeFiller(block);
    if (last >= 0) {
        globals->blackIndex = firstEntryOf(block, 0);
        globals->whiteIndex = firstEntryOf(block, 255);
        if (globals->blackIndex > last) {
            last = globals->blackIndex;
        }
        if (globals->whiteIndex > last) {
            last = globals->whiteIndex;
        }
    }
    globals->colorCount = static_cast<int16_t>(last + 1);
}
