/*
 * Carries a save from band to band: the counters are zeroed once with the first band, then each
 * run handles one band and describes the next, so the row position persists between calls in the
 * globals.
 */
#include "write/SaveBands.h"

#include "format/StripeBands.h"
#include "host/HostCalls.h"
#include "write/SaveSetup.h"

void describeFirstSaveBand(ModuleGlobals* globals) {
    const BmpInfo* info = savedInfo(globals);
    globals->rowsDone = 0;
    globals->fileRow = 0;
    globals->rleX = 0;
    globals->rleY = 0;
    globals->rleEndX = 0;
    ImageArea& area = globals->params->area;
    area.left = 0;
    area.right = static_cast<int16_t>(info->biWidth);
    describeNextBand(globals, info->biHeight);
}

void runSaveBand(ModuleGlobals* globals, SaveRowHandler handleRow) {
    const int32_t height = savedInfo(globals)->biHeight;
    for (int16_t i = 0; i < globals->bandRows; ++i) {
        // Steps back through the buffer: for a band of three rows, i = 0, 1, 2 gives buffer rows
        // 2, 1, 0.
        uint8_t* row = lastBandRow(globals) - i * globals->lineBytes;
        // A refused row is not counted, and no next band is described.
        if (!handleRow(globals, row)) {
            return;
        }
        globals->fileRow = static_cast<int16_t>(globals->fileRow + 1);
        globals->rleX = 0;
        globals->rowsDone = static_cast<int16_t>(globals->rowsDone + 1);
        reportProgress(globals, globals->rowsDone, height);
    }
    if (!describeNextBand(globals, height)) {
        globals->params->pixels = nullptr;
    }
}
