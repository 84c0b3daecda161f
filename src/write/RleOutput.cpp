#include "format/RleCodes.h"
#include "io/FilePrimitives.h"
#include "write/RleCoding.h"

// Codes go out whole: two code bytes in one word write, a delta in one double word, so a row
// costs one file call per code.
void emitCode(RleOutput* out, uint8_t first, uint8_t second) {
    out->count = static_cast<uint16_t>(out->count + 2);
    if (out->writing) {
        writeWord(out->globals, first | static_cast<uint32_t>(second) << 8);
    }
}

void emitDelta(RleOutput* out, uint8_t dx, uint8_t dy) {
    out->count = static_cast<uint16_t>(out->count + 4);
    if (out->writing) {
        writeDword(out->globals, rleEscape | static_cast<uint32_t>(rleDelta) << 8 | static_cast<uint32_t>(dx) << 16 |
                                     static_cast<uint32_t>(dy) << 24);
    }
}

void emitAbsolute(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
    const bool padded = (units & 1) != 0;
    emitCode(out, rleEscape, static_cast<uint8_t>(units * pixelsPerUnit));
    out->count = static_cast<uint16_t>(out->count + units + (padded ? 1 : 0));
    if (out->writing) {
        writeBlock(out->globals, data, units);
        if (padded) {
            writeByte(out->globals, 0);
        }
    }
}
