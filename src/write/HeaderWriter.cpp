#include "write/HeaderWriter.h"

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "io/FilePrimitives.h"

namespace {

const int maxPaletteEntries = 256;

// Entry i of the palette as the file holds it: blue, green, red, and for Windows a 0.
void putEntry(uint8_t* entry, uint8_t red, uint8_t green, uint8_t blue, int32_t entryBytes) {
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    if (entryBytes == windowsEntryBytes) {
        entry[3] = 0;
    }
}

// The grey ramp of a depth: white then black for 1 bit, even steps from black to white
// otherwise (17 apart for 4 bits, 1 apart for 8).
uint8_t rampLevel(int32_t depth, int32_t index) {
    switch (depth) {
        case 1:
            return index == 0 ? 255 : 0;
        case 4:
            return static_cast<uint8_t>(17 * index);
        default:
            return static_cast<uint8_t>(index);
    }
}

// The palette in one write: `entries` host entries, or the grey ramp of the depth.
void writePalette(ModuleGlobals* globals, int32_t entries, bool greyRamp, int32_t entryBytes) {
    const FormatParamBlock* block = globals->params;
    const int32_t depth = handleStorage<BmpInfo>(block->keptInfo)->biBitCount;
    // The host's tables and this buffer hold 256 entries; the layout never counts more.
    if (entries > maxPaletteEntries) {
        entries = maxPaletteEntries;
    }
    uint8_t bytes[maxPaletteEntries * windowsEntryBytes];
    for (int32_t index = 0; index < entries; ++index) {
        uint8_t* entry = bytes + index * entryBytes;
        if (greyRamp) {
            const uint8_t level = rampLevel(depth, index);
            putEntry(entry, level, level, level, entryBytes);
        } else {
            putEntry(entry, block->palette[paletteRed][index], block->palette[paletteGreen][index],
                     block->palette[paletteBlue][index], entryBytes);
        }
    }
    if (entries > 0) {
        writeBlock(globals, bytes, entries * entryBytes);
    }
}

void writeOs2Header(ModuleGlobals* globals, const BmpInfo* info) {
    writeDword(globals, os2HeaderBytes);
    writeWord(globals, static_cast<uint32_t>(info->biWidth));
    writeWord(globals, static_cast<uint32_t>(info->biHeight));
    writeWord(globals, static_cast<uint32_t>(info->biPlanes));
    writeWord(globals, info->biBitCount);
    // The core header has no colour count: the palette is always full.
    const int16_t mode = globals->params->mode;
    const bool greyRamp = mode == modeBitmap || mode == modeGray;
    writePalette(globals, fullPaletteSize(info->biBitCount), greyRamp, os2EntryBytes);
}

void writeWindowsHeader(ModuleGlobals* globals, BmpInfo* info) {
    const int32_t entries = static_cast<uint16_t>(info->biClrUsed);
    // A full palette is announced by a count of 0.
    if (entries == fullPaletteSize(info->biBitCount) || globals->params->mode == modeGray) {
        info->biClrUsed = 0;
        info->biClrImportant = 0;
    }
    writeDword(globals, windowsHeaderBytes);
    writeDword(globals, static_cast<uint32_t>(info->biWidth));
    writeDword(globals, static_cast<uint32_t>(info->biHeight));
    writeWord(globals, static_cast<uint32_t>(info->biPlanes));
    writeWord(globals, info->biBitCount);
    writeDword(globals, info->biCompression);
    writeDword(globals, info->biSizeImage);
    writeDword(globals, static_cast<uint32_t>(info->biXPelsPerMeter));
    writeDword(globals, static_cast<uint32_t>(info->biYPelsPerMeter));
    writeDword(globals, info->biClrUsed);
    writeDword(globals, info->biClrImportant);
    if (entries != 0) {
        writePalette(globals, entries, false, windowsEntryBytes);
    } else {
        writePalette(globals, fullPaletteSize(info->biBitCount), true, windowsEntryBytes);
    }
}

}  // namespace

int16_t writeHeaders(ModuleGlobals* globals) {
    if (seekFile(globals, seekFromStart, 0) != errNone) {
        globals->result = errSeek;
        return globals->result;
    }
    BmpInfo* info = handleStorage<BmpInfo>(globals->params->keptInfo);
    writeByte(globals, 'B');
    writeByte(globals, 'M');
    writeDword(globals, info->fileSize);
    writeWord(globals, 0);
    writeWord(globals, 0);
    writeDword(globals, info->bitsOffset);
    info->biSizeImage = info->fileSize - info->bitsOffset;
    if (info->isOS2 != 0) {
        writeOs2Header(globals, info);
    } else {
        writeWindowsHeader(globals, info);
    }
    // The gathered writes go out now, so that a failed one is in `result` for the caller.
    settleFile(globals);
    return globals->result;
}
