#include "format/RleCodes.h"
#include "write/RleCoding.h"

namespace {

int32_t smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}

}  // namespace

bool findStretch(const uint8_t* row, int32_t width, RleStretch* stretch) {
    int32_t first = 0;
    while (first < width && row[first] == 0) {
        ++first;
    }
    if (first == width) {
        return false;
    }
    int32_t end = width;
    while (row[end - 1] == 0) {  // stops at `first` at the latest, which is non-zero
        --end;
    }
    stretch->first = first;
    stretch->end = end;
    return true;
}

// The stream never moves left: a row that starts left of where the stream stands is reached
// through an end of line. Deltas take as much of both moves as they can; zero pixels closer
// than four columns are cheaper coded than passed over, unless a delta is needed for the rows
// anyway.
void moveStreamToRow(RleOutput* out, int32_t first) {
    ModuleGlobals* globals = out->globals;
    globals->rleX = first;
    if (globals->rleEndX > first) {
        emitCode(out, rleEscape, rleEndOfLine);
        globals->rleY = static_cast<int16_t>(globals->rleY + 1);
        globals->rleEndX = 0;
    }
    while (globals->rleY + 1 < globals->fileRow || first - globals->rleEndX >= 4 ||
           (globals->rleY < globals->fileRow && globals->rleEndX < first)) {
        const int32_t dx = smaller(first - globals->rleEndX, rleLongestCount);
        const int32_t dy = smaller(globals->fileRow - globals->rleY, rleLongestCount);
        emitDelta(out, static_cast<uint8_t>(dx), static_cast<uint8_t>(dy));
        globals->rleY = static_cast<int16_t>(globals->rleY + dy);
        globals->rleEndX += dx;
    }
    if (globals->rleY < globals->fileRow) {
        emitCode(out, rleEscape, rleEndOfLine);
        globals->rleEndX = 0;
    }
    globals->rleY = globals->fileRow;
    globals->rleX = globals->rleEndX;
}
