#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "format/BmpSizes.h"
#include "host/StripeBuffers.h"
#include "write/SaveBands.h"
#include "write/SaveSetup.h"

// An uncompressed file is predicted by arithmetic alone and asks for no rows; a compressed one
// obtains the stripe buffer and asks for the image band by band for a counting pass.
void estimateStart(ModuleGlobals* globals) {
    if (!setUpSave(globals)) {
        return;
    }
    FormatParamBlock* block = globals->params;
    BmpInfo* info = savedInfo(globals);
    if (info->biCompression == compressNone) {
        // In 64 bits; the layout has kept the file below 2^31 bytes.
        const int64_t pixelBytes = static_cast<int64_t>(info->biHeight) * globals->diskRowBytes;
        info->fileSize = static_cast<uint32_t>(info->fileSize + pixelBytes);
        block->minFileBytes = static_cast<int32_t>(info->fileSize);
        block->maxFileBytes = block->minFileBytes;
        return;
    }
    globals->stripeRows = stripeRowsFor(info->biHeight, globals->lineBytes);
    if (allocateStripeBuffers(globals, 0) == errNone) {
        lockStripeBuffers(globals);  // a lock that fails leaves errNoMemory and no buffer
    }
    block->planeCount = 1;
    block->firstPlane = 0;
    block->lastPlane = 0;
    block->pixelStep = 1;
    block->lineStep = globals->lineBytes;
    block->planeStep = 1;
    describeFirstSaveBand(globals);
}
