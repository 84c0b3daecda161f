/*
 * Places each band by counting rowsDone back from the image height; the caller advances rowsDone
 * between bands.
 */
#include "format/StripeBands.h"

bool describeNextBand(ModuleGlobals* globals, int32_t height) {
    int16_t rows = static_cast<int16_t>(height - globals->rowsDone);
    if (globals->stripeRows < rows) {
        rows = globals->stripeRows;
    }
    globals->bandRows = rows;
    ImageArea& area = globals->params->area;
    // With height 10, stripeRows 4 and 8 rows done, bottom is 2 and top 0.
    area.bottom = static_cast<int16_t>(height - globals->rowsDone);
    area.top = static_cast<int16_t>(area.bottom - globals->bandRows);
    return globals->bandRows != 0;
}

uint8_t* lastBandRow(const ModuleGlobals* globals) {
    return globals->stripePtr + (globals->bandRows - 1) * globals->lineBytes;
}
