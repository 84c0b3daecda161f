#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "format/BmpSizes.h"
#include "host/StripeBuffers.h"
#include "io/FilePrimitives.h"
#include "write/HeaderWriter.h"
#include "write/SaveBands.h"
#include "write/SaveSetup.h"

namespace {

void describePlanes(ModuleGlobals* globals, uint16_t depth) {
    FormatParamBlock* block = globals->params;
    block->firstPlane = 0;
    if (depth == 24) {
        // Each pixel holds blue, green, red, as a 24-bit row does.
        block->planeCount = 3;
        block->planeOrder[0] = 2;
        block->planeOrder[1] = 1;
        block->planeOrder[2] = 0;
        block->lastPlane = 2;
        block->pixelStep = 3;
    } else {
        block->planeCount = 1;
        block->lastPlane = 0;
        block->pixelStep = 1;
    }
    block->lineStep = globals->lineBytes;
    block->planeStep = 1;
}

}  // namespace

// Writes headers and palette, then obtains the stripe buffer (and for uncompressed 4-bit rows
// the pack buffer) and asks for the first band. The rows follow the palette with no seek.
void writeStart(ModuleGlobals* globals) {
    // No file of this family yet: WriteFinish ends only a file that this phase began and
    // handed over with its buffers.
    globals->file = 0;
    if (!setUpSave(globals)) {
        return;
    }
    globals->file = rewindFile(globals);
    if (globals->file == 0) {
        globals->result = errNoMemory;
        return;
    }
    if (writeHeaders(globals) != errNone) {
        globals->file = 0;
        return;
    }
    const BmpInfo* info = savedInfo(globals);
    describePlanes(globals, info->biBitCount);
    globals->stripeRows = stripeRowsFor(info->biHeight, globals->lineBytes);
    // Only uncompressed 4-bit rows pass through the pack buffer, a file row at a time.
    const bool packed = info->biBitCount == 4 && info->biCompression == compressNone;
    if (allocateStripeBuffers(globals, packed ? globals->diskRowBytes : 0) == errNone) {
        lockStripeBuffers(globals);
    }
    if (globals->result != errNone) {
        globals->file = 0;  // nothing held: a WriteFinish after this ends no file
    }
    describeFirstSaveBand(globals);
}
