/*
 * Moves a file's palette into the host's three colour tables and, for 1-bit images, sorts its two
 * entries by brightness. readPalette has to run before orderBitmapPalette, which compares and
 * swaps what the tables then hold. The swap is reported through globals->invertBits.
 */
#include "read/PaletteReader.h"

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "io/FilePrimitives.h"

namespace {

const uint32_t paletteEntries = 256;

int32_t entryBrightness(const uint8_t (*palette)[256], int32_t index) {
    return palette[paletteRed][index] + palette[paletteGreen][index] + palette[paletteBlue][index];
}

}  // namespace

uint32_t paletteEntriesRead(const BmpInfo* info) {
    if (info->biBitCount > 8) {
        return 0;
    }
    return info->biClrUsed < paletteEntries ? info->biClrUsed : paletteEntries;
}

int16_t readPalette(ModuleGlobals* globals) {
    const BmpInfo* info = handleStorage<BmpInfo>(globals->params->keptInfo);
    const uint32_t count = paletteEntriesRead(info);
    if (count == 0) {
        return globals->result;  // the host's tables keep what they hold
    }
    // The position cannot be relied on: a record the host already held means no headers were read.
    if (seekFile(globals, seekFromStart, info->paletteOffset) != errNone) {
        globals->result = errSeek;
        return globals->result;
    }
    // Windows entries are blue, green, red and a byte that is dropped; OS/2 entries have three.
    const uint32_t entryBytes = info->isOS2 ? os2EntryBytes : windowsEntryBytes;
    uint8_t entries[paletteEntries * windowsEntryBytes] = {};
    // With count at most 256, this is at most 1024 bytes, the size of the buffer.
    readBlock(globals, entries, static_cast<int32_t>(count * entryBytes));

    uint8_t(*palette)[256] = globals->params->palette;
    for (uint32_t i = 0; i < count; ++i) {
        palette[paletteBlue][i] = entries[i * entryBytes];
        palette[paletteGreen][i] = entries[i * entryBytes + 1];
        palette[paletteRed][i] = entries[i * entryBytes + 2];
    }
    // Black if the last entry read is pure black, otherwise white. With 16 entries ending in 0, 0,
    // 0, entries 16 to 255 become 0. The count is at least 1 here, so the index is valid.
    const uint8_t fill = entryBrightness(palette, static_cast<int32_t>(count - 1)) == 0 ? 0 : 255;
    for (uint32_t i = count; i < paletteEntries; ++i) {
        palette[paletteRed][i] = fill;
        palette[paletteGreen][i] = fill;
        palette[paletteBlue][i] = fill;
    }
    return globals->result;
}

// Sets invertBits but does not clear it; describeFileToHost zeroes it first. Black then white
// gives 0 against 765, so the entries are swapped.
void orderBitmapPalette(ModuleGlobals* globals) {
    uint8_t(*palette)[256] = globals->params->palette;
    if (entryBrightness(palette, 0) >= entryBrightness(palette, 1)) {
        return;  // equal sums keep their order
    }
    for (int32_t table = paletteRed; table <= paletteBlue; ++table) {
        const uint8_t first = palette[table][0];
        palette[table][0] = palette[table][1];
        palette[table][1] = first;
    }
    globals->invertBits = 1;
}
