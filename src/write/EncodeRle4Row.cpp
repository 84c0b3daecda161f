#include "write/RleCoding.h"
#include "write/RleEncoders.h"

namespace {

// Packs pixels start to end - 1 in pairs over the start of the row, the left pixel in the high
// four bits; byte j overwrites only pixels already packed. When the stretch is odd the last
// pair is completed with a zero pixel that is never read: it may lie past the image's last
// column. Returns the number of bytes.
int32_t packPairs(uint8_t* row, int32_t start, int32_t end) {
    const int32_t whole = (end - start) / 2;
    for (int32_t j = 0; j < whole; ++j) {
        const int32_t left = start + 2 * j;
        row[j] = static_cast<uint8_t>((row[left] & 0x0F) << 4 | (row[left + 1] & 0x0F));
    }
    if ((end - start) % 2 == 0) {
        return whole;
    }
    row[whole] = static_cast<uint8_t>((row[end - 1] & 0x0F) << 4);
    return whole + 1;
}

}  // namespace

uint16_t encodeRle4Row(ModuleGlobals* globals, uint8_t* row, uint32_t width, bool write) {
    RleOutput out = {globals, write, 0};
    RleStretch stretch;
    if (!findStretch(row, static_cast<int32_t>(width), &stretch)) {
        return 0;  // an empty row: the next coded row's moves cross it
    }
    moveStreamToRow(&out, stretch.first);
    const int32_t pairs = packPairs(row, globals->rleX, stretch.end);
    encodeRuns(&out, row, pairs, 2);
    globals->rleEndX = globals->rleX;
    return out.count;
}
