/*
 * Codes one row's stretch in place, a byte per pixel, and returns the byte count that the counting
 * pass adds to the file size.
 */
#include "write/RleCoding.h"
#include "write/RleEncoders.h"

uint16_t encodeRle8Row(ModuleGlobals* globals, const uint8_t* row, uint32_t width, bool write) {
    RleOutput out = {globals, write, 0};
    RleStretch stretch;
    if (!findStretch(row, static_cast<int32_t>(width), &stretch)) {
        return 0;  // an empty row: the next coded row's moves cross it
    }
    moveStreamToRow(&out, stretch.first);
    // Taken after the moves, so coding starts at the column they reached.
    const int32_t start = globals->rleX;
    encodeRuns(&out, row + start, stretch.end - start, 1);
    globals->rleEndX = globals->rleX;
    return out.count;
}
